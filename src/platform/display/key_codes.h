// Inside the platform: the key codes wait_key gives, shared by the terminal's
// keyboard and the window's. Extended keys come as 0 and then their PC scan
// code; the others as their character code.
#pragma once

namespace keys {

constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int enter = 13;
constexpr int escape = 27;
constexpr int ctrl_c = 3;

// PC scan codes of the extended keys.
enum Scan : int {
    f1 = 59,
    f2 = 60,
    f3 = 61,
    f4 = 62,
    f5 = 63,
    f6 = 64,
    f7 = 65,
    f8 = 66,
    f9 = 67,
    f10 = 68,
    home = 71,
    up = 72,
    page_up = 73,
    left = 75,
    right = 77,
    end = 79,
    down = 80,
    page_down = 81,
    insert = 82,
    del = 83,
};

}  // namespace keys
