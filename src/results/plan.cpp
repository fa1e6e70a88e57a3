// The passes a precision needs, per mode and test, and for the whole run.
#include "plan.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "labels.h"
#include "pass_evidence.h"
#include "statistics.h"

namespace results {

namespace {

// Works out how many passes a run needs before a change of a given size shows, and prints the
// answer. plan_run takes the clean rates of each mode and test from cell_rates, measures their
// spread and asks passes_for_precision for a count; the largest count becomes the plan's.
// print_plan shows the cells as a table and sums them up below. A needed count of 0 means that no
// spread was measured, and both functions rely on that.
std::string percent(double share, const char* format = "%.1f %%") {
    char text[32];
    std::snprintf(text, sizeof text, format, share * 100);
    return text;
}

// What stands in a cell's "needs P" column when its clean passes give no spread.
std::string no_spread_text(const PlanCell& cell) {
    if (cell.interfered > 0 && cell.passes == 0)
        return "no clean pass, all " + std::to_string(cell.interfered) + " interfered";
    if (cell.interfered > 0 && cell.passes == 1)
        return "one clean pass, " + std::to_string(cell.interfered) + " interfered";
    return "needs P 2 or more to see the spread";
}

}  // namespace

std::optional<double> parse_precision(std::string_view text) {
    // A copy, because strtod needs a terminated string and the end is trimmed here: "2 %" loses
    // the sign, then the blank.
    std::string number(text);
    while (!number.empty() && number.back() == ' ') number.pop_back();
    if (!number.empty() && number.back() == '%') number.pop_back();
    while (!number.empty() && number.back() == ' ') number.pop_back();
    if (number.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // Text left after the number, as in "2x", is refused. The comparisons are written negated so
    // that a NaN fails them too.
    if (end != number.c_str() + number.size() || !(value > 0) || !(value < 100)) return std::nullopt;
    return value / 100;
}

Plan plan_run(const Run& run, double precision) {
    Plan plan;
    plan.precision = precision;
    for (const ModeKey mode : modes_of(run)) {
        for (std::size_t test = 0; test < run.tests.size(); ++test) {
            const CellRates rates = cell_rates(run, mode, test);
            // This reference holds only until the next emplace_back, which may move the cells.
            PlanCell& cell = plan.cells.emplace_back();
            cell.mode = mode;
            cell.test = test;
            cell.passes = rates.clean.size();
            cell.interfered = rates.interfered;
            cell.spread = log_spread(rates.clean);
            if (cell.spread) cell.needed = passes_for_precision(*cell.spread, precision);
        }
    }
    // Runs once the cells are complete, because widest points into the vector and growth would
    // leave it dangling. For the same reason a copied Plan still points into the original's cells.
    // Of equal counts the first cell wins.
    for (const PlanCell& cell : plan.cells) {
        if (cell.needed > plan.needed) {
            plan.needed = cell.needed;
            plan.widest = &cell;
        }
    }
    return plan;
}

void print_plan(const RunRef& ref, const Plan& plan, std::ostream& out) {
    const Run& run = ref.run();
    out << ref.label() << "  " << run.date_stamp << "  passes " << describe_passes(run) << '\n';
    out << "Passes on each side for a verdict to see a change of " << percent(plan.precision, "%g %%") << " ("
        << percent(verdict_level, "%.0f %%") << " interval), at the spread of these passes\n"
        << "(interfered passes left out):\n";
    ModeKey last{};
    for (const PlanCell& cell : plan.cells) {
        // The cells are grouped by mode, so a change of mode starts a new block with its own
        // heading.
        if (cell.mode != last) {
            out << '\n' << align_left(mode_name(cell.mode), 12) << "  passes  interfered  spread  needs P\n";
            last = cell.mode;
        }
        out << "  " << align_left(test_column(run.tests[cell.test]), 10) << align_right(std::to_string(cell.passes), 8)
            << align_right(std::to_string(cell.interfered), 12) << "  "
            << align_right(cell.spread ? percent(std::expm1(*cell.spread)) : "-", 6) << "  "
            << (cell.needed > 0 ? align_right(std::to_string(cell.needed), 7) : no_spread_text(cell)) << '\n';
    }
    out << '\n';
    // Cells whose passes exist but were interfered: more passes on a busy machine would be interfered too.
    std::size_t unclean = 0;
    for (const PlanCell& cell : plan.cells) unclean += cell.needed == 0 && cell.interfered > 0 ? 1 : 0;
    // widest is null exactly when no cell has a needed count, so the lines after this block can
    // use its spread.
    if (plan.widest == nullptr) {
        if (unclean > 0) {
            out << "No clean spread was measured: other programs took the CPU from the passes (more than a tenth\n"
                   "of their time). Rerun on a quieter machine; the warnings before the run, and the record's\n"
                   "interference, say what ran.\n";
        } else {
            out << "No mode has two passes: run with P 2 or more (P " << min_passes
                << " or more for a verdict by the passes) to see the spread.\n";
        }
        return;
    }
    out << "P " << plan.needed << " reaches " << percent(plan.precision, "%g %%")
        << (unclean > 0 ? " in every cell with a clean spread" : " in every cell")
        << " (the widest spread: " << mode_name(plan.widest->mode) << ' ' << test_column(run.tests[plan.widest->test])
        << ", " << percent(std::expm1(*plan.widest->spread)) << ")";
    if (run.record != nullptr && run.record->run_seconds) {
        // Every test of every mode runs once a pass: 6 passes, 4 modes, 5 tests and 10 s each make
        // 1200 s, printed as 20 minutes.
        const double seconds = static_cast<double>(plan.needed) * static_cast<double>(modes_of(run).size()) *
                               static_cast<double>(run.tests.size()) * *run.record->run_seconds;
        char text[64];
        std::snprintf(text, sizeof text, "; its timed loops take %.0f minutes", seconds / 60);
        out << text;
    }
    out << ".\n";
    if (unclean > 0) {
        out << unclean << (unclean == 1 ? " cell has" : " cells have")
            << " no clean spread, its passes interfered: rerun on a quieter machine to plan "
            << (unclean == 1 ? "it" : "them") << ".\n";
    }
}

}  // namespace results
