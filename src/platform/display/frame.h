// Inside the platform: the copy of the screen that the drawing thread hands a
// display's own thread (the window's, the terminal's).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace display_frame {

struct Frame {
    std::vector<uint8_t> pixels;  // palette indices, rows width bytes apart
    int width = 0;
    int height = 0;
    std::array<uint32_t, 256> palette{};  // 0x00RRGGBB

    // The screen (rows `pitch` bytes apart) copied in, its rows packed, on
    // the drawing thread. The copy goes around that thread's caches, so that
    // the screen it keeps drawing stays in them.
    void take(const uint8_t* screen, int w, int h, int pitch, const uint32_t* colours);
};

}  // namespace display_frame
