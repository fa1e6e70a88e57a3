// The verdicts of pixtimer-results measured on synthetic passes: the share of false "faster" or "slower" on equal
// runs, and the change that 80 % of comparisons find, by passes and kind of noise. Prints the README's tables.
#include <cstdio>
#include <cstdlib>

#include "statistics.h"
#include "verdict_quality.h"

// Each table has a row for each pass or run count and a column for each kind of noise. Cells are
// measured as they are printed, so a row fills in from left to right while the simulations run.
int main(int argc, char** argv) {
    // The two later tables divide this by four in whole numbers: the default 4000 gives them 1000
    // comparisons, and anything below 4 gives them none.
    const int trials = argc > 1 ? std::atoi(argv[1]) : 4000;
    const struct {
        const char* name;
        results::Noise noise;
    } kinds[] = {
        {"normal 5 %", {0.05, 0}},
        {"normal 20 %", {0.20, 0}},
        {"3 % with dips in 15 %", {0.03, 0.15}},
    };
    const std::size_t passes[] = {3, 4, 5, 8, 12, 16, 24, 32};
    // A table's heading: the first column's name, then one column for each kind of noise.
    const auto header = [&kinds](const char* first) {
        std::printf("| %s |", first);
        for (const auto& k : kinds) std::printf(" %s |", k.name);
        std::printf("\n|---|");
        // One rule for each kind of noise, after the one already printed for the first column:
        // three kinds make four in all, matching the heading's cells.
        for (std::size_t i = 0; i < std::size(kinds); ++i) std::printf("---|");
        std::printf("\n");
    };

    std::printf("False verdicts on equal runs (%d comparisons each; stated level %.0f %%):\n\n", trials,
                (1 - results::verdict_level) * 100);
    header("passes");
    for (const std::size_t p : passes) {
        std::printf("| %zu |", p);
        for (const auto& k : kinds) {
            // With a change of 0 the two sides are equal, so a verdict in either direction is a
            // false one.
            const results::Quality q = results::measure_verdicts(k.noise, p, 0, trials);
            std::printf(" %.1f %% |", q.false_verdicts * 100);
        }
        std::printf("\n");
    }

    std::printf(
        "\nThe change found by 80 %% of comparisons, and the median smallest detectable change they report"
        " (%d comparisons each):\n\n",
        trials / 4);
    header("passes");
    for (const std::size_t p : passes) {
        std::printf("| %zu |", p);
        for (const auto& k : kinds) {
            const double found = results::change_found(k.noise, p, 0.8, trials / 4);
            const double seen = results::measure_verdicts(k.noise, p, 0, trials / 4).detectable;
            // Checked before found, so that a pass count with rank 0 prints as having no verdict
            // and not as a change over 90 %.
            if (results::interval_rank(p, p) == 0) {
                std::printf(" no verdict |");
            } else if (found == 0) {
                std::printf(" over 90 %% (%.0f %%) |", seen * 100);
            } else {
                std::printf(" %.0f %% (%.0f %%) |", found * 100, seen * 100);
            }
        }
        std::printf("\n");
    }

    std::printf(
        "\nOne-pass runs judged by history: false verdicts on equal runs (%d comparisons each), and the share"
        " of 30 %% slowdowns found (%d each):\n\n",
        trials, trials / 4);
    header("earlier runs");
    // The list holds unsigned ints; the size_t loop variable widens them to what %zu expects.
    for (const std::size_t runs : {3u, 4u, 5u, 8u, 10u, 20u}) {
        std::printf("| %zu |", runs);
        for (const auto& k : kinds) {
            const double wrong = results::measure_history_verdicts(k.noise, runs, 0, trials).false_verdicts;
            // A change of 0.3 is the 30 % slowdown of the heading, measured on a quarter of the
            // trials.
            const double found = results::measure_history_verdicts(k.noise, runs, 0.3, trials / 4).found;
            std::printf(" %.1f %%, finds %.0f %% |", wrong * 100, found * 100);
        }
        std::printf("\n");
    }
    return 0;
}
