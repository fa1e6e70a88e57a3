// Run-time services: random numbers, calendar time and image memory.
#include "runtime.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>

#include "restart.h"

namespace {
uint32_t random_seed = 1;
}  // namespace

void reset_random15() { random_seed = 1; }

int random15() {
    // Unsigned arithmetic wraps modulo 2^32, as the generator needs; seed 1 becomes 1103527590,
    // whose bits 16 to 30 give 16838.
    random_seed = random_seed * 1103515245u + 12345u;
    return static_cast<int>((random_seed >> 16) & 0x7fffu);
}

void format_ctime(std::time_t when, char out[26]) {
    std::tm parts{};
    // A five-digit year needs 27 bytes with the terminator, so strftime returns 0 and the fixed
    // text is written instead.
    if (localtime_r(&when, &parts) == nullptr || std::strftime(out, 26, "%a %b %e %H:%M:%S %Y\n", &parts) == 0) {
        std::snprintf(out, 26, "%s", "Thu Jan  1 00:00:00 1970\n");
    }
}

std::time_t calendar_time() { return std::time(nullptr); }

// Memory from an aligned new must be deleted with the same alignment, so both sides use
// image_alignment.
void ImageFree::operator()(uint8_t* p) const noexcept { ::operator delete[](p, std::align_val_t{image_alignment}); }

ImageBuffer allocate_image(int32_t bytes) {
    if (bytes <= 0) return ImageBuffer{};
    auto* p = static_cast<uint8_t*>(
        ::operator new[](static_cast<size_t>(bytes), std::align_val_t{image_alignment}, std::nothrow));
    if (p != nullptr) std::fill_n(p, bytes, uint8_t{0});
    return ImageBuffer{p};
}
