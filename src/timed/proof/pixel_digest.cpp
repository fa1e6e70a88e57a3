// CRC-32 over rows through zlib, when it was found.
#include "timed/proof/pixel_digest.h"

#include <cstdio>

#ifdef PIXTIMER_HAVE_ZLIB
#include <zlib.h>
#endif

std::optional<uint32_t> rows_digest(const uint8_t* first_row, ptrdiff_t stride, int32_t width, int32_t height) {
#ifdef PIXTIMER_HAVE_ZLIB
    // With a null buffer zlib gives the starting value of a CRC, so zero rows digest to 0.
    uLong crc = crc32_z(0L, Z_NULL, 0);
    // The running CRC carries over from row to row and takes in only `width` bytes of each, so
    // stride padding never counts.
    for (int32_t y = 0; y < height; ++y)
        crc = crc32_z(crc, first_row + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(width));
    return static_cast<uint32_t>(crc);
#else
    (void)first_row, (void)stride, (void)width, (void)height;
    return std::nullopt;
#endif
}

const char* digest_name() {
#ifdef PIXTIMER_HAVE_ZLIB
    return "crc32";
#else
    return nullptr;
#endif
}

std::string digest_text(uint32_t digest) {
    // Six characters, eight digits and the terminator need 15 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "crc32:%08x", digest);
    return text;
}
