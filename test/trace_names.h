// What a failure trace names: a video mode as "640x480x16" and a timed test
// by its name, so that a failure reads "640x480x16 lineto".
#pragma once

#include <cstdint>
#include <string>

#include "platform/draw/graphics.h"
#include "timed/timed_tests.h"

inline std::string mode_name(int16_t mode) {
    switch (mode) {
        case mode_640x480x16: return "640x480x16";
        case mode_640x480x256: return "640x480x256";
        case mode_800x600x16: return "800x600x16";
        case mode_800x600x256: return "800x600x256";
        case mode_1024x768x16: return "1024x768x16";
        case mode_1024x768x256: return "1024x768x256";
        case mode_text_startup: return "text mode";
        default: return "mode " + std::to_string(mode);
    }
}

inline std::string mode_and_test(int16_t mode, int test) {
    return mode_name(mode) + " " + (test >= 0 && test < test_count ? timed_tests[test].name : "no test");
}

// The timed tests by name, for the tests that look at one of them.
inline constexpr TestIndex test_putimage = timed_test("putimage");
inline constexpr TestIndex test_ellipse = timed_test("ellipse");
inline constexpr TestIndex test_rectfill = timed_test("rectfill");
inline constexpr TestIndex test_setpixel = timed_test("setpixel");
inline constexpr TestIndex test_lineto = timed_test("lineto");
inline constexpr TestIndex test_getput = timed_test("getput");
