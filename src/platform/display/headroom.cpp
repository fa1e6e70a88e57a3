// Room held as one inaccessible mapping: it counts against the address-space
// limit, and costs no memory.
#include "platform/display/headroom.h"

#include <sys/mman.h>

namespace display_headroom {

bool Headroom::hold(size_t bytes) {
    if (base_ != nullptr && bytes_ == bytes) return true;
    release();
    if (bytes == 0) return true;
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    base_ = p;
    bytes_ = bytes;
    return true;
}

void Headroom::release() {
    if (base_ != nullptr) munmap(base_, bytes_);
    base_ = nullptr;
}

}  // namespace display_headroom
