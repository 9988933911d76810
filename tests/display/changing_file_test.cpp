// The file changes on disk after the load: grown, shrunk, emptied,
// overwritten, replaced by a rename or deleted, before a paint, keys, the
// mouse, a search, SelText or a copy. The control keeps its line table and
// reads only inside it; what it shows and returns comes from the bytes its
// open handle still gives, and nothing is left allocated.
#include <filesystem>
#include <fstream>

#include "input_session.h"
#include "kv16/testing.h"

namespace {

using input_session::InputSession;

const std::string kOriginal = input_session::NumberedLines(300);

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct Change {
    const char* name;
    void (*apply)(const std::string& path);
    std::string (*seen)();  // what a handle opened before the change reads now
};

std::string Unchanged() { return kOriginal; }
std::string Overwritten() { return std::string(kOriginal.size() / 2, 'z') + std::string(kOriginal.size() / 2, 'y'); }

const Change kChanges[] = {
    {"Grown", [](const std::string& p) { Write(p, kOriginal + std::string(70000, 'g') + "\n"); },
     [] { return kOriginal + std::string(70000, 'g') + "\n"; }},
    {"Shrunk", [](const std::string& p) { std::filesystem::resize_file(p, kOriginal.size() / 2); },
     [] { return kOriginal.substr(0, kOriginal.size() / 2); }},
    {"Emptied", [](const std::string& p) { std::filesystem::resize_file(p, 0); }, [] { return std::string(); }},
    {"Overwritten", [](const std::string& p) { Write(p, Overwritten()); }, &Overwritten},
    {"RenamedOver",
     [](const std::string& p) {
         Write(p + ".new", "another file\n");
         std::filesystem::rename(p + ".new", p);
     },
     &Unchanged},
    {"Deleted", [](const std::string& p) { std::filesystem::remove(p); }, &Unchanged},
};

enum class Operation { Paint, Keys, Mouse, Search, SelText, Copy };
const Operation kOperations[] = {Operation::Paint,  Operation::Keys,    Operation::Mouse,
                                 Operation::Search, Operation::SelText, Operation::Copy};
const char* NameOf(Operation op) {
    switch (op) {
        case Operation::Paint: return "Paint";
        case Operation::Keys: return "Keys";
        case Operation::Mouse: return "Mouse";
        case Operation::Search: return "Search";
        case Operation::SelText: return "SelText";
        case Operation::Copy: return "Copy";
    }
    return "?";
}

// A range that starts before the middle of the file and ends after it.
const int32_t kSelStart = int32_t(kOriginal.size() / 2) - 200, kSelLength = 1000;
const std::string kPattern = "line 250.";

struct Outcome {
    std::vector<COLORREF> pixels;
    int32_t top = 0, hScroll = 0, selStart = 0, selLength = 0;
    std::string text;  // SelText or the clipboard
    bool operator==(const Outcome&) const = default;
};

class ChangingFile : public InputSession,
                     public ::testing::WithParamInterface<std::tuple<Change, Operation>> {
protected:
    std::vector<COLORREF> ClientPixels() {
        RECT rc;
        GetClientRect(Window(), &rc);
        std::vector<COLORREF> pixels;
        for (int16_t y = 0; y < rc.bottom; ++y)
            for (int16_t x = 0; x < rc.right; ++x) {
                POINT p{x, y};
                ClientToScreen(Window(), &p);
                pixels.push_back(ScreenPixel(p.x, p.y));
            }
        return pixels;
    }

    void Run(Operation op, std::string* text) {
        switch (op) {
            case Operation::Paint:
                ASSERT_TRUE(Set("TopLineNumber", 200).Ok());
                break;
            case Operation::Keys:
                for (UINT vk : {VK_END, VK_RIGHT, VK_PRIOR, VK_DOWN}) Key(vk);
                break;
            case Operation::Mouse:
                ASSERT_TRUE(Set("TopLineNumber", 150).Ok());
                Press(RowY(1));
                Mouse(InputKind::MouseMove, 20, int16_t(ClientHeight() + 30));
                Host().Pump();
                Mouse(InputKind::MouseUp, 20, int16_t(ClientHeight() + 30));
                Host().Pump();
                break;
            case Operation::Search:
                ASSERT_TRUE(Set("FindString", kPattern).Ok());
                break;
            case Operation::SelText: {
                ASSERT_TRUE(Set("SelStart", kSelStart).Ok());
                ASSERT_TRUE(Set("SelLength", kSelLength).Ok());
                kvhost::Value v;
                ASSERT_TRUE(control_->Get("SelText", &v).Ok());
                *text = v.text;
                break;
            }
            case Operation::Copy:
                ASSERT_TRUE(Set("SelStart", kSelStart).Ok());
                ASSERT_TRUE(Set("SelLength", kSelLength).Ok());
                Key(VK_INSERT, true);
                ASSERT_TRUE(ClipboardText(text));
                break;
        }
    }

    // Shows the original file, changes it (or not), runs the operation and
    // repaints everything; the live blocks and GDI objects are back where
    // they were.
    Outcome Session(const Change* change, Operation op) {
        Outcome out;
        EXPECT_TRUE(ShowFile(kOriginal, 5));
        if (!control_) return out;
        PutOnClipboard("before");
        // FindString keeps its text: one block that the search must not count.
        EXPECT_TRUE(Set("FindString", "no such text").Ok());
        kvhost::Value name;
        EXPECT_TRUE(control_->Get("FileName", &name).Ok());
        const size_t blocks = GlobalLiveBlocks(), gdi = GdiLiveObjects();
        if (change) change->apply(name.text);
        Run(op, &out.text);
        Host().Pump();
        InvalidateRect(Window(), nullptr, TRUE16);
        UpdateWindow(Window());
        EXPECT_EQ(GlobalLiveBlocks(), blocks);
        EXPECT_EQ(GdiLiveObjects(), gdi);
        const ControlRecord r = Record();
        EXPECT_EQ(r.TotalBytes, int32_t(kOriginal.size()));
        EXPECT_GE(std::min(r.SelStart, r.SelStart + r.SelLength), 0);
        EXPECT_LE(std::max(r.SelStart, r.SelStart + r.SelLength), r.TotalBytes);
        out.pixels = ClientPixels();
        out = {out.pixels, r.TopLineNumber, r.HScrollPos, r.SelStart, r.SelLength, out.text};
        control_->Destroy();
        control_ = nullptr;
        return out;
    }
};

TEST_P(ChangingFile, ReadsOnlyWhatTheHandleStillGives) {
    const auto& [change, op] = GetParam();
    const std::string seen = change.seen();
    const Outcome got = Session(&change, op);

    // The bytes of the range that the handle still gives, to the first zero.
    const auto stillThere = [&](int32_t start, int32_t length) {
        const std::string bytes = size_t(start) < seen.size() ? seen.substr(size_t(start), size_t(length)) : "";
        return bytes.substr(0, bytes.find('\0'));
    };
    if (op == Operation::SelText || op == Operation::Copy) {
        EXPECT_EQ(got.text, stillThere(kSelStart, kSelLength));
    }
    if (op == Operation::Search) {
        const size_t at = seen.find(kPattern);
        const bool findable = at != std::string::npos && at + kPattern.size() <= kOriginal.size();
        EXPECT_EQ(got.selLength != 0, findable);
        if (got.selLength != 0) {
            EXPECT_EQ(stillThere(got.selStart, got.selLength), kPattern);
        }
    }
    // Where the handle still gives the loaded bytes, everything is as if
    // nothing had changed.
    if (seen.compare(0, kOriginal.size(), kOriginal) == 0) {
        EXPECT_TRUE(got == Session(nullptr, op));
    }
}

INSTANTIATE_TEST_SUITE_P(EachChangeAndOperation, ChangingFile,
                         ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::ValuesIn(kOperations)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
                         });

}  // namespace
