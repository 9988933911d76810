// The bar between the main view and the results view: dragged with the
// mouse, it tells the program where its top should go.
#pragma once
#include <functional>

#include "kv16/types.h"

template <class Owner>
class OwnedWindows;

class Splitter {
public:
    static constexpr int16_t kThickness = 6;
    // Receives the top the bar is dragged to, in its parent's coordinates.
    using MoveHandler = std::function<void(int16_t top)>;

    Splitter() = default;
    Splitter(const Splitter&) = delete;
    Splitter& operator=(const Splitter&) = delete;
    ~Splitter();

    // A hidden child of `parent`; false when the window cannot be made.
    bool Create(HWND parent, MoveHandler moved);
    HWND Window() const { return window_; }

private:
    friend class OwnedWindows<Splitter>;
    // The window's messages besides its paint; false for the default's.
    bool Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void Paint();

    HWND window_ = 0;
    int16_t grabY_ = 0;  // where in the bar the button went down
    MoveHandler moved_;
};
