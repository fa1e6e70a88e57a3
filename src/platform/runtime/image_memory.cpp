// Image buffer memory, aligned so that a rate does not depend on where the
// buffer landed.
#include "platform/runtime/image_memory.h"

#include <algorithm>
#include <new>

void free_image_memory(uint8_t* p) noexcept { ::operator delete[](p, std::align_val_t{image_alignment}); }

uint8_t* image_memory(int32_t bytes) {
    if (bytes <= 0) return nullptr;
    auto* p = static_cast<uint8_t*>(
        ::operator new[](static_cast<size_t>(bytes), std::align_val_t{image_alignment}, std::nothrow));
    if (p != nullptr) std::fill_n(p, bytes, uint8_t{0});
    return p;
}
