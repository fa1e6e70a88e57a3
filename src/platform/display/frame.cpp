// The screen's copy for a display thread.
#include "platform/display/frame.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace display_frame {

namespace {

// n bytes from `from` to `to`, with streaming stores where `to` is on a
// 16-byte boundary.
void copy_streaming(uint8_t* to, const uint8_t* from, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    // Streaming stores fault unless the destination is on a 16-byte boundary; the source may lie
    // anywhere, hence the unaligned loads. With a misaligned destination i stays 0 and the memcpy
    // below does the whole copy.
    if (reinterpret_cast<uintptr_t>(to) % 16 == 0) {
        for (; i + 64 <= n; i += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
        }
    }
#endif
    // The tail the 64-byte steps left: for n = 100 one step is streamed and 36 bytes are copied
    // here.
    std::memcpy(to + i, from + i, n - i);
}

// Streaming stores are weakly ordered. The fence puts them before whatever later store, such as a
// mutex unlock, hands the buffer to another thread.
void fence() {
#ifdef __SSE2__
    _mm_sfence();
#endif
}

}  // namespace

// Empty bands are sorted out first, since their top of 0 would stretch the result up to row 0.
// Rows 2 to 4 and row 10, {2, 3} and {10, 1}, give {2, 9}, gap included.
Band unite(Band a, Band b) {
    if (a.rows == 0) return b;
    if (b.rows == 0) return a;
    const int top = std::min(a.top, b.top), bottom = std::max(a.top + a.rows, b.top + b.rows);
    return {top, bottom - top};
}

void Frame::take(const uint8_t* screen, int w, int h, int pitch, const uint32_t* colours) {
    const size_t row = static_cast<size_t>(w);
    pixels.resize(row * static_cast<size_t>(h));
    if (pitch == w) {
        copy_streaming(pixels.data(), screen, pixels.size());
    } else {
        // Each row picks its own way to copy: at width 100 row 1 starts 100 bytes in, which is no
        // multiple of 16 if row 0 is aligned, so it goes through memcpy.
        for (int y = 0; y < h; ++y)
            copy_streaming(pixels.data() + static_cast<size_t>(y) * row, screen + static_cast<ptrdiff_t>(y) * pitch,
                           row);
    }
    fence();
    width = w;
    height = h;
    top = 0;
    std::memcpy(palette.data(), colours, sizeof palette);
}

// The band is counted from the first row in whole.pixels, so whole must hold the screen from row 0
// and the band must lie inside it. Height stays the full screen's; rows() gives the band's.
void Frame::take_rows(const Frame& whole, Band band) {
    const size_t row = static_cast<size_t>(whole.width);
    pixels.resize(row * static_cast<size_t>(band.rows));
    copy_streaming(pixels.data(), whole.pixels.data() + static_cast<size_t>(band.top) * row, pixels.size());
    fence();
    width = whole.width;
    height = whole.height;
    top = band.top;
    palette = whole.palette;
}

Band ScreenCopy::update(const uint8_t* screen, int w, int h, int pitch, const uint32_t* colours) {
    const size_t row = static_cast<size_t>(w);
    const auto screen_row = [&](int y) { return screen + static_cast<ptrdiff_t>(y) * pitch; };
    const auto copy_row = [&](int y) { return copy_.pixels.data() + static_cast<size_t>(y) * row; };
    Band changed{0, h};
    if (known_ && copy_.width == w && copy_.height == h &&
        std::memcmp(copy_.palette.data(), colours, sizeof copy_.palette) == 0) {
        // The first and the last row that differ; the rows between are
        // copied without being compared.
        int top = 0, bottom = h;
        while (top < h && std::memcmp(screen_row(top), copy_row(top), row) == 0) ++top;
        // Past this line row top is known to differ, so the backward scan stops there at the
        // latest and needs no bound of its own.
        if (top == h) return {};
        while (std::memcmp(screen_row(bottom - 1), copy_row(bottom - 1), row) == 0) --bottom;
        // With only rows 100 and 149 changed, top is 100 and bottom 150, giving {100, 50}.
        changed = {top, bottom - top};
    } else {
        copy_.pixels.resize(row * static_cast<size_t>(h));
        copy_.width = w;
        copy_.height = h;
        std::memcpy(copy_.palette.data(), colours, sizeof copy_.palette);
        known_ = true;
    }
    for (int y = changed.top; y < changed.top + changed.rows; ++y) std::memcpy(copy_row(y), screen_row(y), row);
    return changed;
}

}  // namespace display_frame
