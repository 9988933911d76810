// The clipboard: one opener at a time; data blocks belong to the clipboard
// once set.
#include <cstring>
#include <map>
#include <string>

#include "frontend_state.h"
#include "kv16/kernel.h"
#include "user_state.h"

namespace kv16::user {
namespace {
void FreeAll(struct Clipboard& c);

// Gives its blocks back at exit, before the heap forgets what is left.
struct Clipboard {
    // Looking up handle 0 finds no block but registers the heap's exit handler. This object's
    // destructor is registered only after the constructor ends, and exit runs the two in reverse
    // order.
    Clipboard() { GlobalSize(0); }  // makes the heap first, so that it goes last
    ~Clipboard() { FreeAll(*this); }
    bool open = false;
    HWND openedBy = 0;
    HWND owner = 0;
    std::map<UINT, HANDLE> data;
    // Set when CF_TEXT is set or emptied, and reported once on closing, so emptying and then
    // setting text gives one notification with the final text.
    bool textChanged = false;
};
Clipboard& Board() {
    static Clipboard c;
    return c;
}

void FreeAll(Clipboard& c) {
    for (auto& [format, block] : c.data) GlobalFree(block);
    c.data.clear();
}

std::string TextOf(HANDLE block) {
    if (!block) return {};
    const DWORD size = GlobalSize(block);
    FARPTR p = GlobalLock(block);
    const char* bytes = static_cast<const char*>(FarToNative(p));
    std::string text;
    // The block's size bounds the scan, so text without a terminator ends at the end of the block.
    if (bytes) text.assign(bytes, strnlen(bytes, size));
    GlobalUnlock(block);
    return text;
}
}  // namespace

void ResetClipboard() {
    Clipboard& c = Board();
    // The assignment below just overwrites the handles, so their blocks must be freed first.
    FreeAll(c);
    c = Clipboard{};
}

}  // namespace kv16::user

using namespace kv16::user;

BOOL OpenClipboard(HWND owner) {
    Clipboard& c = Board();
    if (c.open && c.openedBy != owner) return FALSE16;
    c.open = true;
    c.openedBy = owner;
    return TRUE16;
}

BOOL CloseClipboard() {
    Clipboard& c = Board();
    if (!c.open) return FALSE16;
    c.open = false;
    c.openedBy = 0;
    if (c.textChanged) {
        // By now the clipboard is closed and the flag cleared, so a callback that opens it again
        // succeeds and does not report this change twice.
        c.textChanged = false;
        auto it = c.data.find(CF_TEXT);
        std::string text = TextOf(it == c.data.end() ? 0 : it->second);
        if (const auto& changed = kv16::Frontend().clipboardChanged) changed(text.c_str());
    }
    return TRUE16;
}

BOOL EmptyClipboard() {
    Clipboard& c = Board();
    if (!c.open) return FALSE16;
    if (c.data.count(CF_TEXT)) c.textChanged = true;
    FreeAll(c);
    c.owner = c.openedBy;
    return TRUE16;
}

HANDLE SetClipboardData(UINT format, HANDLE block) {
    Clipboard& c = Board();
    if (!c.open || !block) return 0;
    auto it = c.data.find(format);
    // Setting the handle already stored for this format must not free it, or the map would keep a
    // dead handle.
    if (it != c.data.end() && it->second != block) GlobalFree(it->second);
    c.data[format] = block;
    if (format == CF_TEXT) c.textChanged = true;
    return block;
}

// The block still belongs to the clipboard: the caller must not free it, and emptying or replacing
// the format ends its life.
HANDLE GetClipboardData(UINT format) {
    Clipboard& c = Board();
    if (!c.open) return 0;
    auto it = c.data.find(format);
    return it == c.data.end() ? 0 : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) { return Board().data.count(format) ? TRUE16 : FALSE16; }

