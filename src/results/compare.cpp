// Building the comparison of runs and printing it as one block per mode, with its geometric means and warnings.
#include "compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>

#include "labels.h"
#include "pass_evidence.h"
#include "verdict_text.h"

namespace results {

namespace {

// Measures later runs against the first one given, the base, and prints the result. compare_runs
// walks the base's modes and the wanted tests, judges one cell per later run, then folds the
// cells' ratios into a summary per mode and one over the modes. print_comparison only lays out
// what was stored there, so filters and verdicts must be settled before it runs. Base-only lists
// start at run 0, while cells, summaries and the overall list start at the first later run, so
// entry c belongs to runs[c + 1]. Earlier runs from the files are consulted when a cell has too
// few passes to be judged by them.
constexpr std::size_t label_width = 14;  // "Rectangle Fill"
constexpr std::size_t rate_width = 12;   // six digits, the point, three decimals and two blanks

// Two missing values count as the same, a missing and a present one as different. Testing
// has_value first and then !a keeps the dereference away from an empty optional.
template <typename T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// The verdict's colour on a terminal: faster green, slower red, what cannot be judged yellow.
const char* verdict_colour(const Judgement& j) {
    switch (j.verdict) {
        case Verdict::faster: return "\033[32m";
        case Verdict::slower: return "\033[31m";
        // The empty string tells coloured to add no escape codes at all.
        case Verdict::within_noise: return "";
        // A cell with no ratio has nothing to doubt and stays plain; yellow is for a ratio that is
        // shown but could not be judged.
        case Verdict::cannot_judge: return j.has_ratio ? "\033[33m" : "";
    }
    return "";
}

// The codes add characters that take no room on the screen, so a caller that pads or counts
// columns has to measure the plain text.
std::string coloured(const std::string& text, const char* colour, bool on) {
    if (!on || *colour == '\0') return text;
    return colour + text + "\033[0m";
}

// With no method the result is empty, which format_cell relies on to leave out the separating
// blank.
std::string method_mark(const Judgement& j) {
    switch (j.method) {
        case Method::passes: return "passes";
        case Method::history: return "history " + std::to_string(j.history_runs);
        case Method::none: return "";
    }
    return "";
}

// A number too long for the buffer is cut at 63 characters and does not overflow it.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Takes a share, not a percentage: 0.05 becomes "5.0" and then "5%", while 0.025 stays "2.5%".
std::string percent(double share) {
    std::string text = fixed(share * 100, 1);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text + "%";
}

// "GCC 12.2.0 Release -O2 -DNDEBUG", or "unknown".
std::string build_words(const RecordRun& r) {
    std::string text;
    for (const auto& word : {r.build.compiler, r.build.build_type, r.build.flags}) {
        if (word) text += (text.empty() ? "" : " ") + *word;
    }
    return text.empty() ? "unknown" : text;
}

// The warnings need a word for a missing value, since same() reports a value on one side and none
// on the other as a difference.
std::string or_unknown(const std::optional<std::string>& text) { return text ? shown_text(*text) : "unknown"; }

// Each part puts the comma in front of itself only when something already stands there, so a
// record with nothing but 8 cores reads "8 cores" and not ", 8 cores".
std::string machine_words(const RecordRun& r) {
    std::string text = r.host ? shown_text(*r.host) : std::string();
    if (r.machine.cpu) text += (text.empty() ? "" : ", ") + shown_text(*r.machine.cpu);
    if (r.machine.logical_cores)
        text += (text.empty() ? "" : ", ") + std::to_string(*r.machine.logical_cores) + " cores";
    return text.empty() ? "unknown" : text;
}

// Each pass's geometric mean over the tests: a log line is one pass of every test of its mode, so the tests of a
// pass go together, and the ratio of two runs' pass means is judged as a cell's ratio is. A pass that the record
// marks interfered in any of the tests is left out, as the cells leave it out, unless every pass is.
std::vector<double> pass_means(const Run& run, ModeKey mode, const std::vector<std::string>& tests) {
    // Tests this run lacks are dropped here. Two runs' means are comparable only over the same
    // tests, which is why compare_runs hands both runs one list.
    std::vector<std::size_t> indexes;
    for (const std::string& test : tests) {
        if (const std::optional<std::size_t> index = test_index(run, test)) indexes.push_back(*index);
    }
    // Both lists are filled in one walk, since whether any clean pass exists is known only at the
    // end. Of 4 passes with one marked in a single test, means gets 4 values and clean 3, and
    // clean is returned; were all 4 marked, clean would be empty and means returned.
    std::vector<double> means, clean;
    std::vector<double> rates;
    for (const ModeLine& line : run.lines) {
        // Without any index the rates would be empty and there would be nothing to take a mean of,
        // so the result stays empty.
        if (line.mode != mode || indexes.empty()) continue;
        rates.clear();
        bool interfered = false;
        for (const std::size_t index : indexes) {
            rates.push_back(rate_of(line, index));
            const RecordTest* recorded = record_test(line, index);
            // One marked test spoils the whole pass, because its rate is already part of that
            // pass's mean. A test with no recorded entry counts as not interfered.
            interfered = interfered || (recorded != nullptr && recorded->interfered == true);
        }
        means.push_back(geometric_mean(rates));
        if (!interfered) clean.push_back(means.back());
    }
    return clean.empty() ? means : clean;
}

// Across modes, the passes of the same number together: the geometric mean of each mode's k-th pass mean, for as
// many passes as every mode has.
std::vector<double> across_modes(const std::vector<std::vector<double>>& modes) {
    // Starts from the first mode's count and shrinks to the smallest: modes with 5 and 3 pass
    // means give 3 values. A single empty list therefore empties the result, and so does having no
    // modes.
    std::size_t passes = modes.empty() ? 0 : modes.front().size();
    for (const std::vector<double>& mode : modes) passes = std::min(passes, mode.size());
    std::vector<double> means;
    std::vector<double> values;
    for (std::size_t k = 0; k < passes; ++k) {
        values.clear();
        for (const std::vector<double>& mode : modes) values.push_back(mode[k]);
        means.push_back(geometric_mean(values));
    }
    return means;
}

}  // namespace

// Lays out the ratio in 7 columns, two blanks, the verdict, then the marks: method, the cell's own
// marks, proof symbol. print_comparison's header uses the same widths, so change both together.
std::string format_cell(const Cell& cell, bool colour) {
    const Judgement& j = cell.judgement;
    std::string text = align_right(j.has_ratio ? fixed(j.ratio, 3) : std::string("-"), 7) + "  ";
    const std::string verdict = verdict_name(j);
    std::string marks = method_mark(j);
    for (const std::string& mark : cell.marks) marks += (marks.empty() ? "" : " ") + mark;
    marks += (marks.empty() ? "" : " ") + std::string(proof_mark_symbol(cell.proof));
    text += coloured(verdict, verdict_colour(j), colour);
    // The marks start 14 columns after the verdict's start: a verdict of 6 letters gets 8 blanks,
    // one of 12 gets 2. The min keeps the unsigned subtraction from wrapping on a longer verdict.
    // The padding counts the plain verdict, not text, which may hold colour codes.
    if (!marks.empty()) text += std::string(12 - std::min<std::size_t>(12, verdict.size()) + 2, ' ') + marks;
    return text;
}

// Decides whether one run can serve as history for another. Every recorded setting must agree, and
// settings missing from both records agree through same().
bool alike(const RunRef& a, const RunRef& b) {
    const RecordRun* x = a.outline().record;
    const RecordRun* y = b.outline().record;
    if (x == nullptr || y == nullptr) {
        // At least one pointer is null here, so x == y means that both are. A run with a record is
        // thus never alike one without, and two without must come from the same file, version and
        // edition.
        return x == y && a.file == b.file && a.outline().version == b.outline().version &&
               a.outline().edition == b.outline().edition;
    }
    return same(x->machine.cpu, y->machine.cpu) && same(x->machine.logical_cores, y->machine.logical_cores) &&
           same(x->machine.memory_bytes, y->machine.memory_bytes) && same(x->host, y->host) &&
           same(x->build.compiler, y->build.compiler) && same(x->build.build_type, y->build.build_type) &&
           same(x->build.flags, y->build.flags) && same(x->build.vectors, y->build.vectors) &&
           same(x->display, y->display) && same(x->run_seconds, y->run_seconds);
}

// Within a file the position decides, whatever the dates say; between files the date key does. Two
// runs in different files with equal keys are neither earlier than the other, and no run is
// earlier than itself.
bool earlier(const RunRef& a, const RunRef& b) {
    if (a.file == b.file) return a.index < b.index;
    return a.outline().date_key < b.outline().date_key;
}

// Each later run is checked against the first run alone, so two later runs that differ from each
// other but not from the base raise nothing. The run's index is stored with each warning.
std::vector<Mismatch> mismatches_of(const std::vector<RunRef>& runs) {
    std::vector<Mismatch> found;
    if (runs.empty()) return found;
    const RunOutline& base = runs.front().outline();
    const std::string a = run_letter(0);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const RunOutline& other = runs[i].outline();
        const std::string b = run_letter(i);
        const auto say = [&](const char* what, const std::string& text) {
            found.push_back({i, what, "warning: " + text});
        };
        // Compares the described passes, the same words the warning prints, so the two sides of
        // the message always differ.
        if (describe_passes(base) != describe_passes(other)) {
            say("passes",
                b + " has " + describe_passes(other) + " passes of each mode, " + a + " " + describe_passes(base));
        }
        const RecordRun* x = base.record;
        const RecordRun* y = other.record;
        if (x == nullptr || y == nullptr) {
            if (x == nullptr && y == nullptr) {
                say("record", "neither " + a + " nor " + b +
                                  " has a record: their seconds, builds, displays and machines are unknown");
            } else {
                say("record",
                    (x == nullptr ? a : b) + " has no record: its seconds, build, display and machine are unknown");
            }
            // Everything below dereferences both records, so a missing one has to end this run's
            // checks here.
            continue;
        }
        if (!same(x->run_seconds, y->run_seconds)) {
            const auto seconds = [](const RecordRun& r) {
                // Seconds known on one side only are a difference too, and the missing side is
                // worded as unknown.
                return r.run_seconds ? format_exact(*r.run_seconds) + " s" : std::string("unknown seconds");
            };
            say("seconds per test", b + " ran " + seconds(*y) + " per test, " + a + " " + seconds(*x));
        }
        if (!same(x->build.compiler, y->build.compiler) || !same(x->build.build_type, y->build.build_type) ||
            !same(x->build.flags, y->build.flags)) {
            say("build", b + " is built " + build_words(*y) + ", " + a + " " + build_words(*x));
        }
        if (!same(x->build.vectors, y->build.vectors)) {
            say("vector build",
                b + " draws with " + or_unknown(y->build.vectors) + " rows, " + a + " " + or_unknown(x->build.vectors));
        }
        if (!same(x->display, y->display)) {
            say("display",
                b + " ran on the " + or_unknown(y->display) + " display, " + a + " on the " + or_unknown(x->display));
        }
        if (!same(x->host, y->host) || !same(x->machine.cpu, y->machine.cpu) ||
            !same(x->machine.logical_cores, y->machine.logical_cores) ||
            !same(x->machine.memory_bytes, y->machine.memory_bytes)) {
            say("machine", b + " ran on " + machine_words(*y) + "; " + a + " on " + machine_words(*x));
        }
    }
    return found;
}

