// The benchmark's random numbers: one fixed generator, never reseeded.
#include "platform/runtime/random.h"

#include <cstdint>

namespace {
uint32_t random_seed = 1;
}  // namespace

void reset_random15() { random_seed = 1; }

int random15() {
    random_seed = random_seed * 1103515245u + 12345u;
    return static_cast<int>((random_seed >> 16) & 0x7fffu);
}
