// The screen's copy for a display thread.
#include "platform/display/frame.h"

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
    std::memcpy(to + i, from + i, n - i);
}

}  // namespace

void Frame::take(const uint8_t* screen, int w, int h, int pitch, const uint32_t* colours) {
    const size_t row = static_cast<size_t>(w);
    pixels.resize(row * static_cast<size_t>(h));
    if (pitch == w) {
        copy_streaming(pixels.data(), screen, pixels.size());
    } else {
        for (int y = 0; y < h; ++y)
            copy_streaming(pixels.data() + static_cast<size_t>(y) * row, screen + static_cast<ptrdiff_t>(y) * pitch,
                           row);
    }
#ifdef __SSE2__
    _mm_sfence();
#endif
    width = w;
    height = h;
    std::memcpy(palette.data(), colours, sizeof palette);
}

}  // namespace display_frame