// The first run is the base, and files serve only as the source of history. The result keeps the
// RunRefs, and printing reads outlines through them, so the files must outlive the Comparison.
// With no runs it holds just the filter's two limits.
Comparison compare_runs(const std::vector<RunRef>& runs, const std::vector<const ResultsFile*>& files,
                        const CompareFilter& filter) {
    Comparison comparison;
    comparison.runs = runs;
    comparison.min_change = filter.min_change;
    comparison.threshold = filter.threshold;
    if (runs.empty()) return comparison;
    comparison.mismatches = mismatches_of(runs);
    const RunRef& base = runs.front();
    // An empty list in the filter means no restriction, for modes here and for tests below.
    const auto wanted_mode = [&](ModeKey mode) {
        return filter.modes.empty() || std::find(filter.modes.begin(), filter.modes.end(), mode) != filter.modes.end();
    };
    // The order comes from tests_of, not from the filter, and becomes the order of the rows in
    // every table.
    std::vector<std::string> tests;
    for (const std::string& test : tests_of(runs)) {
        if (filter.tests.empty() || std::find(filter.tests.begin(), filter.tests.end(), test) != filter.tests.end()) {
            tests.push_back(test);
        }
    }

    const std::vector<ModeKey> base_modes = modes_of(base.outline());

    // Runs the files hold that could be history of the base's machine and settings, with the median of every mode
    // and test compared, found only when a cell needs them and read one at a time: reading every run of a long log
    // is what the streaming reader spares the usual comparison.
    struct Earlier {
        RunRef run;
        // A mode and test the run has no rates for gets no entry, so a missing median never enters
        // the history as a number.
        std::map<std::pair<ModeKey, std::string>, double> medians;
    };
    // Empty until the first cell asks. It is set before the scan, so a scan that finds no run
    // still counts as done and is not repeated for the next cell.
    std::optional<std::vector<Earlier>> alike_runs;
    // The list of runs alike to the base is the same for every cell and is kept; which of them
    // came before the judged run depends on the call, so that is sorted out afresh each time.
    const auto history_of_cell = [&](const RunRef& judged, ModeKey mode, const std::string& test) {
        if (!alike_runs) {
            alike_runs.emplace();
            for (const ResultsFile* file : files) {
                for (std::size_t i = 0; i < file->run_count(); ++i) {
                    const RunRef candidate{file, i};
                    if (!alike(candidate, base)) continue;
                    Earlier& earlier_run = alike_runs->emplace_back();
                    earlier_run.run = candidate;
                    // Must be asked before candidate.run() below, which needs the run read. It
                    // tells a run already in use, such as one being compared, from one read just
                    // for its medians.
                    const bool was_read = file->is_read(i);
                    for (const ModeKey m : base_modes) {
                        for (const std::string& t : tests) {
                            const std::vector<double> rates = pass_rates(candidate.run(), m, t);
                            if (!rates.empty()) earlier_run.medians[{m, t}] = median(rates);
                        }
                    }
                    // Only a run read by this scan is let go. Forgetting one that was read before
                    // would take it from code that still works with it.
                    if (!was_read) file->forget(i);
                }
            }
        }
        std::vector<double> history;
        for (const Earlier& candidate : *alike_runs) {
            const bool is_judged = candidate.run.file == judged.file && candidate.run.index == judged.index;
            // History may hold only what came before the judged run; otherwise its own result, or
            // a later one, would help to set the spread it is measured against.
            if (is_judged || !earlier(candidate.run, judged)) continue;
            const auto found = candidate.medians.find({mode, test});
            if (found != candidate.medians.end()) history.push_back(found->second);
        }
        return history;
    };

    // Lists of this length are indexed by later run, so entry r belongs to runs[r + 1]. The early
    // return for no runs keeps the subtraction from wrapping.
    const std::size_t later = runs.size() - 1;
    // Leaves the summary without an interval when there is no ratio or ratio_interval gives none;
    // summary_line then prints that it cannot judge.
    const auto judge_summary = [](Summary& summary, const std::vector<double>& base_means,
                                  const std::vector<double>& other_means) {
        if (summary.ratios == 0) return;
        summary.interval = ratio_interval(base_means, other_means);
        if (summary.interval) summary.verdict = verdict_of(*summary.interval);
    };
    // Collects the ratios of all tables, so in the overall mean each cell counts once: ratios of 1
    // and 4 have the geometric mean 2.
    std::vector<std::vector<double>> all_ratios(later);
    // Per later run: the base's and its pass means of each mode compared, for the summary's interval.
    std::vector<std::vector<std::vector<double>>> base_means_by_mode(later);
    // Filled in step with the base's list, so the same position in both is the same mode.
    std::vector<std::vector<std::vector<double>>> other_means_by_mode(later);
    for (const ModeKey mode : base_modes) {
        if (!wanted_mode(mode)) continue;
        // This reference, like those to the row and the cell below, holds only until its vector
        // grows again, which is not before the next turn of its loop.
        CompareTable& table = comparison.tables.emplace_back();
        table.mode = mode;
        std::vector<std::vector<double>> ratios(later);
        std::vector<std::vector<std::string>> judged_tests(later);  // with a ratio on both sides
        for (const std::string& test : tests) {
            CompareRow& row = table.rows.emplace_back();
            row.test = test;
            // Passes the record marks interfered are left out of the verdict (all count when every one was).
            const auto rates_of = [&](const RunRef& run) {
                // A run without the test gives empty rates, which makes the cell unjudgeable
                // instead of an error.
                const std::optional<std::size_t> index = test_index(run.run(), test);
                return index ? cell_rates(run.run(), mode, *index) : CellRates{};
            };
            const CellRates base_cell = rates_of(base);
            const std::vector<double>& base_rates = verdict_rates(base_cell);
            // Set by the rates the verdict uses. When false, the printed row has a dash in place
            // of the base's median.
            row.in_base = !base_rates.empty();
            row.base_median = median(base_rates);
            for (std::size_t r = 1; r < runs.size(); ++r) {
                const CellRates other_cell = rates_of(runs[r]);
                const std::vector<double>& other = verdict_rates(other_cell);
                const bool judgeable = !base_rates.empty() && !other.empty();
                const bool by_passes = judged_by_passes(base_rates.size(), other.size());
                // History is fetched only if both sides have rates and the passes alone do not
                // settle it, because the first fetch reads through every file for runs like the
                // base.
                const std::vector<double> history =
                    judgeable && !by_passes ? history_of_cell(runs[r], mode, test) : std::vector<double>();
                Cell& cell = row.cells.emplace_back();
                cell.judgement = judge(base_rates, other, history);
                cell.median = median(other);
                const std::string interfered = interfered_text(base_cell, other_cell);
                // The order here is the order of printing, and empty texts are dropped so that the
                // printer can put a comma after every note but the last.
                for (const std::string& mark : {interval_text(cell.judgement), detectable_text(cell.judgement),
                                                needs_text(cell.judgement, !interfered.empty()), interfered}) {
                    if (!mark.empty()) cell.notes.push_back(mark);
                }
                cell.proof = combined(cell_mark(base.run(), mode, test), cell_mark(runs[r].run(), mode, test));
                // Has to follow judge, whose verdict it may change, and come before the ratio is
                // collected below.
                distrust_unverified(cell.proof, cell.judgement);
                // An unverified cell keeps its row but gives no ratio. Its test also stays out of
                // judged_tests, so the mean and the interval of the summary rest on the same
                // tests.
                if (cell.judgement.has_ratio && cell.proof != ProofMark::unverified) {
                    ratios[r - 1].push_back(cell.judgement.ratio);
                    judged_tests[r - 1].push_back(test);
                }
            }
        }
        for (std::size_t r = 0; r < later; ++r) {
            Summary& summary = table.summaries.emplace_back();
            summary.ratios = ratios[r].size();
            summary.mean = geometric_mean(ratios[r]);
            // Both runs are averaged over the same tests, or a test that only one of them has
            // would shift the ratio of their means.
            const std::vector<double> base_means = pass_means(base.run(), mode, judged_tests[r]);
            const std::vector<double> other_means = pass_means(runs[r + 1].run(), mode, judged_tests[r]);
            judge_summary(summary, base_means, other_means);
            all_ratios[r].insert(all_ratios[r].end(), ratios[r].begin(), ratios[r].end());
            // A mode without ratios has empty pass means, and adding those would bring
            // across_modes down to 0 passes and cost the overall summary its interval.
            if (summary.ratios > 0) {
                base_means_by_mode[r].push_back(base_means);
                other_means_by_mode[r].push_back(other_means);
            }
        }
    }
    // Runs after the loop over the modes, since the collected ratios and pass means are complete
    // only then.
    for (std::size_t r = 0; r < later; ++r) {
        Summary& summary = comparison.overall.emplace_back();
        summary.ratios = all_ratios[r].size();
        summary.mean = geometric_mean(all_ratios[r]);
        judge_summary(summary, across_modes(base_means_by_mode[r]), across_modes(other_means_by_mode[r]));
    }
    // Looks through the modes of all runs for those the base lacks. They get no table and are only
    // named at the end of the output, and a mode the filter excludes is not named either.
    for (const ModeKey mode : modes_of(runs)) {
        if (wanted_mode(mode) && std::find(base_modes.begin(), base_modes.end(), mode) == base_modes.end()) {
            comparison.not_in_base.push_back(mode);
        }
    }
    return comparison;
}

