// The six timed tests on the real graphics library, timed by the virtual clock:
// their rates against hand calculations, and what each leaves on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timed_fixture.h"

namespace {

using timed_fixture::bursts_per_second;
using timed_fixture::enter_mode;
using timed_fixture::run_tests_before;
using timed_fixture::screen_area;
using timed_fixture::shows_text;

// One run second on the virtual clock is four bursts of 0.3 seconds each.
constexpr double measured_seconds = 1.2;

double expected_rate(int32_t batches, double pixels_per_batch) {
    return batches * pixels_per_batch / measured_seconds * 0.000001;
}

struct ModeCase {
    int16_t mode;
    int32_t caption_offset;
    // Batches per burst and the pixels one batch counts for, worked out by
    // hand from each mode's geometry, in test order.
    int32_t batches[test_count];
    double pixels[test_count];
};

// 640 x 480: interior 133 x 93, cell 13, strip 553 x 25, spiral dx 124 dy 84 half 4.
// 800 x 600: interior 173 x 123, cell 16, strip 709 x 23, spiral dx 160 dy 110 half 6.
// 1024 x 768: interior 229 x 165, cell 22, strip 909 x 24, spiral dx 212 dy 148 half 8.
const ModeCase mode_cases[] = {
    {mode_640x480x16,
     -15,
     {5, 50, 3, 4, 50, 2},
     {133.0 * 133 * 93, 169 * 80 * 0.25 * 3.142, 133.0 * 93 * 16, 133.0 * 93, 9 * (2 * 124 + 2 * 84 - 4) - 144 * 8,
      25 * 100.0 * 553}},
    {mode_640x480x256,
     -15,
     {5, 50, 3, 4, 50, 2},
     {133.0 * 133 * 93, 169 * 80 * 0.25 * 3.142, 133.0 * 93 * 256, 133.0 * 93, 9 * (2 * 124 + 2 * 84 - 4) - 144 * 8,
      25 * 100.0 * 553}},
    {mode_800x600x16,
     13,
     {2, 33, 2, 2, 50, 1},
     {173.0 * 173 * 123, 256 * 80 * 0.25 * 3.142, 173.0 * 123 * 16, 173.0 * 123, 9 * (2 * 160 + 2 * 110 - 6) - 144 * 12,
      23 * 100.0 * 709}},
    {mode_1024x768x256,
     42,
     {1, 35, 1, 1, 50, 1},
     {229.0 * 229 * 165, 484 * 80 * 0.25 * 3.142, 229.0 * 165 * 256, 229.0 * 165,
      9 * (2 * 212 + 2 * 148 - 8) - 144 * 16, 24 * 100.0 * 909}},
};

TEST(TimedTests, EveryRateMatchesItsHandCalculation) {
    for (const ModeCase& c : mode_cases) {
        SCOPED_TRACE(mode_name(c.mode));
        TimedCycle cycle = enter_mode(c.mode);
        EXPECT_EQ(cycle.caption_offset, c.caption_offset);
        run_tests_before(cycle, static_cast<TestIndex>(test_count));

        for (int t = 0; t < test_count; ++t) {
            SCOPED_TRACE(mode_and_test(c.mode, t));
            const TestResult& result = cycle.results[static_cast<size_t>(t)];
            const int32_t batches = c.batches[t] * bursts_per_second;
            EXPECT_EQ(result.batches_done, batches);
            EXPECT_NEAR(result.seconds, measured_seconds, 1e-9);
            const double rate = expected_rate(batches, c.pixels[t]);
            EXPECT_NEAR(result.mpixels_per_second, rate, rate * 1e-12);
            // What one batch counts for, as the run record keeps it.
            EXPECT_NEAR(result.pixels_per_batch, c.pixels[t], c.pixels[t] * 1e-12);
        }
        // Each test reads the clock at its start and after each of its bursts.
        EXPECT_GE(seams::clock_readings(), static_cast<uint32_t>(test_count * (bursts_per_second + 1)));
    }
}

TEST(TimedTests, PutimageSlidesThePatternAndHandsOnWhatLaterTestsUse) {
    TimedCycle cycle = enter_mode(mode_640x480x256);
    ASSERT_TRUE(cycle.pattern);
    const int32_t image_width = 640 / 4 - 19, image_height = 480 / 4 - 19;
    const std::vector<uint8_t> image(cycle.pattern.get() + image_header_bytes,
                                     cycle.pattern.get() + image_header_bytes + image_width * image_height);
    run_timed_test(cycle, test_putimage);

    // Two sweeps of 136 calls per batch, 20 batches.
    EXPECT_EQ(seams::calls().putimage, 272 * 20);
    EXPECT_FALSE(cycle.pattern);
    // Label and result in white under the interior (left 44, bottom 136),
    // from x = 44 - 15 at caption y = 136 + 12 + 3 = 151.
    EXPECT_TRUE(shows_text(29, 151, " Putimage", 15, 2));
    EXPECT_TRUE(shows_text(29, 151 + 24,
                           format_rate(cycle.results[test_putimage].mpixels_per_second, test_putimage).c_str(), 15, 2));
    // The last put of the backward sweep is at x = 133 - 136 = -3, clipped
    // to the 133 x 93 interior at (44, 44).
    int wrong = 0;
    for (int32_t y = 0; y < 93; ++y)
        for (int32_t x = 0; x < 133; ++x)
            wrong += seams::pixel(44 + x, 44 + y) != image[static_cast<size_t>(y * image_width + x + 3)];
    EXPECT_EQ(wrong, 0);
    // The frame's innermost band around the interior is untouched.
    EXPECT_EQ(seams::pixel(43, 60), 7);
    EXPECT_EQ(seams::pixel(177, 60), 7);
    EXPECT_EQ(seams::pixel(100, 137), 7);
}

// The first 512 numbers of the generator from seed 1, as colours.
std::vector<int32_t> first_random_colours(int32_t colours) {
    uint32_t seed = 1;
    std::vector<int32_t> out;
    for (int i = 0; i < 512; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(static_cast<int32_t>((seed >> 16) & 0x7fffu) * colours >> 15);
    }
    return out;
}

TEST(TimedTests, EllipseGridShowsTheLastBatchColours) {
    TimedCycle cycle = enter_mode(mode_640x480x16);
    run_tests_before(cycle, test_ellipse);
    // Nothing drew the colours yet; the cycle draws them for their first
    // reader, this mode's first 512 numbers.
    EXPECT_EQ(std::vector<int32_t>(cycle.random_colours.begin(), cycle.random_colours.end()),
              std::vector<int32_t>(512, 0));
    run_timed_test(cycle, test_ellipse);
    EXPECT_EQ(std::vector<int32_t>(cycle.random_colours.begin(), cycle.random_colours.end()), first_random_colours(16));

    EXPECT_EQ(seams::calls().ellipse, 80 * 200);
    // Grid 255, 286 to 385, 390; cell (i, k) of the last batch (r = 49) takes
    // entry 8 i + 49 + k.
    const int32_t L = 255, T = 286, s = 13;
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t k = 0; k < 8; ++k)
            EXPECT_EQ(seams::pixel(L + i * s + s / 2, T + k * s + s / 2),
                      cycle.random_colours[static_cast<size_t>(8 * i + 49 + k)])
                << "cell " << i << ", " << k;
    // Between the circles the white background of the set-up shows.
    EXPECT_EQ(seams::pixel(L, T), 15);
    EXPECT_EQ(seams::pixel(L + 10 * s, T + 8 * s), 15);
}

