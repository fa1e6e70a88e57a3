// The waits that say so: the displays' status names a pause or a key wait
// for as long as it lasts. Apart from the waits themselves, so that the
// tests' seams go in between.
#include "platform/display/status.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/keyboard.h"

namespace {

// Notes the wait for its length, unless another is noted already (a pause
// inside the opening screen's countdown stays the countdown).
class NotedWait {
public:
    NotedWait(StatusWait kind, int32_t seconds) : mine_(status_begin_wait(kind, seconds)) {}
    ~NotedWait() {
        if (mine_) status_end_wait();
    }
    NotedWait(const NotedWait&) = delete;
    NotedWait& operator=(const NotedWait&) = delete;

private:
    bool mine_;
};

}  // namespace

void sleep_seconds(int32_t n) {
    const NotedWait wait(n > 0 ? StatusWait::pause : StatusWait::none, n);
    sleep_whole_seconds(n);
}

int wait_key() {
    const NotedWait wait(StatusWait::key, 0);
    return read_key_press();
}
