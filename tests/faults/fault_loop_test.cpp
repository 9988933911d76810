// Fault loops: for each operation, the N-th allocation or the N-th read
// fails, for N = 1, 2, ... until the operation runs without reaching the
// fault; once only that call (transient), once that call and all after it
// (persistent). After every failure nothing is left behind (GDI objects,
// global blocks, open files), an operation that reports success did what
// the fault-free run did, and the same operation then succeeds as that run
// did, leaving the same resources.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kv16/commdlg.h"
#include "kv16/frontend.h"
#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/screen.h"
#include "kv16/testing.h"
#include "kv16/user.h"
#include "kvhost/host.h"
#include "test_temp_path.h"

namespace {

// The chunk edge around which the test file and most selections are laid out.
constexpr int kChunk = 65534;

// Counts for the whole process, not for one control. They mean something only as a difference
// between two moments.
struct Live {
    size_t blocks = 0, gdi = 0, files = 0;
    static Live Now() { return {GlobalLiveBlocks(), GdiLiveObjects(), OpenFileCount()}; }
    bool operator==(const Live&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Live& l) {
    return o << "{blocks " << l.blocks << ", GDI " << l.gdi << ", files " << l.files << "}";
}

// What an operation leaves that the program can see.
struct Outcome {
    int error = 0;
    int32_t totalLines = 0, totalBytes = 0, selStart = 0, selLength = 0, topLine = 0;
    std::string text;  // the operation's product: SelText, the clipboard, the picture
    // The error is left out because RunLoop judges it separately.
    bool SameResult(const Outcome& o) const {
        return totalLines == o.totalLines && totalBytes == o.totalBytes && selStart == o.selStart &&
               selLength == o.selLength && topLine == o.topLine && text == o.text;
    }
};

std::ostream& operator<<(std::ostream& o, const Outcome& r) {
    return o << "{error " << r.error << ", lines " << r.totalLines << ", bytes " << r.totalBytes << ", sel "
             << r.selStart << "+" << r.selLength << ", top " << r.topLine << ", text of " << r.text.size() << "}";
}

// A file of three chunks and more: short lines, a line longer than a chunk,
// the word "needle" across the first chunk edge and near the end.
std::string FileBytes() {
    std::string bytes;
    for (int i = 0; bytes.size() < size_t(kChunk) - 40; ++i) bytes += "line " + std::to_string(i) + " of the start\n";
    // The loop stops at 65494 bytes or slightly more, so this always pads with x, up to 65531. The
    // word added next then has its first three letters before the edge at 65534 and the other
    // three after it.
    bytes.resize(size_t(kChunk) - 3, 'x');
    bytes += "needle\n";
    // At 70000 bytes this line is longer than a chunk, so no single chunk can hold it.
    bytes += std::string(70000, 'y') + "\n";
    for (int i = 0; i < 2000; ++i) bytes += "tail " + std::to_string(i) + "\n";
    bytes += "the last needle\n";
    return bytes;
}

class FaultLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // A fault still armed from an earlier test would otherwise hit the host's start.
        FaultReset();
        std::string error;
        ASSERT_TRUE(host().Start(kvhost::HostConfig{}, &error)) << error;
        form_ = host().CreateForm(300, 200);
        ASSERT_NE(form_, nullptr);
        fd_ = form_->CreateControl("fd", 0, 0, 240, 120, {{"ScrollBars", 3}});
        ASSERT_NE(fd_, nullptr);
        path_ = WriteTestTempFile("file", FileBytes());
        small_ = WriteTestTempFile("small", "a small\nfile\n");
        // A dialog left open by a failure is cancelled when the queue runs dry.
        SetFrontendHooks({.idle = FindDialogIdleHook([this] {
            // At most three Escapes are sent until the count is reset, so a dialog that refuses to
            // close cannot keep the idle loop busy for ever.
            if (escapes_ >= 3) return false;
            ++escapes_;
            ScriptKeyPress(VK_ESCAPE);
            return true;
        })});
        host().Pump();
    }
    void TearDown() override {
        // Faults end first, so that the cleanup itself cannot fail. The hooks must also go before
        // the fixture does, because the idle hook holds a pointer to it.
        FaultReset();
        ClearFindDialogActions();
        SetFrontendHooks({});
        host().Stop();
        std::remove(path_.c_str());
        std::remove(small_.c_str());
    }
    static kvhost::Host& host() { return kvhost::Host::Instance(); }