TEST(TimedTests, RectangleFillEndsRedAfterOneFillPerColour) {
    for (int16_t mode : {mode_640x480x16, mode_640x480x256}) {
        SCOPED_TRACE(mode_and_test(mode, test_rectfill));
        TimedCycle cycle = enter_mode(mode);
        run_tests_before(cycle, test_rectfill);
        const long before = seams::calls().rectangle;
        run_rectfill_test(cycle);

        const long fills_per_batch = cycle.mode.colour_count;
        EXPECT_EQ(seams::calls().rectangle - before, 1 + fills_per_batch * 12 + 1);
        const std::vector<uint8_t> interior = screen_area(44, 296, 176, 388);
        EXPECT_EQ(interior, std::vector<uint8_t>(interior.size(), 4));
        EXPECT_EQ(seams::pixel(43, 296), 7);
    }
}

TEST(TimedTests, SetpixelColourIndexRestartsWithEveryBurst) {
    TimedCycle cycle = enter_mode(mode_640x480x256);
    run_tests_before(cycle, test_setpixel);
    run_setpixel_test(cycle);

    // The last batch is the fourth of its burst, so it starts at entry
    // 3 x 133 x 93 mod 501 = 33 (it would be 165 if the index ran on across
    // bursts).
    const int32_t L = 464, T = 44, w = 133, h = 93;
    int wrong = 0;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            wrong += seams::pixel(L + x, T + y) != cycle.random_colours[static_cast<size_t>((33 + x * h + y) % 501)];
    EXPECT_EQ(wrong, 0);
    // 16 x 12369 pixels in 1.2 seconds, with three decimals, one text line
    // under the label at caption y = 136 + 12 + 3.
    EXPECT_EQ(format_rate(cycle.results[test_setpixel].mpixels_per_second, test_setpixel), "   0.165m");
    EXPECT_TRUE(shows_text(L + cycle.caption_offset, 151 + 24, "   0.165m", 15, 2));
}

