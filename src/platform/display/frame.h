// Inside the platform: the copy of the screen that the drawing thread hands a
// display's own thread (the window's, the terminal's).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace display_frame {

// Rows top to top + rows - 1 of a screen; rows 0: none.
struct Band {
    int top = 0;
    int rows = 0;
};

// The smallest band that holds both.
Band unite(Band a, Band b);

struct Frame {
    std::vector<uint8_t> pixels;  // palette indices of rows top..., rows width bytes apart
    int width = 0;                // of the whole screen
    int height = 0;
    int top = 0;                          // the first row held
    std::array<uint32_t, 256> palette{};  // 0x00RRGGBB

    int rows() const { return width > 0 ? static_cast<int>(pixels.size() / static_cast<size_t>(width)) : 0; }

    // The screen (rows `pitch` bytes apart) copied in, its rows packed, on
    // the drawing thread. The copy goes around that thread's caches, so that
    // the screen it keeps drawing stays in them.
    void take(const uint8_t* screen, int w, int h, int pitch, const uint32_t* colours);

    // The band's rows of a whole frame, with its size and palette, copied
    // in the same way.
    void take_rows(const Frame& whole, Band band);
};

// A copy of the screen kept on the drawing thread, to tell which rows changed
// between two frames without handing the whole screen over.
class ScreenCopy {
public:
    // The next update finds every row changed.
    void forget() { known_ = false; }

    void reserve(size_t pixels) { copy_.pixels.reserve(pixels); }

    // Brings the copy up to the screen; the band of rows that changed since
    // the last update (all of them when the size or the palette did).
    Band update(const uint8_t* screen, int w, int h, int pitch, const uint32_t* colours);

    // The screen as of the last update, rows packed.
    const Frame& frame() const { return copy_; }

private:
    Frame copy_;
    bool known_ = false;
};

}  // namespace display_frame
