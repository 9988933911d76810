// Scope guards for the pairings that callers of the platform write most
// often: a global block that is allocated and locked for one job, a window's
// DC borrowed for one piece of work, and DC state changed for one piece of
// drawing. Header-only; they call nothing but the public API.
#pragma once
#include <array>
#include <cstddef>
#include <cstdlib>

#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace kv16 {

// A global block locked for its whole life: allocated and locked at
// construction (or adopted from an allocator of the caller's, then locked),
// unlocked and freed at destruction. A block that cannot be locked is freed
// at once, so a guard either holds locked bytes or nothing.
class LockedBlock {
public:
    LockedBlock() = default;
    LockedBlock(UINT flags, DWORD bytes) : LockedBlock(Adopt, GlobalAlloc(flags, bytes)) {}
    // Takes over a block that the caller allocated some other way.
    static LockedBlock Adopting(HGLOBAL handle) { return LockedBlock(Adopt, handle); }
    ~LockedBlock() { Free(); }
    LockedBlock(LockedBlock&& other) noexcept : handle_(other.handle_), far_(other.far_), native_(other.native_) {
        other.Forget();
    }
    LockedBlock& operator=(LockedBlock&& other) noexcept {
        if (this != &other) {
            Free();
            handle_ = other.handle_;
            far_ = other.far_;
            native_ = other.native_;
            other.Forget();
        }
        return *this;
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    explicit operator bool() const { return handle_ != 0; }
    HGLOBAL Handle() const { return handle_; }
    FARPTR Far() const { return far_; }  // 0 without a block
    template <class T = void>
    T* As() const {
        return static_cast<T*>(native_);
    }
    // Unlocks and frees now; the guard is then empty.
    void Free() {
        if (handle_ == 0) return;
        GlobalUnlock(handle_);
        GlobalFree(handle_);
        Forget();
    }

private:
    enum AdoptTag { Adopt };
    LockedBlock(AdoptTag, HGLOBAL handle) : handle_(handle) {
        if (handle_ == 0) return;
        far_ = GlobalLock(handle_);
        native_ = FarToNative(far_);
        if (!native_) Free();
    }
    void Forget() {
        handle_ = 0;
        far_ = 0;
        native_ = nullptr;
    }

    HGLOBAL handle_ = 0;
    FARPTR far_ = 0;
    void* native_ = nullptr;
};

// A window's DC (the whole screen's for window 0) from GetDC, given back
// with ReleaseDC when the guard goes out of scope. Empty (a null handle)
// when GetDC gave none, as for a window that does not exist.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    explicit operator bool() const { return dc_ != 0; }
    HDC Handle() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// DC state changed through the saver is put back when it goes out of scope,
// last change first, so every piece ends with the value it had before the
// saver first changed it. What the drawing changes by other calls stays: a
// routine gives back exactly the state its contract names and no more
// (RestoreDC would also return the clip region, the current position and
// the colours a transparent picture leaves in its target).
class DcStateSaver {
public:
    explicit DcStateSaver(HDC dc) : dc_(dc) {}
    ~DcStateSaver() {
        while (count_ > 0) Restore(saved_[--count_]);
    }
    DcStateSaver(const DcStateSaver&) = delete;
    DcStateSaver& operator=(const DcStateSaver&) = delete;

    // Each returns what the plain call returns. Not for regions, whose
    // selection returns a region type.
    HGDIOBJ Select(HGDIOBJ object) { return Keep(Piece::Object, SelectObject(dc_, object)); }
    int SetRop2(int mode) { return Keep(Piece::Rop2, ::SetROP2(dc_, mode)); }
    int SetBkMode(int mode) { return Keep(Piece::BkMode, ::SetBkMode(dc_, mode)); }
    int SetStretchMode(int mode) { return Keep(Piece::StretchMode, ::SetStretchBltMode(dc_, mode)); }
    COLORREF SetBkColor(COLORREF c) { return Keep(Piece::BkColor, ::SetBkColor(dc_, c)); }
    COLORREF SetTextColor(COLORREF c) { return Keep(Piece::TextColor, ::SetTextColor(dc_, c)); }
    // For drawing that changes the colours itself (a transparent picture
    // leaves its mask colours): the present ones come back at scope end.
    void KeepColors() {
        Keep(Piece::TextColor, ::GetTextColor(dc_));
        Keep(Piece::BkColor, ::GetBkColor(dc_));
    }

private:
    enum class Piece : uint8_t { Object, Rop2, BkMode, StretchMode, BkColor, TextColor };
    struct Saved {
        Piece piece;
        DWORD value;
    };
    // More changes than this in one scope is a misuse, not a load to carry.
    static constexpr size_t kMostChanges = 8;

    template <class T>
    T Keep(Piece piece, T old) {
        if (count_ == kMostChanges) std::abort();
        saved_[count_++] = {piece, DWORD(old)};
        return old;
    }
    void Restore(const Saved& s) {
        switch (s.piece) {
            case Piece::Object: SelectObject(dc_, HGDIOBJ(s.value)); break;
            case Piece::Rop2: ::SetROP2(dc_, int(s.value)); break;
            case Piece::BkMode: ::SetBkMode(dc_, int(s.value)); break;
            case Piece::StretchMode: ::SetStretchBltMode(dc_, int(s.value)); break;
            case Piece::BkColor: ::SetBkColor(dc_, COLORREF(s.value)); break;
            case Piece::TextColor: ::SetTextColor(dc_, COLORREF(s.value)); break;
        }
    }

    HDC dc_;
    std::array<Saved, kMostChanges> saved_{};
    size_t count_ = 0;
};

}  // namespace kv16
