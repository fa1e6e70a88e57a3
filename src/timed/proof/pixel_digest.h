// Digests of rows of pixels: CRC-32 (zlib's) of the rows' bytes, one row after
// another, whatever the distance between rows in memory, so that a screen and
// a picture with the same pixels have the same digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Null when the program was built without zlib: the proof then compares the
// pixels themselves and records no digests.
std::optional<uint32_t> rows_digest(const uint8_t* first_row, ptrdiff_t stride, int32_t width, int32_t height);

// "crc32", or null without zlib.
const char* digest_name();

// "crc32:" and eight hex digits, as the run record writes a digest.
std::string digest_text(uint32_t digest);
