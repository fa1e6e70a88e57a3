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

std::string percent(double share, const char* format = "%.1f %%") {
    char text[32];
    std::snprintf(text, sizeof text, format, share * 100);
    return text;
}

}  // namespace

std::optional<double> parse_precision(std::string_view text) {
    std::string number(text);
    while (!number.empty() && number.back() == ' ') number.pop_back();
    if (!number.empty() && number.back() == '%') number.pop_back();
    while (!number.empty() && number.back() == ' ') number.pop_back();
    if (number.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !(value > 0) || !(value < 100)) return std::nullopt;
    return value / 100;
}

Plan plan_run(const Run& run, double precision) {
    Plan plan;
    plan.precision = precision;
    for (const ModeKey mode : modes_of(run)) {
        for (std::size_t test = 0; test < run.tests.size(); ++test) {
            const CellRates rates = cell_rates(run, mode, test);
            PlanCell& cell = plan.cells.emplace_back();
            cell.mode = mode;
            cell.test = test;
            cell.passes = rates.clean.size();
            cell.interfered = rates.interfered;
            cell.spread = log_spread(rates.clean);
            if (cell.spread) cell.needed = passes_for_precision(*cell.spread, precision);
        }
    }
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
        if (cell.mode != last) {
            out << '\n' << align_left(mode_name(cell.mode), 12) << "  passes  interfered  spread  needs P\n";
            last = cell.mode;
        }
        out << "  " << align_left(test_column(run.tests[cell.test]), 10) << align_right(std::to_string(cell.passes), 8)
            << align_right(std::to_string(cell.interfered), 12) << "  "
            << align_right(cell.spread ? percent(std::expm1(*cell.spread)) : "-", 6) << "  "
            << (cell.needed > 0 ? align_right(std::to_string(cell.needed), 7) : "needs P 2 or more to see the spread")
            << '\n';
    }
    out << '\n';
    if (plan.widest == nullptr) {
        out << "No mode has two passes: run with P 2 or more (P " << min_passes
            << " or more for a verdict by the passes) to see the spread.\n";
        return;
    }
    out << "P " << plan.needed << " reaches " << percent(plan.precision, "%g %%")
        << " in every cell (the widest spread: " << mode_name(plan.widest->mode) << ' '
        << test_column(run.tests[plan.widest->test]) << ", " << percent(std::expm1(*plan.widest->spread)) << ")";
    if (run.record != nullptr && run.record->run_seconds) {
        const double seconds = static_cast<double>(plan.needed) * static_cast<double>(modes_of(run).size()) *
                               static_cast<double>(run.tests.size()) * *run.record->run_seconds;
        char text[64];
        std::snprintf(text, sizeof text, "; its timed loops take %.0f minutes", seconds / 60);
        out << text;
    }
    out << ".\n";
}

}  // namespace results
