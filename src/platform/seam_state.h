// Inside the platform: the state behind the test seams (seams.h). The shipped
// program leaves it at its defaults, which are the real behaviour.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "seams.h"

namespace seams::detail {

struct State {
    bool virtual_clock = false;
    uint32_t clock_step = 0;
    uint32_t virtual_now = 0;
    uint32_t readings = 0;

    bool scripted_keys = false;
    std::vector<int> keys;
    size_t next_key = 0;

    std::vector<int16_t> refused_modes;
    int fail_nth = 0;  // 0: no allocation fails
    int16_t adapter = 7;

    bool fixed_time = false;
    std::time_t when = 0;

    bool capture = false;
    std::string console;

    std::vector<Wait> waits;
    std::function<void(const Wait&)> wait_hook;
    std::function<void(int16_t)> select_hook;
    std::vector<ModeCall> mode_calls;
    Calls calls;
};

extern State state;

// Records a wait and runs the test's hook.
void note_wait(Wait::Kind kind, int32_t amount);

}  // namespace seams::detail

namespace seams::detail {

// Put each part of the platform back to its start-up state.
void reset_random();
void reset_keyboard();
void reset_display();  // headless, nothing shown

}  // namespace seams::detail
