// list, show and history as text for the terminal.
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "labels.h"
#include "pass_evidence.h"
#include "statistics.h"

namespace results {

namespace {

std::string end_of(const RecordRun* record) {
    if (record == nullptr) return {};
    if (!record->end) return "no end in the record (killed?)";
    if (record->end->status == "complete") return {};
    return record->end->status + (record->end->reason ? ": " + *record->end->reason : std::string());
}

void print_rate_row(const std::string& mode, const std::string& pass, const std::array<double, test_count>& rates,
                    std::ostream& out) {
    out << ' ' << align_left(mode, 13) << align_right(pass, 6);
    for (const double rate : rates) out << ' ' << align_right(format_rate(rate), 9);
    out << '\n';
}

}  // namespace

void print_list(const ResultsFile& file, std::ostream& out) {
    out << file.path;
    if (!file.record_path.empty()) out << "  (record " << file.record_path << ')';
    out << ": " << file.log.runs.size() << (file.log.runs.size() == 1 ? " run\n" : " runs\n");
    for (std::size_t i = 0; i < file.log.runs.size(); ++i) {
        const Run& run = file.log.runs[i];
        std::string modes;
        for (const ModeKey mode : modes_of(run)) modes += (modes.empty() ? "" : " ") + mode_name(mode);
        out << align_right(std::to_string(i + 1), 5) << "  " << run.date_stamp << "  passes "
            << align_left(describe_passes(run), 4) << (modes.empty() ? "no modes" : modes) << '\n';
        if (run.record != nullptr) {
            out << "       machine: " << describe_machine(run.record) << '\n';
            out << "       build:   " << describe_build(run.record) << '\n';
            if (const std::string end = end_of(run.record); !end.empty()) out << "       ended:   " << end << '\n';
        }
    }
}

void print_run(const RunRef& ref, std::ostream& out) {
    const Run& run = ref.run();
    out << ref.label() << "  " << run.date_stamp << "  " << run.version;
    if (!run.edition.empty()) out << "  " << run.edition;
    out << '\n';
    if (run.record != nullptr) {
        out << "machine: " << describe_machine(run.record) << '\n';
        out << "build:   " << describe_build(run.record) << '\n';
        if (const std::string end = end_of(run.record); !end.empty()) out << "ended:   " << end << '\n';
    }
    if (run.lines.empty()) {
        out << "no modes: the run ended before its first mode\n";
        return;
    }
    out << '\n' << ' ' << align_left("Mode", 13) << align_right("Pass", 6);
    for (const TestName& test : test_names) out << ' ' << align_right(std::string(test.column), 9);
    out << "\n";
    for (const ModeKey mode : modes_of(run)) {
        std::size_t passes = 0;
        for (const ModeLine& line : run.lines) {
            if (line.mode != mode) continue;
            std::array<double, test_count> rates{};
            for (std::size_t t = 0; t < test_count; ++t) rates[t] = rate_of(line, t);
            print_rate_row(mode_name(mode), std::to_string(line.pass), rates, out);
            ++passes;
        }
        if (passes > 1) {
            std::array<double, test_count> medians{};
            for (std::size_t t = 0; t < test_count; ++t) medians[t] = median(pass_rates(run, mode, t));
            print_rate_row(mode_name(mode), "median", medians, out);
        }
        // The fastest sixteenth of a timed loop over the passes: the rate with nothing else running, near enough.
        std::array<double, test_count> best{};
        bool sliced = false;
        for (std::size_t t = 0; t < test_count; ++t) {
            const std::optional<double> b = cell_rates(run, mode, t).best_slice;
            sliced = sliced || b.has_value();
            best[t] = b.value_or(0);
        }
        if (sliced) print_rate_row(mode_name(mode), "best", best, out);
    }
    const std::size_t recorded = static_cast<std::size_t>(std::count_if(
        run.lines.begin(), run.lines.end(), [](const ModeLine& line) { return line.record_mode != nullptr; }));
    out << "\nM pixels per second, "
        << (recorded == run.lines.size() ? "from the record"
            : recorded == 0              ? "from the log"
                                         : "from the record where it holds the line, else from the log")
        << (recorded > 0 ? "; best: the fastest slice of the passes' timed loops" : "") << '\n';
}

std::vector<HistoryPoint> history_of(const ResultsFile& file, ModeKey mode, std::size_t test) {
    std::vector<HistoryPoint> points;
    for (std::size_t i = 0; i < file.log.runs.size(); ++i) {
        std::vector<double> passes = pass_rates(file.log.runs[i], mode, test);
        if (passes.empty()) continue;
        const double middle = median(passes);
        points.push_back({RunRef{&file, i}, std::move(passes), middle});
    }
    return points;
}

void print_history(const std::vector<HistoryPoint>& points, ModeKey mode, std::size_t test, std::ostream& out) {
    if (points.empty()) return;
    out << points.front().run.file->path << "  " << mode_name(mode) << "  " << test_names[test].name
        << "  (M pixels per second, median of each run's passes)\n";
    out << align_right("run", 5) << "  " << align_left("date", 24) << "  " << align_right("passes", 6)
        << align_right("rate", 12) << '\n';
    std::vector<double> medians;
    for (const HistoryPoint& point : points) {
        out << align_right(std::to_string(point.run.index + 1), 5) << "  " << align_left(point.run.run().date_stamp, 24)
            << "  " << align_right(std::to_string(point.passes.size()), 6) << align_right(format_rate(point.median), 12)
            << '\n';
        medians.push_back(point.median);
    }
    const auto [low, high] = std::minmax_element(medians.begin(), medians.end());
    out << sparkline(medians) << "  min " << format_rate(*low) << "  max " << format_rate(*high) << '\n';
}

std::string sparkline(const std::vector<double>& values) {
    static const char* const blocks[8] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                          "\u2585", "\u2586", "\u2587", "\u2588"};
    if (values.empty()) return {};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::string line;
    for (const double v : values) {
        // All equal: a flat line at half height.
        const double share = *high > *low ? (v - *low) / (*high - *low) : 0.5;
        line += blocks[std::clamp(static_cast<int>(share * 7 + 0.5), 0, 7)];
    }
    return line;
}

}  // namespace results
