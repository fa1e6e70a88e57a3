// Image buffers: cleared, on a 64-byte boundary, owned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr size_t image_alignment = 64;

extern "C" {

// The memory of an image buffer, cleared; null when it cannot be had. Free it
// with free_image_memory.
uint8_t* image_memory(int32_t bytes);

}  // extern "C"

void free_image_memory(uint8_t* p) noexcept;

struct ImageFree {
    void operator()(uint8_t* p) const noexcept { free_image_memory(p); }
};
using ImageBuffer = std::unique_ptr<uint8_t[], ImageFree>;

// An image buffer of that many bytes; null when the memory cannot be had.
inline ImageBuffer allocate_image(int32_t bytes) { return ImageBuffer{image_memory(bytes)}; }
