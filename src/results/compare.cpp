// Building the comparison of runs and printing it as one table per mode.
#include "compare.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "labels.h"
#include "pass_evidence.h"
#include "verdict_text.h"

namespace results {

namespace {

template <typename T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

const char* verdict_text(const Judgement& j) {
    switch (j.verdict) {
        case Verdict::faster: return "faster";
        case Verdict::slower: return "slower";
        case Verdict::within_noise: return "within noise";
        case Verdict::cannot_judge: return j.has_ratio ? "cannot judge" : "absent";
    }
    return "";
}

std::string method_text(const Judgement& j) {
    switch (j.method) {
        case Method::passes: return "passes";
        case Method::history: return "history " + std::to_string(j.history_runs);
        case Method::none: return "";
    }
    return "";
}

}  // namespace

bool alike(const RunRef& a, const RunRef& b) {
    const RecordRun* x = a.run().record;
    const RecordRun* y = b.run().record;
    if (x == nullptr || y == nullptr) {
        return x == y && a.file == b.file && a.run().version == b.run().version && a.run().edition == b.run().edition;
    }
    return same(x->machine.cpu, y->machine.cpu) && same(x->machine.logical_cores, y->machine.logical_cores) &&
           same(x->machine.memory_bytes, y->machine.memory_bytes) && same(x->build.compiler, y->build.compiler) &&
           same(x->build.build_type, y->build.build_type) && same(x->build.flags, y->build.flags) &&
           same(x->build.vectors, y->build.vectors) && same(x->display, y->display) &&
           same(x->run_seconds, y->run_seconds);
}

bool earlier(const RunRef& a, const RunRef& b) {
    if (a.file == b.file) return a.index < b.index;
    return a.run().date_key < b.run().date_key;
}

Comparison compare_runs(const std::vector<RunRef>& runs, const std::vector<const ResultsFile*>& files,
                        double threshold) {
    Comparison comparison;
    comparison.runs = runs;
    comparison.threshold = threshold;
    if (runs.empty()) return comparison;
    const RunRef& base = runs.front();
    const std::vector<ModeKey> base_modes = modes_of(base.run());

    // Every run the files hold that could be history of the base's machine and settings.
    std::vector<RunRef> alike_runs;
    for (const ResultsFile* file : files) {
        for (std::size_t i = 0; i < file->log.runs.size(); ++i) {
            const RunRef candidate{file, i};
            if (alike(candidate, base)) alike_runs.push_back(candidate);
        }
    }

    for (const ModeKey mode : base_modes) {
        CompareTable& table = comparison.tables.emplace_back();
        table.mode = mode;
        for (std::size_t test = 0; test < test_count; ++test) {
            CompareRow& row = table.rows.emplace_back();
            row.test = test;
            const CellRates base_cell = cell_rates(base.run(), mode, test);
            const std::vector<double>& base_rates = verdict_rates(base_cell);
            row.base_median = median(base_rates);
            row.base_best = base_cell.best_slice;
            for (std::size_t r = 1; r < runs.size(); ++r) {
                const RunRef& judged = runs[r];
                std::vector<double> history;
                for (const RunRef& candidate : alike_runs) {
                    const bool is_judged = candidate.file == judged.file && candidate.index == judged.index;
                    if (is_judged || !earlier(candidate, judged)) continue;
                    const std::vector<double> rates = pass_rates(candidate.run(), mode, test);
                    if (!rates.empty()) history.push_back(median(rates));
                }
                const CellRates other = cell_rates(judged.run(), mode, test);
                row.cells.push_back(judge(base_rates, verdict_rates(other), history));
                row.notes.push_back(interfered_text(base_cell, other));
            }
        }
    }
    for (const ModeKey mode : modes_of(runs)) {
        if (std::find(base_modes.begin(), base_modes.end(), mode) == base_modes.end()) {
            comparison.not_in_base.push_back(mode);
        }
    }
    return comparison;
}

void print_comparison(const Comparison& comparison, std::ostream& out) {
    const std::vector<RunRef>& runs = comparison.runs;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r].run();
        out << run_letter(r) << "  " << runs[r].label() << "  " << run.date_stamp << "  passes "
            << describe_passes(run);
        if (run.record != nullptr) out << "  " << describe_machine(run.record) << "; " << describe_build(run.record);
        out << '\n';
    }
    // Every cell's text first, so that each run's column is as wide as its widest cell.
    std::vector<std::vector<std::vector<std::string>>> texts;  // by table, row, cell
    std::vector<std::size_t> widths(runs.size(), 0);
    bool any_best = false;
    for (const CompareTable& table : comparison.tables) {
        auto& rows = texts.emplace_back();
        for (const CompareRow& row : table.rows) {
            auto& cells = rows.emplace_back();
            any_best = any_best || row.base_best.has_value();
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                const Judgement& j = row.cells[c];
                char ratio[32] = "-";
                if (j.has_ratio) std::snprintf(ratio, sizeof ratio, "%.3f", j.ratio);
                std::string marks = method_text(j);
                for (const std::string& mark :
                     {detectable_text(j), needs_text(j, !row.notes[c].empty()), row.notes[c]}) {
                    if (!mark.empty()) marks += (marks.empty() ? "" : ", ") + mark;
                }
                std::string cell = align_right(ratio, 7) + " " + align_left(interval_text(j), 15) + "  " +
                                   align_left(verdict_text(j), 12) + "  " + marks;
                while (!cell.empty() && cell.back() == ' ') cell.pop_back();
                widths[c + 1] = std::max(widths[c + 1], cell.size());
                cells.push_back(std::move(cell));
            }
        }
    }
    for (std::size_t t = 0; t < comparison.tables.size(); ++t) {
        const CompareTable& table = comparison.tables[t];
        out << '\n' << align_left(mode_name(table.mode), 12) << align_right(run_letter(0) + " Mpx/s", 12);
        if (any_best) out << align_right("best slice", 12);
        for (std::size_t r = 1; r < runs.size(); ++r) {
            out << "  " << align_left(run_letter(r) + " / " + run_letter(0), r + 1 < runs.size() ? widths[r] : 0);
        }
        out << '\n';
        for (std::size_t w = 0; w < table.rows.size(); ++w) {
            const CompareRow& row = table.rows[w];
            out << "  " << align_left(std::string(test_names[row.test].column), 10)
                << align_right(format_rate(row.base_median), 12);
            if (any_best) out << align_right(row.base_best ? format_rate(*row.base_best) : "-", 12);
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                out << "  " << align_left(texts[t][w][c], c + 1 < row.cells.size() ? widths[c + 1] : 0);
            }
            out << '\n';
        }
    }
    // Per later run: the cells whose verdict could not have seen a change of the threshold.
    bool warned = false;
    for (std::size_t r = 1; r < runs.size(); ++r) {
        std::size_t judged = 0, blind = 0;
        double worst = 0;
        std::string where;
        for (const CompareTable& table : comparison.tables) {
            for (const CompareRow& row : table.rows) {
                const Judgement& j = row.cells[r - 1];
                if (!j.detectable) continue;
                ++judged;
                if (*j.detectable <= comparison.threshold) continue;
                ++blind;
                if (*j.detectable > worst) {
                    worst = *j.detectable;
                    where = mode_name(table.mode) + " " + std::string(test_names[row.test].column);
                }
            }
        }
        if (blind == 0) continue;
        out << (warned ? "" : "\n") << "warning: " << run_letter(r) << " / " << run_letter(0)
            << " could not see a change of " << percent_text(comparison.threshold) << " in " << blind << " of "
            << judged << " cells (at worst " << percent_text(worst) << ", " << where << "); pixtimer-results plan "
            << runs[0].label() << " --precision " << percent_text(comparison.threshold)
            << " gives the passes it needs\n";
        warned = true;
    }
    if (comparison.tables.empty() && !runs.empty()) {
        out << '\n' << run_letter(0) << " has no modes, so nothing is compared.\n";
    }
    if (!comparison.not_in_base.empty()) {
        out << "\nNot in " << run_letter(0) << ", so not compared:";
        for (const ModeKey mode : comparison.not_in_base) out << ' ' << mode_name(mode);
        out << '\n';
    }
    char level[16];
    std::snprintf(level, sizeof level, "%.0f%%", verdict_level * 100);
    out << "\nRatios are of the medians of the passes, with their " << level
        << " interval in brackets; \"sees N%\" is the smallest change the\n"
        << "verdict could have told from noise, \"best slice\" the base's fastest sixteenth of a timed loop.\n"
        << "Passes the record marks interfered are left out. Verdicts by\n"
        << "  passes        when the passes reach it (" << min_passes << " or more on each side): the " << level
        << " interval of the ratio\n"
        << "                from the ratios of every pair of passes lies above 1 (faster), below 1 (slower) or holds "
           "1\n"
        << "  history N     else: the ratio beyond the " << level
        << " prediction band of two runs from the spread of the medians of N earlier runs\n"
        << "                of " << run_letter(0) << "'s machine and settings, or within it\n"
        << "  cannot judge  too few passes on a side and fewer than " << min_history_runs << " such runs\n"
        << "  absent        the run lacks the mode\n";
}

}  // namespace results
