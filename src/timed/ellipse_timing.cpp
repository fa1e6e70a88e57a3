// Ellipse test: a 10 x 8 grid of filled circles in the bottom-centre panel,
// each batch one table entry further through the random colours.
#include <vector>

#include "platform/draw/graphics.h"
#include "timed/timed_loop.h"

namespace {
constexpr TestIndex this_test = timed_test("ellipse");
constexpr int32_t grid_rows = 8;
}  // namespace

void run_ellipse_test(TimedCycle& cycle) {
    set_full_view(cycle.mode);
    const int32_t s = cycle.ellipse_cell, n = cycle.ellipse_columns;
    // Entry i of both tables is i x s; the grid uses the first 8 rows.
    std::vector<int16_t> column(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) column[static_cast<size_t>(i)] = static_cast<int16_t>(i * s);
    const std::vector<int16_t>& row = column;

    // The panel interior is the grid: s x n across, 8 x s down.
    const Rect grid = cycle.panels[this_test];
    const int32_t L = grid.left, T = grid.top, R = grid.right, B = grid.bottom;
    const int32_t y = caption_y(cycle, B);
    draw_label(cycle, L, y, timed_tests[this_test].label);

    set_view(static_cast<int16_t>(L), static_cast<int16_t>(T), static_cast<int16_t>(R), static_cast<int16_t>(B));
    set_colour(255);  // white in either depth
    rectangle(draw_filled, 0, 0, static_cast<int16_t>(R - L), static_cast<int16_t>(B - T));

    const int32_t* colours = cycle.random_colours.data();
    const int16_t side = static_cast<int16_t>(s);
    run_timed_loop(cycle, this_test, [&](int32_t r) {
        for (int32_t i = 0; i < n; ++i) {
            const int16_t x = column[static_cast<size_t>(i)];
            for (int32_t k = 0; k < grid_rows; ++k) {
                const int16_t top = row[static_cast<size_t>(k)];
                set_colour(static_cast<int16_t>(colours[grid_rows * i + r + k]));
                ellipse(draw_filled, x, top, static_cast<int16_t>(x + side), static_cast<int16_t>(top + side));
            }
        }
    });

    // The area of a circle of diameter s, pi taken as 3.142, times the circles.
    const double pixels_per_batch = static_cast<double>(s * s) * static_cast<double>(grid_rows * n) * 0.25 * 3.142;
    finish_panel_test(cycle, this_test, static_cast<double>(cycle.results[this_test].batches_done) * pixels_per_batch,
                      L, y);
}
