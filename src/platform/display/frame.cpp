// The screen's copy for a display thread.
#include "platform/display/frame.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace display_frame {

namespace {

void copy_streaming(std::vector<uint8_t>& to, const uint8_t* from, size_t bytes) {
    to.resize(bytes);
#ifdef __SSE2__
    uint8_t* dst = to.data();
    size_t i = 0;
    if (reinterpret_cast<uintptr_t>(dst) % 16 == 0) {
        for (; i + 64 <= bytes; i += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
        }
        _mm_sfence();
    }
    std::memcpy(dst + i, from + i, bytes - i);
#else
    std::memcpy(to.data(), from, bytes);
#endif
}

}  // namespace

void Frame::take(const uint8_t* screen, int w, int h, const uint32_t* colours) {
    copy_streaming(pixels, screen, static_cast<size_t>(w) * static_cast<size_t>(h));
    width = w;
    height = h;
    std::memcpy(palette.data(), colours, sizeof palette);
}

}  // namespace display_frame
