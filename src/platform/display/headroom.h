// Inside the platform: address space kept back for a display thread's
// library (SDL and Xlib, libchafa and GLib), which does not survive an
// allocation that fails. The display holds the room while it waits and lets
// go of it just before each call into its library, so that under a memory
// limit (ulimit -v) the drawing thread's allocations fail first, and cleanly,
// and the library always finds the room it was measured to need.
#pragma once

#include <cstddef>

// The mapping that holds the room; null when the process cannot have it.
// (A C name, so that the tests can refuse it.)
extern "C" void* display_room_map(size_t bytes);

namespace display_headroom {

class Headroom {
public:
    Headroom() = default;
    ~Headroom() { release(); }
    Headroom(const Headroom&) = delete;
    Headroom& operator=(const Headroom&) = delete;

    // Holds this many bytes of address space (nothing of memory itself);
    // false when the process cannot have them now.
    bool hold(size_t bytes);
    bool held() const { return base_ != nullptr; }
    size_t bytes() const { return bytes_; }

    // Lets go of the room, for the library call that comes next.
    void release();

private:
    void* base_ = nullptr;
    size_t bytes_ = 0;
};

// Lets go of the room for as long as it lives and holds it again after, when
// it can: held() after tells whether it could.
class Released {
public:
    explicit Released(Headroom& room) : room_(room), bytes_(room.bytes()) { room_.release(); }
    ~Released() { room_.hold(bytes_); }
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;

private:
    Headroom& room_;
    size_t bytes_;
};

}  // namespace display_headroom