// A mean of 1.049 with an interval from 1.021 to 1.083 is printed as "1.05x" and "[1.02-1.08]",
// followed by the verdict. Without an interval the line gives the mean and the number of passes
// that would reach one.
std::string summary_line(const Summary& summary, std::size_t run, const std::string& where, bool colour) {
    const std::string b = run_letter(run);
    const std::string a = run_letter(0);
    if (summary.ratios == 0) return b + " has nothing to compare with " + a + " " + where;
    std::string line = b + " is " + fixed(summary.mean, 2) + "x " + a + " " + where;
    // A stand-alone Judgement that lets the summary use the cells' verdict names and colours.
    // has_ratio is set because verdict_colour leaves a verdict that cannot be judged plain without
    // it.
    Judgement shown;
    shown.has_ratio = true;
    shown.verdict = summary.verdict;
    if (summary.interval) {
        line += " [" + fixed(summary.interval->low, 2) + "-" + fixed(summary.interval->high, 2) + "], ";
        return line + coloured(verdict_name(shown), verdict_colour(shown), colour);
    }
    return line + ", " + coloured("cannot judge", verdict_colour(shown), colour) + " (too few passes; " +
           std::to_string(min_passes) + " a side reach it)";
}

// Prints the runs' heads and mismatches, a block for each mode and later run, the warnings on
// precision, the summaries and last the legend. A single run has nothing to be compared with and
// gets no blocks.
void print_comparison(const Comparison& comparison, std::ostream& out, bool colour) {
    const std::vector<RunRef>& runs = comparison.runs;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const RunOutline& run = runs[r].outline();
        std::string title = run_letter(r) + "  " + runs[r].label();
        if (const std::string name = run_name(run); !name.empty()) title += "  " + name;
        out << title << '\n';
        out << "   " << run.date_stamp << ", passes " << describe_passes(run) << '\n';
        // Machine and build come from the record, so a run without one has just its title, date
        // and passes.
        if (run.record == nullptr) continue;
        // A later run of the base's machine and build says so in a line.
        const RecordRun* base = runs.front().outline().record;
        // Compares the descriptions as they would be printed, so the short line appears exactly
        // when the full ones would repeat the base's words. The base itself, at r 0, is always
        // described in full.
        if (r > 0 && base != nullptr && describe_machine(base) == describe_machine(run.record) &&
            describe_build(base) == describe_build(run.record)) {
            out << "   machine and build: as " << run_letter(0) << "'s\n";
            continue;
        }
        print_wrapped("   machine: ", "            ", describe_machine(run.record), out);
        print_wrapped("   build:   ", "            ", describe_build(run.record), out);
    }
    if (!comparison.mismatches.empty()) out << '\n';
    for (const Mismatch& mismatch : comparison.mismatches) print_wrapped("", "  ", mismatch.text, out);

    const std::string a = run_letter(0);
    for (const CompareTable& table : comparison.tables) {
        // Written as c + 1 < size so that an empty list ends the loop at once; size - 1 would
        // wrap.
        for (std::size_t c = 0; c + 1 < runs.size(); ++c) {
            const std::string b = run_letter(c + 1);
            out << '\n' << align_left(mode_name(table.mode), 2 + label_width) << align_right(a + " Mpx/s", rate_width);
            out << align_right(b + " Mpx/s", rate_width) << "  " << align_right(b + " / " + a, 7) << "  verdict\n";
            std::size_t hidden = 0;
            for (const CompareRow& row : table.rows) {
                const Cell& cell = row.cells[c];
                const Judgement& j = cell.judgement;
                // With a least change of 0.05 a ratio of 1.03 is hidden and one of 0.94 shown. A
                // cell without a ratio is never hidden. Hiding affects the rows alone: the
                // summaries were worked out before and still include these cells.
                if (comparison.min_change > 0 && j.has_ratio && std::abs(j.ratio - 1) < comparison.min_change) {
                    ++hidden;
                    continue;
                }
                out << "  " << align_left(test_label(row.test), label_width)
                    << align_right(row.in_base ? format_rate(row.base_median) : std::string("-"), rate_width);
                // A median above 0 is shown even without a ratio, as when the base lacks the test
                // but this run has it.
                out << align_right(j.has_ratio || cell.median > 0 ? format_rate(cell.median) : std::string("-"),
                                   rate_width)
                    << "  " << format_cell(cell, colour);
                // The interval and the notes after the marks within 80 columns, else on lines of their own.
                constexpr std::size_t under = 4;
                // Counts the columns used so far: 42 for the label, the two rates and the blanks,
                // plus the cell without colour, whose codes would count as width.
                std::size_t column = 2 + label_width + 2 * rate_width + 2 + format_cell(cell, false).size();
                bool first = true;
                for (std::size_t n = 0; n < cell.notes.size(); ++n) {
                    const std::string note = cell.notes[n] + (n + 1 < cell.notes.size() ? "," : "");
                    // The first note is set off by two blanks, later ones by one, and the comma is
                    // part of the note's width. At column 72 a first note of 6 characters ends at
                    // exactly 80 and stays; one of 7 moves to a new line. A note is never split,
                    // so a very long one may still pass 80.
                    if (column + (first ? 2 : 1) + note.size() > 80) {
                        out << '\n' << std::string(under, ' ') << note;
                        column = under + note.size();
                    } else {
                        out << (first ? "  " : " ") << note;
                        column += (first ? 2 : 1) + note.size();
                    }
                    first = false;
                }
                out << '\n';
            }
            if (hidden > 0) {
                out << "  (" << hidden << (hidden == 1 ? " test" : " tests") << " within "
                    << percent(comparison.min_change) << " of " << a << " not shown)\n";
            }
            out << "  " << summary_line(table.summaries[c], c + 1, "at " + mode_name(table.mode), colour) << '\n';
        }
    }
    // Tables are made only for modes that the base has and the filter wants, so none at all means
    // the two do not meet.
    if (comparison.tables.empty() && !runs.empty()) {
        out << '\n' << a << " has none of the modes asked for, so nothing is compared.\n";
    }
    // Per later run: the cells whose verdict could not have seen a change of the threshold.
    bool warned = false;
    // With a threshold of 0.05 and cells that can detect 0.03, 0.08 and 0.12, judged is 3, blind
    // is 2 and the worst is 0.12. The warning names the cell of the worst one.
    for (std::size_t c = 0; c + 1 < runs.size(); ++c) {
        std::size_t judged = 0, blind = 0;
        double worst = 0;
        std::string where;
        for (const CompareTable& table : comparison.tables) {
            for (const CompareRow& row : table.rows) {
                const Judgement& j = row.cells[c].judgement;
                // A cell with no detectable change worked out is in neither count, so "of" in the
                // warning refers to the cells that have one.
                if (!j.detectable) continue;
                ++judged;
                if (*j.detectable <= comparison.threshold) continue;
                ++blind;
                if (*j.detectable > worst) {
                    worst = *j.detectable;
                    where = mode_name(table.mode) + " " + test_label(row.test);
                }
            }
        }
        if (blind == 0) continue;
        // The blank line goes before the first warning only; later runs' warnings follow directly.
        out << (warned ? "" : "\n");
        print_wrapped("", "  ",
                      "warning: " + run_letter(c + 1) + " / " + a + " could not see a change of " +
                          percent_text(comparison.threshold) + " in " + std::to_string(blind) + " of " +
                          std::to_string(judged) + " cells (at worst " + percent_text(worst) + ", " + where +
                          "); pixtimer-results plan " + runs[0].label() + " --precision " +
                          percent_text(comparison.threshold) + " gives the passes it needs",
                      out);
        warned = true;
    }
    if (!comparison.not_in_base.empty()) {
        out << "\nNot in " << a << ", so not compared:";
        for (const ModeKey mode : comparison.not_in_base) out << ' ' << mode_name(mode);
        out << '\n';
    }
    // Without tables there is no mode to sum over, and the line about missing modes has already
    // said so.
    if (!comparison.tables.empty()) {
        out << '\n';
        for (std::size_t c = 0; c < comparison.overall.size(); ++c) {
            std::string where = "over " + std::to_string(comparison.tables.size()) +
                                (comparison.tables.size() == 1 ? " mode" : " modes");
            out << "Summary: " << summary_line(comparison.overall[c], c + 1, where, colour) << '\n';
        }
    }
    // Taken from the constant that the legend describes, so the text follows when the level
    // changes: 0.95 would read "95%".
    char level[16];
    std::snprintf(level, sizeof level, "%.0f%%", verdict_level * 100);
    out << "\nUnder a ratio: its " << level << " interval in brackets; \"sees N%\": the smallest change\n"
        << "the verdict could have told from noise; the passes left out as interfered (their\n"
        << "thread had less than 0.9 of the wall time; all count when every one was).\n";
    // The least numbers of passes and of history runs are filled in from their constants. The rest
    // of the wording is fixed and has to be edited by hand when the rules of judging change.
    out << "\nRatios are of the medians of the passes; a mode's line and the summary give\n"
        << "their geometric mean, judged on each pass's mean over the tests. Verdicts by\n"
        << "  passes        when the passes reach it (" << min_passes << " or more on each side): the " << level << "\n"
        << "                interval of the ratio from the ratios of every pair of passes\n"
        << "                lies above 1 (faster), below 1 (slower) or holds 1\n"
        << "  history N     else: the ratio beyond the " << level << " prediction band of two\n"
        << "                runs from the spread of the medians of N earlier runs of " << a << "'s\n"
        << "                machine and settings, or within it\n"
        << "  cannot judge  too few passes on a side and fewer than " << min_history_runs << " such runs\n"
        << "  absent        the run lacks the mode or test\n"
        << "The pixel proof of each cell, in both runs: + verified, ! unverified (never\n"
        << "called faster, and left out of the means), ? not checked (no record, or one\n"
        << "from before the proof).\n";
}

}  // namespace results