TEST(TimedTests, SpiralColoursCycleOneToFifteenAcrossBursts) {
    // batches_lineto per burst, and the colour of the last of 4 bursts' spirals.
    const struct {
        int32_t preset;
        uint8_t last_colour;
    } cases[] = {
        {4, 1},   // 16 spirals: the 16th wraps round to 1, never to 0
        {7, 13},  // 28 spirals: the colour runs on from burst to burst
        {50, 5},  // the driver's preset: 200 spirals
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("640x480x16 lineto, " + std::to_string(c.preset) + " batches a burst");
        TimedCycle cycle = enter_mode(mode_640x480x16);
        cycle.batches[test_lineto] = c.preset;
        run_tests_before(cycle, test_lineto);
        run_lineto_test(cycle);

        // Interior 464, 296 to 596, 388; the first line runs along y = 300.
        EXPECT_EQ(seams::pixel(474, 300), c.last_colour);
        EXPECT_EQ(seams::pixel(588, 300), c.last_colour);
        EXPECT_EQ(seams::pixel(464, 296), 0);
        EXPECT_EQ(seams::calls().lineto, 36L * 4 * c.preset);
        EXPECT_DOUBLE_EQ(cycle.results[test_lineto].pixels_per_batch, 2556.0);
    }
}

// The line test sets no viewport before its label and its fill: it draws in
// the one the test before it left. Handed a viewport that ends left of its
// panel, its label, fill and spirals land nowhere; its result, drawn after it
// has set the full screen, does show.
TEST(TimedTests, LineToDrawsInTheViewportItWasLeft) {
    TimedCycle cycle = enter_mode(mode_640x480x16);
    run_tests_before(cycle, test_lineto);
    set_view(0, 0, 400, 479);
    run_timed_test(cycle, test_lineto);

    // Interior 464, 296 to 596, 388: still the frame's light grey.
    EXPECT_EQ(seams::pixel(464, 296), 7);
    EXPECT_EQ(seams::pixel(474, 300), 7);
    // Label at caption y = 388 + 12 + 3 = 403, result one text line below.
    const int32_t x = 464 + cycle.caption_offset;
    EXPECT_FALSE(shows_text(x, 403, timed_tests[test_lineto].label, 15, 2));
    EXPECT_TRUE(shows_text(x, 403 + 24, format_rate(cycle.results[test_lineto].mpixels_per_second, test_lineto).c_str(),
                           15, 2));
    // The spiral cut by that viewport is not the one the test must draw: the
    // pixel proof says so.
    EXPECT_FALSE(cycle.results[test_lineto].proof.verified);
}

TEST(TimedTests, GetPutStripShowsItsFirstPictureAgain) {
    TimedCycle cycle = enter_mode(mode_640x480x256);
    run_tests_before(cycle, test_getput);
    // The strip: banner columns 44 to 596, rows 222 to 246.
    const std::vector<uint8_t> strip = screen_area(44, 222, 596, 246);
    const std::vector<uint8_t> below = screen_area(0, 247, 639, 479);
    const long grabs = seams::calls().grab_image, puts = seams::calls().putimage;
    run_getput_test(cycle);

    EXPECT_EQ(screen_area(44, 222, 596, 246), strip);
    EXPECT_EQ(screen_area(0, 247, 639, 479), below);
    EXPECT_EQ(seams::calls().grab_image - grabs, 2 + 100 * 8);
    EXPECT_EQ(seams::calls().putimage - puts, 101 * 8);
    // Label and result above the banner interior, at W / 2 - 3 tw and
    // W / 2 - 5 tw, three and two text lines above its top.
    EXPECT_TRUE(shows_text(320 - 45, 224 - 72, "Get/Put", 15, 2));
    EXPECT_TRUE(shows_text(320 - 75, 224 - 48,
                           format_rate(cycle.results[test_getput].mpixels_per_second, test_getput).c_str(), 15, 2));
}

TEST(TimedTests, GetPutAllocationFailureLeavesGraphicsFirst) {
    const struct {
        int nth;
        const char* message;
    } cases[] = {
        {1, "Can't allocate memory 2\n"},
        {2, "Can't allocate memory 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("640x480x16 getput, ") + c.message);
        TimedCycle cycle = enter_mode(mode_640x480x16);
        run_tests_before(cycle, test_getput);
        cycle.mode.saved_colour = 9;
        int colour_when_leaving = -1;
        seams::on_select_mode([&](int16_t mode) {
            if (mode == mode_text_startup) colour_when_leaving = get_colour();
        });
        seams::fail_allocation(c.nth);
        try {
            run_getput_test(cycle);
            ADD_FAILURE() << "the test went on without its buffer";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_EQ(seams::console_text(), c.message);
        EXPECT_EQ(seams::framebuffer(), nullptr);
        EXPECT_EQ(colour_when_leaving, 9);
    }
}

}  // namespace
