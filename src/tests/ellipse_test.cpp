// Ellipse test: a 10 x 8 grid of filled circles in the bottom-centre panel,
// each batch one table entry further through the random colours.
#include <vector>

#include "graphics.h"
#include "timed_loop.h"
#include "timed_tests.h"

namespace {
constexpr int32_t grid_rows = 8;
}

void run_ellipse_test() {
    set_full_view();
    const int32_t s = layout.ellipse_cell, n = layout.ellipse_columns;
    // Entry i of both tables is i x s; the grid uses the first 8 rows.
    std::vector<int16_t> column(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) column[static_cast<size_t>(i)] = static_cast<int16_t>(i * s);
    const std::vector<int16_t>& row = column;

    // The panel interior is the grid: s x n across, 8 x s down.
    const PanelRect grid = ellipse_panel().inset(12);
    const int32_t L = grid.left, T = grid.top, R = grid.right, B = grid.bottom;
    const int32_t y = caption_y(B);
    draw_label(L, y, "  Ellipse");

    set_view(static_cast<int16_t>(L), static_cast<int16_t>(T), static_cast<int16_t>(R), static_cast<int16_t>(B));
    set_colour(255);  // white in either depth
    rectangle(draw_filled, 0, 0, static_cast<int16_t>(R - L), static_cast<int16_t>(B - T));

    const int32_t* colours = layout.random_colours;
    const int16_t side = static_cast<int16_t>(s);
    run_timed_loop(test_ellipse, layout.batch_ellipse, [&](int32_t r) {
        for (int32_t i = 0; i < n; ++i) {
            const int16_t x = column[static_cast<size_t>(i)];
            for (int32_t k = 0; k < grid_rows; ++k) {
                const int16_t top = row[static_cast<size_t>(k)];
                set_colour(static_cast<int16_t>(colours[grid_rows * i + r + k]));
                ellipse(draw_filled, x, top, static_cast<int16_t>(x + side), static_cast<int16_t>(top + side));
            }
        }
    });

    TestTiming& timing = test_timing[test_ellipse];
    timing.pixels_per_batch = static_cast<double>(s * s) * static_cast<double>(grid_rows * n) * 0.25 * 3.142;
    TestResult& result = test_results[test_ellipse];
    result.mpixels_per_second = timing.batches_done * timing.pixels_per_batch / result.seconds * 0.000001;
    draw_result(test_ellipse, L, y, rate_format);
}
