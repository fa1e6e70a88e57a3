// Room held as one inaccessible mapping: it counts against the address-space
// limit, and costs no memory.
#include "platform/display/headroom.h"

#include <sys/mman.h>

namespace display_headroom {

bool Headroom::hold(size_t bytes) {
    if (base_ != nullptr && bytes_ == bytes) return true;
    release();
    bytes_ = bytes;
    if (bytes == 0) return true;
    void* p = display_room_map(bytes);
    if (p == nullptr) return false;
    base_ = p;
    return true;
}

void Headroom::release() {
    if (base_ != nullptr) munmap(base_, bytes_);
    base_ = nullptr;
}

}  // namespace display_headroom
