// Shared set-up of the screen tests: a mode entered and captured the way the
// mode cycle does it, with a virtual clock and fresh seams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/draw/screen_mode.h"
#include "seams.h"

namespace screens_test {

// Sets the mode and captures it: size, colours, drawing colour and default
// text size.
inline ScreenMode enter_mode(int16_t mode) {
    EXPECT_NE(select_mode(mode), 0);
    return capture_screen_mode();
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        seams::reset();
        seams::use_virtual_clock(1);
    }
    void TearDown() override { seams::reset(); }
};

// The rows and the columns of a rectangle that hold pixels of one colour.
struct Ink {
    std::set<int> rows;
    int left = 1 << 30;
    int right = -1;
    bool any() const { return right >= 0; }
};

inline Ink find_ink(uint8_t colour, int x1, int y1, int x2, int y2) {
    Ink ink;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (seams::pixel(x, y) == colour) {
                ink.rows.insert(y);
                if (x < ink.left) ink.left = x;
                if (x > ink.right) ink.right = x;
            }
    return ink;
}

}  // namespace screens_test