    int32_t Number(const char* property) {
        kvhost::Value v;
        // The error of Get is ignored. This is sound only while no fault is armed, which holds for
        // both users: Observe runs after FaultReset, and LoadFileOnce runs before Arm.
        fd_->Get(property, &v);
        return v.number;
    }
    // The first error of a row of steps.
    static void Keep(int* error, const kvhost::PropError& e) {
        // The steps after a failed one still run, but their errors are dropped.
        if (*error == 0) *error = e.number;
    }
    Outcome Observe(std::string text) {
        Outcome o;
        o.totalLines = Number("TotalLines");
        o.totalBytes = Number("TotalBytes");
        o.selStart = Number("SelStart");
        o.selLength = Number("SelLength");
        o.topLine = Number("TopLineNumber");
        o.text = std::move(text);
        return o;
    }
    static std::string Clipboard() {
        // This word stands for a clipboard without text, and Copy names it as its untouched
        // product. Text that cannot be locked gets another word, so that it matches neither the
        // old state nor the full copy.
        std::string text = "none";
        if (OpenClipboard(0)) {
            if (const HANDLE block = GetClipboardData(CF_TEXT)) {
                const char* bytes = static_cast<const char*>(FarToNative(GlobalLock(block)));
                // The length is limited by the block's size, in case a damaged copy has no
                // terminating zero.
                text = bytes ? std::string(bytes, strnlen(bytes, GlobalSize(block))) : "unreadable";
                GlobalUnlock(block);
            }
            CloseClipboard();
        }
        return text;
    }
    static void EmptyTheClipboard() {
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    std::string Pixels() {
        std::string out;
        const HDC dc = GetDC(fd_->Window());
        // Every third row and second column is sampled, 40 by 120 points over the control's 240 by
        // 120 area. At four bytes each that makes a string of 19200 bytes.
        for (int16_t y = 0; y < 120; y += 3)
            for (int16_t x = 0; x < 240; x += 2) {
                const COLORREF c = GetPixel(dc, x, y);
                out.append(reinterpret_cast<const char*>(&c), sizeof c);
            }
        ReleaseDC(fd_->Window(), dc);
        return out;
    }

    // RunLoop calls prepare, act and observe in this order, but it repeats act after a failure
    // without a new prepare. An act must therefore set up its own starting point, such as the
    // selection, and must not rely on what an earlier run left.
    struct Operation {
        const char* name;
        std::function<void()> prepare;  // fault-free
        std::function<int()> act;       // under the fault; the first error
        std::function<Outcome(int error)> observe;
        bool reportsErrors = true;  // paints, copies and the dialog's searches have no result
        // A product that may stay as it was when the operation gives up (the clipboard).
        const char* untouched = nullptr;
    };

    // The small file is loaded first, so that the act really changes files and reads the large one
    // from the start.
    Operation Load() {
        return {"load", [this] { fd_->Set("FileName", small_.c_str()); },
                [this] { return fd_->Set("FileName", path_.c_str()).number; },
                [this](int e) { return WithError(Observe(""), e); }};
    }
    // The lambda keeps only the pattern's pointer, so callers must pass a string that outlives the
    // operation, such as a literal.
    Operation Search(int32_t from, const char* pattern, int findCase) {
        return {"search", [this] { LoadFileOnce(); },
                [=, this] {
                    int e = 0;
                    Keep(&e, fd_->Set("SelStart", from));
                    Keep(&e, fd_->Set("SelLength", 0));
                    Keep(&e, fd_->Set("FindCase", findCase));
                    // Set last, when the start position and the case rule are already in place.
                    Keep(&e, fd_->Set("FindString", pattern));
                    return e;
                },
                [this](int e) { return WithError(Observe(""), e); }};
    }
    Operation SelText() {
        // Act and observe both need the text after this function has returned, so they share
        // ownership of it.
        auto text = std::make_shared<std::string>();
        return {"SelText", [this] { LoadFileOnce(); },
                [this, text] {
                    int e = 0;
                    // The 500 bytes run from 65334 to 65834 and so cross the chunk edge at 65534.
                    Keep(&e, fd_->Set("SelStart", kChunk - 200));
                    Keep(&e, fd_->Set("SelLength", 500));
                    // A new value each time, so that a failed Get cannot hand back the text of an
                    // earlier run.
                    kvhost::Value v;
                    Keep(&e, fd_->Get("SelText", &v));
                    *text = v.text;
                    return e;
                },
                [this, text](int e) { return WithError(Observe(*text), e); }};
    }
    Operation Copy() {
        return {"copy",
                [this] {
                    LoadFileOnce();
                    // Without this, an abandoned copy would leave the text of the previous run,
                    // and it would look like a complete one.
                    EmptyTheClipboard();
                },
                [this] {
                    int e = 0;
                    Keep(&e, fd_->Set("SelStart", kChunk - 200));
                    // From 65334 this reaches 145334, past the edges at 65534 and 131068, so the
                    // copy needs text from three chunks.
                    Keep(&e, fd_->Set("SelLength", 80000));
                    SetFocus(fd_->Window());
                    ScriptKeyPress(VK_INSERT, /*ctrl=*/true);
                    // The key is only scripted above. It has to be handled here, while the fault
                    // is still armed.
                    host().Pump();
                    return e;
                },
                [this](int e) { return WithError(Observe(Clipboard()), e); }, false, "none"};
    }
    Operation FindDialog() {
        return {"Find dialog", [this] { LoadFileOnce(); },
                [this] {
                    int e = 0;
                    Keep(&e, fd_->Set("SelStart", 0));
                    Keep(&e, fd_->Set("SelLength", 0));
                    // Gives each run its full number of Escapes again.
                    escapes_ = 0;
                    using A = FindDialogAction;
                    auto press = [](FindDialogButton b) {
                        A a;
                        a.button = b;
                        return a;
                    };
                    A type;
                    type.kind = A::Kind::Type;
                    type.text = "NEEDLE";
                    // The actions are queued before SearchDialog is set, because the dialog runs
                    // inside that call and takes its input from the queue.
                    QueueFindDialogAction(type);
                    QueueFindDialogAction(press(FindDialogButton::FindNext));
                    QueueFindDialogAction(press(FindDialogButton::FindNext));
                    QueueFindDialogAction(press(FindDialogButton::Cancel));
                    Keep(&e, fd_->Set("SearchDialog", "needle"));
                    // A dialog that failed early leaves actions unused, and they would otherwise
                    // reach the dialog of the next run.
                    ClearFindDialogActions();
                    host().Pump();
                    return e;
                },
                [this](int e) { return WithError(Observe(""), e); }, false};
    }
    Operation Paint() {
        return {"paint",
                [this] {
                    LoadFileOnce();
                    fd_->Set("TopLineNumber", 1000);
                    fd_->Set("SelStart", kChunk - 200);
                    fd_->Set("SelLength", 300);
                    host().Pump();
                },
                [this] {
                    // A new top line makes the paint read its rows again.
                    int e = 0;
                    Keep(&e, fd_->Set("TopLineNumber", 3000));
                    // When the act is repeated, the top line may already be 3000. Invalidating the
                    // window makes it paint in that case too.
                    InvalidateRect(fd_->Window(), nullptr, TRUE16);
                    host().Pump();
                    return e;
                },
                [this](int e) { return WithError(Observe(Pixels()), e); }, false};
    }

    void LoadFileOnce() {
        kvhost::Value v;
        fd_->Get("FileName", &v);
        // A failed load may leave the name set with no content, so the size is checked as well as
        // the name.
        if (v.text != path_ || Number("TotalBytes") == 0) fd_->Set("FileName", path_.c_str());
    }
    static Outcome WithError(Outcome o, int e) {
        o.error = e;
        return o;
    }

    enum class Fault { Allocation, Read };
    // The count starts at 1, and the fault stays armed until FaultReset.
    void Arm(Fault f, unsigned nth, bool persistent) {
        if (f == Fault::Allocation)
            FaultFailAllocation(nth, persistent);
        else
            FaultFailRead(nth, persistent);
    }

    // The loop itself; returns how many faults were injected.
    unsigned RunLoop(const Operation& op, Fault fault, bool persistent) {
        op.prepare();
        const Live before = Live::Now();
        // The fault-free run gives both the wanted result and, in the next line, the resources
        // that a successful run may keep.
        const Outcome want = op.observe(op.act());
        const Live after = Live::Now();
        EXPECT_EQ(want.error, 0) << op.name << " fails without a fault";
        unsigned injected = 0;
        for (unsigned nth = 1; nth < 5000; ++nth) {
            SCOPED_TRACE(testing::Message() << op.name << (fault == Fault::Allocation ? ", allocation " : ", read ")
                                            << nth << (persistent ? " and after" : " only"));
            op.prepare();
            // Taken after prepare, which may itself load the file and so change the counts.
            const Live start = Live::Now();
            Arm(fault, nth, persistent);
            const int error = op.act();
            // Read before FaultReset ends the fault. Both come before observe, whose own
            // allocations and reads must not fail.
            const bool fired = FaultFired();
            FaultReset();
            const Outcome got = op.observe(error);
            // The operation made fewer than nth calls, so each of them has had its turn. With 12
            // allocations, faults 1 to 12 fire and the loop ends at 13 with 12 injected.
            if (!fired) {
                EXPECT_TRUE(got.SameResult(want)) << got << " instead of " << want;
                return injected;
            }
            ++injected;
            EXPECT_EQ(Live::Now().gdi, start.gdi) << "GDI objects left by the failure";
            // A failed run may stop anywhere between the old and the new state, so blocks and
            // files may reach the larger of the two counts. GDI objects have no such room and must
            // match the start exactly.
            EXPECT_LE(Live::Now().blocks, std::max(start.blocks, after.blocks)) << "blocks left by the failure";
            EXPECT_LE(Live::Now().files, std::max(start.files, after.files)) << "files left open";
            if (op.untouched && got.text != want.text) {
                // A clipboard holding part of the text fails here. Only the full copy or the old
                // state is accepted.
                EXPECT_EQ(got.text, op.untouched) << "a product that is neither the whole one nor the old one";
            }
            // Operations without a result of their own skip this check, since their zero error
            // says nothing about success.
            if (op.reportsErrors && got.error == 0) {
                EXPECT_TRUE(got.SameResult(want)) << "a failure reported as success: " << got << " instead of " << want;
            }
            // The same operation, without faults, does what it does.
            const Outcome again = op.observe(op.act());
            EXPECT_EQ(again.error, 0);
            EXPECT_TRUE(again.SameResult(want)) << again << " instead of " << want;
            // Compared with the fault-free run and not with the start, because a successful
            // operation may keep resources such as a loaded file.
            EXPECT_EQ(Live::Now(), after) << "resources after the repeat, against " << before << " before";
            if (HasFailure()) return injected;  // the first failing N tells the story
        }
        ADD_FAILURE() << op.name << " still reaches the fault after 5000 calls";
        return injected;
    }

    void RunAllLoops(const Operation& op) {
        for (const Fault fault : {Fault::Allocation, Fault::Read})
            for (const bool persistent : {false, true}) {
                const unsigned n = RunLoop(op, fault, persistent);
                std::cout << op.name << ": " << n << (fault == Fault::Allocation ? " allocation" : " read")
                          << (persistent ? " (persistent)" : " (transient)") << " faults injected\n";
                // Further loops would start from the state that the failure left and only add
                // noise.
                if (HasFailure()) return;
            }
    }

    // Both objects come from the host and are not deleted here; TearDown only stops the host.
    kvhost::Form* form_ = nullptr;
    kvhost::Control* fd_ = nullptr;
    std::string path_, small_;
    int escapes_ = 0;
};

TEST_F(FaultLoop, Load) { RunAllLoops(Load()); }
// Starts at 0 with the pattern in capitals, while the file has the word only in small letters, so
// FindCase is 0.
TEST_F(FaultLoop, SearchAcrossAChunkEdge) { RunAllLoops(Search(0, "NEEDLE", 0)); }
// Starts at 65544, behind the word at the chunk edge, so the search has to pass the 70000-byte
// line to reach the last match.
TEST_F(FaultLoop, SearchToTheEnd) { RunAllLoops(Search(kChunk + 10, "last needle", 1)); }
TEST_F(FaultLoop, SelText) { RunAllLoops(SelText()); }
TEST_F(FaultLoop, Copy) { RunAllLoops(Copy()); }
TEST_F(FaultLoop, FindDialog) { RunAllLoops(FindDialog()); }
TEST_F(FaultLoop, Paint) { RunAllLoops(Paint()); }

}  // namespace
