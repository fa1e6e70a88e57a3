// The display's room as one inaccessible mapping, in a file of its own so that
// the tests' seam reaches every call of it.
#include <sys/mman.h>

#include "platform/display/headroom.h"

void* display_room_map(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
