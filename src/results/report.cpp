// list, show and history as text for the terminal.
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "compare.h"
#include "labels.h"
#include "pass_evidence.h"
#include "statistics.h"

namespace results {

namespace {

// Prints runs as terminal text and gathers the figures of one rate over many runs. print_list
// works from the file's outlines, while print_run takes one whole run and lays out its passes,
// medians and best slices. History comes in two steps: history_of picks the runs, reads their
// passes and keeps the medians, and print_history prints that result without reading the passes
// again. An empty text from end_of means there is nothing to say about how a run ended, and the
// callers then leave the line out.
std::string end_of(const RecordRun* record) {
    if (record == nullptr) return {};
    if (!record->end) return "no end in the record (killed?)";
    if (record->end->status == "complete") return {};
    return record->end->status + (record->end->reason ? ": " + *record->end->reason : std::string());
}

}  // namespace

namespace {

// Whether the pixel proof verified every test of the run, from its end object.
std::string proof_of(const RecordRun* record) {
    // Unlike end_of, this must not be given a null: both callers test for a record first. A run
    // with no end object goes in as two absent counts.
    if (!record->end) return run_proof_text(std::nullopt, std::nullopt);
    return run_proof_text(record->end->tests_checked, record->end->tests_unverified);
}

}  // namespace

void print_list(const ResultsFile& file, std::ostream& out) {
    out << file.path;
    if (!file.record_path.empty()) out << "  (record " << file.record_path << ')';
    out << ": " << file.run_count() << (file.run_count() == 1 ? " run\n" : " runs\n");
    for (std::size_t i = 0; i < file.run_count(); ++i) {
        const RunOutline& run = file.outline(i);
        std::string modes;
        for (const ModeKey mode : modes_of(run)) modes += (modes.empty() ? "" : " ") + mode_name(mode);
        out << align_right(std::to_string(i + 1), 5) << "  " << run.date_stamp << "  passes "
            << align_left(describe_passes(run), 4) << (modes.empty() ? "no modes" : modes) << '\n';
        if (const std::string name = run_name(run); !name.empty()) out << "       name:    " << name << '\n';
        if (run.record != nullptr) {
            print_wrapped("       machine: ", "                ", describe_machine(run.record), out);
            print_wrapped("       build:   ", "                ", describe_build(run.record), out);
            if (const std::string end = end_of(run.record); !end.empty()) out << "       ended:   " << end << '\n';
            out << "       proof:   " << proof_of(run.record) << '\n';
        }
    }
}

void print_run(const RunRef& ref, std::ostream& out, const std::vector<ModeKey>& modes,
               const std::vector<std::string>& tests) {
    const Run& run = ref.run();
    std::string title = ref.label();
    if (const std::string name = run_name(run); !name.empty()) title += "  " + name;
    out << title << '\n';
    out << "   " << run.date_stamp << ", " << shown_text(run.version);
    if (!run.edition.empty()) out << ", " << shown_text(run.edition, 60);
    out << '\n';
    if (run.record != nullptr) {
        print_wrapped("   machine: ", "            ", describe_machine(run.record), out);
        print_wrapped("   build:   ", "            ", describe_build(run.record), out);
        if (const std::string end = end_of(run.record); !end.empty()) out << "   ended:   " << end << '\n';
        out << "   proof:   " << proof_of(run.record) << '\n';
    }
    // Returns before the closing line too: with no lines both counts there would be 0, and it
    // would say the rates came from the record.
    if (run.lines.empty()) {
        out << "no modes: the run ended before its first mode\n";
        return;
    }
    std::vector<std::size_t> shown;  // the run's tests to show, by index
    for (std::size_t t = 0; t < run.tests.size(); ++t) {
        // The columns keep the run's own order, whatever the order of the filter, and a name the
        // run lacks is ignored.
        if (tests.empty() || std::find(tests.begin(), tests.end(), run.tests[t]) != tests.end()) shown.push_back(t);
    }
    // Bands of six rates of eleven columns after an eight-column pass: 74 columns with six-digit rates.
    constexpr std::size_t band = 6;
    constexpr std::size_t rate_width = 11;
    for (const ModeKey mode : modes_of(run)) {
        if (!modes.empty() && std::find(modes.begin(), modes.end(), mode) == modes.end()) continue;
        out << '\n' << mode_name(mode) << '\n';
        // Eight tests give the bands 0 to 5 and 6 to 7, each with its own heading, pass rows and
        // summary rows. With no test left to show, only the mode's name is printed.
        for (std::size_t first = 0; first < shown.size(); first += band) {
            const std::size_t last = std::min(shown.size(), first + band);
            out << "  " << align_right("Pass", 6);
            for (std::size_t k = first; k < last; ++k) out << align_right(test_column(run.tests[shown[k]]), rate_width);
            out << '\n';
            std::size_t passes = 0;
            for (const ModeLine& line : run.lines) {
                if (line.mode != mode) continue;
                out << "  " << align_right(std::to_string(line.pass), 6);
                for (std::size_t k = first; k < last; ++k) {
                    out << align_right(format_rate(rate_of(line, shown[k])), rate_width);
                }
                out << '\n';
                ++passes;
            }
            if (passes > 1) {
                out << "  " << align_right("median", 6);
                for (std::size_t k = first; k < last; ++k) {
                    out << align_right(format_rate(median(pass_rates(run, mode, run.tests[shown[k]]))), rate_width);
                }
                out << '\n';
            }
            // The fastest sixteenth of a timed loop over the passes: the rate with nothing else running, near enough.
            std::vector<std::optional<double>> best;
            for (std::size_t k = first; k < last; ++k) best.push_back(cell_rates(run, mode, shown[k]).best_slice);
            // The row appears when at least one test of this band has a best slice, and the others
            // then show a dash. One band can have the row and the next not.
            if (std::any_of(best.begin(), best.end(), [](const auto& b) { return b.has_value(); })) {
                out << "  " << align_right("best", 6);
                for (const std::optional<double>& b : best) out << align_right(b ? format_rate(*b) : "-", rate_width);
                out << '\n';
            }
        }
    }
    // Counts the lines backed by a record, which picks the wording below: of 4 lines, 4 say the
    // record, 0 the log, and 1 to 3 a mix.
    const std::size_t recorded = static_cast<std::size_t>(std::count_if(
        run.lines.begin(), run.lines.end(), [](const ModeLine& line) { return line.record_mode != nullptr; }));
    out << "\nM pixels per second, "
        << (recorded == run.lines.size() ? "from the record"
            : recorded == 0              ? "from the log"
                                         : "from the record where it holds the line, else from the log")
        << (recorded > 0 ? ";\nbest: the fastest slice of the passes' timed loops" : "") << '\n';
}

History history_of(const std::vector<RunRef>& runs, ModeKey mode, std::string_view test, bool every_run) {
    History history;
    std::vector<RunRef> ordered;
    for (const RunRef& run : runs) {
        for (const ModeCount& m : run.outline().modes) {
            if (m.mode == mode && test_index(run.outline(), test)) ordered.push_back(run);
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const RunRef& a, const RunRef& b) {
        return a.file == b.file ? a.index < b.index : a.outline().date_key < b.outline().date_key;
    });
    if (ordered.empty()) return history;
    // The last run that has this mode and test sets the machine and settings to compare with; a
    // later run without them does not count. back needs an element, hence the return above.
    const RunRef latest = ordered.back();
    for (const RunRef& run : ordered) {
        const bool differs = !alike(run, latest);
        if (differs && !every_run) {
            ++history.left_out;
            continue;
        }
        // One run held at a time: a long log's history reads every run.
        const bool was_read = run.file->is_read(run.index);
        // passes is a vector of its own, so it outlasts forget. A run that was already read before
        // this stays held, and only one read here is let go.
        std::vector<double> passes = pass_rates(run.run(), mode, test);
        if (!was_read) run.file->forget(run.index);
        // A run without rates gives no point and is not counted as left out, and median is not
        // asked about an empty list.
        if (passes.empty()) continue;
        const double middle = median(passes);
        history.points.push_back({run, std::move(passes), middle, differs});
    }
    return history;
}

void print_history(const History& history, ModeKey mode, std::string_view test, std::ostream& out) {
    const std::vector<HistoryPoint>& points = history.points;
    if (points.empty()) return;
    out << mode_name(mode) << "  " << test_label(test) << "  (M pixels per second, median of each run's passes)\n";
    out << "  " << align_left("date", 24) << "  " << align_right("passes", 6) << align_right("rate", 12) << "  run\n";
    std::vector<double> medians;
    bool marked = false;
    for (const HistoryPoint& point : points) {
        std::string name = point.run.label();
        if (const std::string names = run_name(point.run.outline()); !names.empty()) name += "  " + names;
        out << (point.differs ? "* " : "  ") << align_left(point.run.outline().date_stamp, 24) << "  "
            << align_right(std::to_string(point.passes.size()), 6) << align_right(format_rate(point.median), 12) << "  "
            << shown_text(name, 34) << '\n';
        medians.push_back(point.median);
        marked = marked || point.differs;
    }
    const auto [low, high] = std::minmax_element(medians.begin(), medians.end());
    // A sparkline of the latest runs, as many as fit a line beside their range.
    constexpr std::size_t shown = 40;
    // Takes the last 40 medians, or all when there are fewer: of 55 the first 15 are skipped. min
    // and max still cover every point.
    const std::vector<double> latest(medians.end() - static_cast<std::ptrdiff_t>(std::min(shown, medians.size())),
                                     medians.end());
    out << "  " << sparkline(latest) << "  min " << format_rate(*low) << "  max " << format_rate(*high);
    if (latest.size() < medians.size()) out << "  (the sparkline: the last " << shown << " runs)";
    out << '\n';
    if (marked) out << "* other machine or settings than the latest run's\n";
    if (history.left_out > 0) {
        out << history.left_out << (history.left_out == 1 ? " run" : " runs")
            << " of other machines or settings left out (--all shows them)\n";
    }
}

// The key is taken apart as decimal digits, two for each field below the year, and the fields must
// already be in range. 19700102000000 gives year 1970, month 1 and day 2, which the steps below
// turn into 86400.
std::int64_t seconds_of_date_key(std::int64_t key) {
    const std::int64_t second = key % 100;
    const std::int64_t minute = key / 100 % 100;
    const std::int64_t hour = key / 10000 % 100;
    std::int64_t day = key / 1000000 % 100;
    std::int64_t month = key / 100000000 % 100;
    std::int64_t year = key / 10000000000;
    // Days from the civil date (Howard Hinnant's algorithm).
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is shifted first to round down: -1
    // becomes -400 / 400, era -1, which keeps year_of_era within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    // Years start in March here, so the leap day comes last and needs no special case. January is
    // month 10, and 2 January gives (153 * 10 + 2) / 5 + 2 - 1 = 307.
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // An era is 400 years or 146097 days, and 719468 moves day 0 to 1 January 1970. For 2 January
    // 1970 this is 4 * 146097 + 135081 - 719468 = 1.
    const std::int64_t days = era * 146097 + day_of_era - 719468;
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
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
        // Adding 0.5 before the cast rounds to the nearest of the eight steps: 10, 15 and 20 give
        // 0, 4 and 7, and equal values give 4.
        line += blocks[std::clamp(static_cast<int>(share * 7 + 0.5), 0, 7)];
    }
    return line;
}

}  // namespace results
