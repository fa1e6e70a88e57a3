// The commands: CLI11 reads the command line, each command loads its inputs and prints or writes its output.
#include "program.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "chart.h"
#include "compare.h"
#include "export.h"
#include "fleet_commands.h"
#include "input_file.h"
#include "inputs.h"
#include "labels.h"
#include "output_file.h"
#include "plan.h"
#include "report.h"
#include "statistics.h"

#ifndef PIXTIMER_VERSION
// The build may define this first. It has to be a quoted string literal, because the version flag
// joins it to the program's name by literal concatenation.
#define PIXTIMER_VERSION "unknown"
#endif

namespace results {

namespace {

// run_command maps the codes CLI11 returns onto exit_ok or exit_usage, so a caller sees 0, 1 or 2
// from the commands in this file.
constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

// Every RUN, each told on err when it cannot be had; nothing unless all can.
std::optional<std::vector<RunRef>> runs_of(Inputs& inputs, const std::vector<std::string>& arguments) {
    std::vector<RunRef> runs;
    bool all = true;
    for (const std::string& argument : arguments) {
        // A failed argument does not end the loop, so one call reports every bad RUN. The order of
        // the arguments is kept, and the callers rely on that: the first run is the base of
        // ratios.
        const std::optional<RunRef> run = inputs.run(argument);
        if (run) runs.push_back(*run);
        all = all && run.has_value();
    }
    if (!all) return std::nullopt;
    return runs;
}

// Shared end of the commands that write with -o: the problem filled in by write_file_whole is put
// after the path on err, and the result becomes the exit code.
int write_output(const std::string& path, std::string_view bytes, std::ostream& err) {
    std::string problem;
    if (write_file_whole(path, bytes, problem)) return exit_ok;
    err << path << ": " << problem << '\n';
    return exit_failure;
}

// Legend text for run i of a chart. The letter comes from the run's place among the arguments, so
// the caller must pass the same i that orders the bars in each group.
std::string series_label(const RunRef& ref, std::size_t i) {
    std::string label = run_letter(i) + "  " + ref.label() + "  " + ref.outline().date_stamp + "  passes " +
                        describe_passes(ref.outline());
    // The name and the two spaces before it are added together, so a run without a name leaves no
    // trailing gap.
    if (const std::string name = run_name(ref.outline()); !name.empty()) label += "  " + name;
    return label;
}

// Each text given, parted at commas too: "--mode 640x480x16,800x600x16".
std::vector<std::string> split_commas(const std::vector<std::string>& given) {
    std::vector<std::string> parts;
    for (const std::string& text : given) {
        std::size_t at = 0;
        // The bound includes size(), so an empty text or one ending in a comma takes one last turn
        // that adds nothing. For "a,,b" the turns start at 0, 2 and 3 and give "a" and "b": the
        // empty part between the commas is dropped.
        while (at <= text.size()) {
            const std::size_t comma = std::min(text.find(',', at), text.size());
            if (comma > at) parts.push_back(text.substr(at, comma - at));
            at = comma + 1;
        }
    }
    return parts;
}

// The --mode and --test filters of a command, read against the runs it was given: each named mode and test must
// be a known spelling and be held by one of the runs, else it is said on err.
struct Filters {
    // In both lists empty means no restriction. The entries keep the order in which they were
    // typed.
    std::vector<ModeKey> modes;
    std::vector<std::string> tests;
};
std::optional<Filters> read_filters(const std::vector<std::string>& mode_texts,
                                    const std::vector<std::string>& test_texts, const std::vector<RunRef>& runs,
                                    std::ostream& err) {
    Filters filters;
    // Collected over all the runs together, so a filter passes when a single run holds it. Callers
    // must still handle the other runs lacking that mode or test.
    const std::vector<ModeKey> modes_held = modes_of(runs);
    const std::vector<std::string> tests_held = tests_of(runs);
    // Joins the names with ", " for the messages below. The name argument turns an item into text,
    // which lets modes and tests share the lambda; no items gives "none".
    const auto list = [](const auto& items, auto name) {
        std::string text;
        for (const auto& item : items) text += (text.empty() ? "" : ", ") + name(item);
        return text.empty() ? std::string("none") : text;
    };
    // Unlike runs_of, this stops at the first bad filter. Spelling is checked before presence, so
    // a mistyped mode and a mode the runs lack get different messages.
    for (const std::string& text : split_commas(mode_texts)) {
        const std::optional<ModeKey> mode = parse_mode_name(text);
        if (!mode) {
            err << "unknown mode \"" << shown_text(text) << "\": write it as WIDTHxHEIGHTxCOLOURS, one of "
                << standard_mode_names() << '\n';
            return std::nullopt;
        }
        if (std::find(modes_held.begin(), modes_held.end(), *mode) == modes_held.end()) {
            err << "--mode " << mode_name(*mode) << " matches nothing: the runs have "
                << list(modes_held, [](ModeKey m) { return mode_name(m); }) << '\n';
            return std::nullopt;
        }
        filters.modes.push_back(*mode);
    }
    for (const std::string& text : split_commas(test_texts)) {
        const std::optional<std::string> test = find_test(text, tests_held);
        if (!test) {
            err << "unknown test \"" << shown_text(text) << "\": the tests are " << known_test_names() << '\n';
            return std::nullopt;
        }
        // find_test can recognise a test that these runs do not hold, hence this second check.
        if (std::find(tests_held.begin(), tests_held.end(), *test) == tests_held.end()) {
            err << "--test " << shown_text(text) << " matches nothing: the runs have "
                << list(tests_held, [](const std::string& t) { return t; }) << '\n';
            return std::nullopt;
        }
        // The name found is stored, not the text typed, because later code looks tests up by that
        // name while the option also accepts a column or a label.
        filters.tests.push_back(*test);
    }
    return filters;
}

// "5%", "5" or "0.05%": a share of 1 in [0, 10).
std::optional<double> parse_change(std::string text) {
    // At most one percent sign is taken off, so "5%" and "5" both end as 0.05, and "0.05%" as
    // 0.0005. A lone "%" leaves an empty text, which is refused below.
    if (!text.empty() && text.back() == '%') text.pop_back();
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must reach the end of the text, so "5x" is refused. from_chars also accepts "nan"
    // and "inf": the negated comparison catches the first, the upper bound the second.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(value >= 0) || value >= 1000) {
        return std::nullopt;
    }
    return value / 100;
}

// Carries on past a log that cannot be had, so the others are still listed, but the exit code
// stays at failure.
int list_command(Inputs& inputs, const std::vector<std::string>& logs, std::ostream& out) {
    int code = exit_ok;
    bool first = true;
    for (const std::string& log : logs) {
        const ResultsFile* file = inputs.file(log);
        if (file == nullptr) {
            code = exit_failure;
            continue;
        }
        // The blank line goes between printed logs. The flag is cleared after a log has loaded, so
        // a failed first log does not leave a blank line at the top.
        if (!first) out << '\n';
        first = false;
        print_list(*file, out);
    }
    return code;
}

int show_command(Inputs& inputs, const std::string& argument, const std::vector<std::string>& modes,
                 const std::vector<std::string>& tests, std::ostream& out, std::ostream& err) {
    const std::optional<RunRef> run = inputs.run(argument);
    // Nothing is printed here because Inputs was built with err and has already told the reason.
    if (!run) return exit_failure;
    const std::optional<Filters> filters = read_filters(modes, tests, {*run}, err);
    if (!filters) return exit_failure;
    print_run(*run, out, filters->modes, filters->tests);
    return exit_ok;
}

// "VideoLOG.txt:4 (Mon Dec 21 02:13:00 2026), which has no results: it stopped before its first mode (Stopped by
// SIGINT)"
std::string empty_run_text(const RunRef& ref) {
    const RunOutline& run = ref.outline();
    std::string text = shown_text(ref.label(), 200) + " (" + run.date_stamp + "), which has no results: ";
    // Points into the run's record rather than copying it. It is null both when the run has no
    // record and when its record has no end.
    const RunEnd* end = run.record != nullptr && run.record->end ? &*run.record->end : nullptr;
    if (end == nullptr) return text + "it ended before its first mode, or is still running";
    // A status of "complete" reads as "it ended"; another status is put into the sentence as it
    // stands, so it has to work as a verb, as "stopped" does.
    text += "it " + (end->status == "complete" ? std::string("ended") : shown_text(end->status, 20)) +
            " before its first mode";
    if (end->reason) text += " (" + shown_text(*end->reason, 60) + ")";
    return text;
}

// Options are checked before a file is loaded, so bad usage returns 2 whatever the state of the
// logs. Then the runs are chosen and loaded, the filters read against them, and the comparison
// made and printed.
int compare_command(Inputs& inputs, const std::vector<std::string>& arguments, const std::vector<std::string>& modes,
                    const std::vector<std::string>& tests, const std::string& min_change, const std::string& threshold,
                    std::ostream& out, std::ostream& err, bool colour) {
    CompareFilter filter;
    // Empty means the option was not given, and the filter then keeps its own default.
    if (!min_change.empty()) {
        const std::optional<double> change = parse_change(min_change);
        if (!change) {
            err << "--min-change " << shown_text(min_change) << ": give a percentage, e.g. 5%\n";
            return exit_usage;
        }
        filter.min_change = *change;
    }
    // The command line supplies "10%" when the option is absent, so this text is parsed in every
    // case. It uses parse_precision, which refuses 0, whereas a --min-change of 0% is allowed.
    if (const std::optional<double> blind = parse_precision(threshold)) {
        filter.threshold = *blind;
    } else {
        err << "--threshold " << shown_text(threshold) << ": give a percentage above 0 and below 100, e.g. 10%\n";
        return exit_usage;
    }
    // A copy, because a single FILE is replaced below by two run names. From there on both forms
    // of the command take the same path.
    std::vector<std::string> named = arguments;
    if (arguments.size() == 1) {
        // One file: its last two runs. FILE:N alone names one run, which is not a comparison.
        struct stat info {};
        // An existing file with exactly this name wins over reading its tail as a run number, so a
        // log whose own name ends in a colon and digits can still be compared.
        const bool whole_name = ::stat(arguments[0].c_str(), &info) == 0;
        // The parsed path differs from the argument when a run number was split off. A plain name
        // that does not exist passes this test and gets its message from inputs.file.
        if (!whole_name && parse_run_argument(arguments[0]).path != arguments[0]) {
            err << "compare takes two or more runs, or one FILE for its last two runs\n";
            return exit_usage;
        }
        const ResultsFile* file = inputs.file(arguments[0]);
        if (file == nullptr) return exit_failure;
        if (file->run_count() < 2) {
            err << shown_text(file->path, 200) << ": holds " << file->run_count()
                << (file->run_count() == 1 ? " run" : " runs") << "; compare needs two\n";
            return exit_failure;
        }
        // Its last two runs with results: a run that ended before its first mode (or is still at it) has nothing
        // to compare, and comparing it would show every cell absent.
        std::vector<std::size_t> chosen, skipped;
        // Walks from the newest run to the oldest and stops at two with results. With five runs
        // where indexes 4 and 2 are empty, chosen becomes 3, 1 and skipped becomes 4, 2.
        for (std::size_t i = file->run_count(); i-- > 0 && chosen.size() < 2;) {
            (file->outline(i).modes.empty() ? skipped : chosen).push_back(i);
        }
        if (chosen.size() < 2) {
            err << shown_text(file->path, 200) << ": holds " << file->run_count() << " runs, "
                << (chosen.empty() ? "none" : "only 1") << " with results; compare needs two\n";
            for (const std::size_t i : skipped) err << "  " << empty_run_text({file, i}) << '\n';
            return exit_failure;
        }
        // skipped was filled newest first, so going through it backwards reports the runs in the
        // order of the log.
        for (auto i = skipped.rbegin(); i != skipped.rend(); ++i) {
            err << "compare: skipped " << empty_run_text({file, *i}) << '\n';
        }
        // chosen[1] is the older run and goes first, which makes it the base. Indexes count from 0
        // and run arguments from 1, so chosen 3, 1 becomes FILE:2 and FILE:4.
        named = {file->path + ':' + std::to_string(chosen[1] + 1), file->path + ':' + std::to_string(chosen[0] + 1)};
    }
    const std::optional<std::vector<RunRef>> runs = runs_of(inputs, named);
    if (!runs) return exit_failure;
    // Runs named one by one are compared as named; one without results is said, as it leaves its cells absent.
    for (std::size_t i = 0; i < runs->size(); ++i) {
        if (!(*runs)[i].outline().modes.empty()) continue;
        // Every ratio is taken to the first run, so an empty base ends the command, while an empty
        // later run is a warning and the others are still compared.
        if (i == 0) {
            err << run_letter(0) << " is " << empty_run_text((*runs)[0]) << "; nothing to compare\n";
            return exit_failure;
        }
        err << "warning: " << run_letter(i) << " is " << empty_run_text((*runs)[i]) << '\n';
    }
    const std::optional<Filters> filters = read_filters(modes, tests, *runs, err);
    if (!filters) return exit_failure;
    filter.modes = filters->modes;
    filter.tests = filters->tests;
    // Borrowed pointers to every file that inputs has loaded. inputs keeps ownership and lives in
    // run_command, so they stay valid through the printing below.
    std::vector<const ResultsFile*> files;
    for (const auto& file : inputs.files()) files.push_back(file.get());
    const Comparison comparison = compare_runs(*runs, files, filter);
    // A mode held by a later run alone gets through read_filters, yet without the base there is
    // nothing to set it against. This is where that case ends.
    if (comparison.tables.empty()) {
        err << run_letter(0) << " (" << shown_text((*runs)[0].label(), 200)
            << ") has none of the modes asked for; nothing to compare\n";
        return exit_failure;
    }
    print_comparison(comparison, out, colour);
    return exit_ok;
}

// Gathers every run of every log, narrows them to one mode and one test, and prints the history or
// draws it when an output file is given.
int history_command(Inputs& inputs, const std::vector<std::string>& logs, const std::vector<std::string>& mode_text,
                    const std::vector<std::string>& test_text, bool every_run, const std::string& output,
                    std::ostream& out, std::ostream& err) {
    std::vector<RunRef> runs;
    for (const std::string& log : logs) {
        const ResultsFile* file = inputs.file(log);
        // One log that cannot be had ends the command, unlike in list, as the remaining points
        // would pass for the whole history.
        if (file == nullptr) return exit_failure;
        for (std::size_t i = 0; i < file->run_count(); ++i) runs.push_back({file, i});
    }
    const std::optional<Filters> filters = read_filters(mode_text, test_text, runs, err);
    if (!filters) return exit_failure;
    // Both options are required, but each may be repeated or hold commas, so "--test a,b" gives
    // two tests and is refused here as bad usage.
    if (filters->modes.size() != 1 || filters->tests.size() != 1) {
        err << "history draws one rate: give one --mode and one --test\n";
        return exit_usage;
    }
    const ModeKey mode = filters->modes[0];
    // A reference into filters, which must therefore outlive the drawing below.
    const std::string& test = filters->tests[0];
    const History history = history_of(runs, mode, test, every_run);
    // The mode and the test were each found in some run, but perhaps not in the same one, so the
    // history can still be empty.
    if (history.points.empty()) {
        err << "no run has mode " << mode_name(mode) << " and test " << test << '\n';
        return exit_failure;
    }
    if (output.empty()) {
        print_history(history, mode, test, out);
        return exit_ok;
    }
    LineChart chart;
    // With a single log its name goes into the title and the points say "run N". With several, the
    // title leaves the names out and each point carries its run's full label.
    chart.title = (logs.size() == 1 ? shown_text(logs[0], 200) + "  " : std::string()) + mode_name(mode) + "  " + test;
    // x_labels, passes, medians and times are parallel: each point adds one entry to every list,
    // so an index means the same run in all four.
    for (const HistoryPoint& point : history.points) {
        // "run 3", then the date without its weekday; a run of other settings marked.
        const std::string& date = point.run.outline().date_stamp;
        // For "Mon Dec 21 02:13:00 2026" the first space is at 3, so the text from 4 on is kept:
        // "Dec 21 02:13:00 2026". Without a space, npos + 1 wraps to 0 and the whole stamp stays.
        chart.x_labels.push_back((logs.size() == 1 ? "run " + std::to_string(point.run.index + 1) : point.run.label()) +
                                 (point.differs ? " *" : "") + "\n" + date.substr(date.find(' ') + 1));
        chart.passes.push_back(point.passes);
        chart.medians.push_back(point.median);
        chart.times.push_back(static_cast<double>(seconds_of_date_key(point.run.outline().date_key)));
    }
    std::string problem;
    // The format can be dereferenced because the option's image_file check has refused every name
    // without one, and an empty output has returned above.
    const std::optional<std::string> image = draw_line_chart(chart, *image_format_of(output), problem);
    if (!image) {
        err << output << ": " << problem << '\n';
        return exit_failure;
    }
    return write_output(output, *image, err);
}

int export_command(Inputs& inputs, const std::vector<std::string>& arguments, const std::string& format,
                   const std::vector<std::string>& modes, const std::vector<std::string>& tests, bool summary,
                   const std::string& output, std::ostream& out, std::ostream& err) {
    const std::optional<std::vector<RunRef>> runs = runs_of(inputs, arguments);
    if (!runs) return exit_failure;
    const std::optional<Filters> filters = read_filters(modes, tests, *runs, err);
    if (!filters) return exit_failure;
    // Filled by position, so the order here must follow the order of the members of ExportOptions.
    const ExportOptions options{filters->modes, filters->tests, summary};
    // The comparisons are with lower-case names and CSV is what remains. That suffices because the
    // option's transform admits three formats and rewrites the typed case.
    const std::string text = format == "json"       ? export_json(*runs, options)
                             : format == "markdown" ? export_markdown(*runs, options)
                                                    : export_csv(*runs, options);
    if (output.empty()) {
        out << text;
        return exit_ok;
    }
    return write_output(output, text, err);
}

// Builds one panel per mode, in it one group per test, and in that one place per run. The places
// match the order of chart.series, so a run without rates still has to take its place.
int chart_command(Inputs& inputs, const std::vector<std::string>& arguments, const std::vector<std::string>& modes,
                  const std::vector<std::string>& tests, bool relative, bool linear, const std::string& output,
                  std::ostream& err) {
    const std::optional<std::vector<RunRef>> runs = runs_of(inputs, arguments);
    if (!runs) return exit_failure;
    const std::optional<Filters> filters = read_filters(modes, tests, *runs, err);
    if (!filters) return exit_failure;
    BarChart chart;
    chart.linear = linear;
    chart.title = relative ? "PIXTIMER: each run's rate as a share of A's, by test and mode"
                           : "PIXTIMER: M pixels per second by test and mode";
    if (relative) {
        chart.axis = "ratio to A";
        chart.reference = 1;
    }
    for (std::size_t i = 0; i < runs->size(); ++i) chart.series.push_back(series_label((*runs)[i], i));
    // Tests appear in the order they were asked for. Modes keep the order of modes_of, as the loop
    // below uses the filter merely to leave modes out.
    std::vector<std::string> shown_tests = filters->tests.empty() ? tests_of(*runs) : filters->tests;
    for (const ModeKey mode : modes_of(*runs)) {
        if (!filters->modes.empty() &&
            std::find(filters->modes.begin(), filters->modes.end(), mode) == filters->modes.end()) {
            continue;
        }
        // A reference into the vector, which the next emplace_back may move. It is used within
        // this turn of the loop and must not be kept longer.
        BarPanel& panel = chart.panels.emplace_back();
        panel.title = std::to_string(mode.width) + " x " + std::to_string(mode.height) + " x " +
                      std::to_string(mode.colours) + " colours";
        for (const std::string& test : shown_tests) {
            panel.tests.push_back(test_label(test));
            auto& group = panel.bars.emplace_back();
            const std::vector<double> base = pass_rates(runs->front().run(), mode, test);
            // Relative bars are divided by the first run's median. If that is 200 and a run has
            // passes of 210, 220 and 230, its bar is 1.1 with a range from 1.05 to 1.15.
            const double scale = relative ? median(base) : 1;
            for (const RunRef& run : *runs) {
                const std::vector<double> rates = pass_rates(run.run(), mode, test);
                // No bar is drawn without rates, or in relative mode without a usable base. The
                // negated comparison turns away a NaN scale as well as zero, so the divisions
                // below have a positive divisor.
                if (rates.empty() || !(scale > 0) || (relative && base.empty())) {
                    // An empty entry holds the run's place, so the bars after it stay under their
                    // own series.
                    group.emplace_back();
                    continue;
                }
                // Both iterators are dereferenced below, which needs at least one rate; the check
                // above has seen to that.
                const auto [low, high] = std::minmax_element(rates.begin(), rates.end());
                group.push_back(
                    Bar{median(rates) / scale, *low / scale, *high / scale, cell_mark(run.run(), mode, test)});
            }
        }
    }
    std::string problem;
    const std::optional<std::string> image = draw_bar_chart(chart, *image_format_of(output), problem);
    if (!image) {
        err << output << ": " << problem << '\n';
        return exit_failure;
    }
    return write_output(output, *image, err);
}

int plan_command(Inputs& inputs, const std::string& argument, const std::string& precision_text, std::ostream& out,
                 std::ostream& err) {
    // Parsed before the run is loaded, so a bad percentage is reported as bad usage even when the
    // log cannot be read.
    const std::optional<double> precision = parse_precision(precision_text);
    if (!precision) {
        err << "precision \"" << precision_text << "\": write it as a percentage above 0 and below 100, e.g. 2%\n";
        return exit_usage;
    }
    const std::optional<RunRef> run = inputs.run(argument);
    if (!run) return exit_failure;
    print_plan(*run, plan_run(run->run(), *precision), out);
    return exit_ok;
}

// Declares the commands, parses the line and hands over to one command. data is set to true when
// export was chosen, which tells the caller to pass the output on byte for byte.
int run_command(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool colour, bool& data) {
    CLI::App app{
        "Reads PIXTIMER results logs, with their run records where they exist, and lists, shows, compares,\n"
        "exports and charts the runs in them.",
        "pixtimer-results"};
    // Exactly one command per call, so the order of the tests after parsing does not matter.
    app.require_subcommand(1);
    app.set_version_flag("--version", "pixtimer-results " PIXTIMER_VERSION);
    app.footer(
        "RUN is FILE (its last run) or FILE:N, N counting from 1, negative from the end (-1 the last).\n"
        "A log's record, when there is one, is the log's name with .jsonl added.\n"
        "Exit codes: 0 done, 1 a file that cannot be read or a run, mode or test not found, 2 bad usage.");

    const CLI::Validator image_file(
        [](std::string& path) {
            // A CLI11 validator returns an empty string to accept and the message to refuse. The
            // chart and history commands depend on this check when they dereference the format.
            return image_format_of(path) ? std::string() : "a chart is written as FILE.svg or FILE.png: " + path;
        },
        "FILE.svg|FILE.png");

    const std::string mode_help = "Keep to these modes (640x480x16, ...; repeat or part by commas)";
    const std::string test_help = "Keep to these tests, by name, log column or label (lineto, DrawLine, \"Draw Line\")";

    // CLI11 keeps references to the variables bound to options and fills them during parse, so
    // this one and those below must stay in scope until the command has run.
    std::vector<std::string> logs;
    CLI::App* list = app.add_subcommand("list", "The runs in each log: date, names, passes, modes, machine and build");
    list->add_option("LOG", logs, "Results logs")->required();

    std::string show_run;
    std::vector<std::string> show_modes;
    std::vector<std::string> show_tests;
    CLI::App* show = app.add_subcommand("show", "One run's rates, a row per mode and pass");
    show->add_option("RUN", show_run, "FILE or FILE:N")->required();
    show->add_option("--mode", show_modes, mode_help);
    show->add_option("--test", show_tests, test_help);

    std::vector<std::string> compare_runs_given;
    std::vector<std::string> compare_modes;
    std::vector<std::string> compare_tests;
    std::string min_change;
    CLI::App* compare = app.add_subcommand(
        "compare", "Runs side by side: each later run's rates and ratios to the first, faster, slower or within noise");
    compare
        ->add_option("RUN", compare_runs_given,
                     "Two or more runs, the first the base; or one FILE, its last two with results")
        ->required();
    compare->add_option("--mode", compare_modes, mode_help);
    compare->add_option("--test", compare_tests, test_help);
    compare->add_option("--min-change", min_change, "Hide tests whose ratio is within this share of 1, e.g. 5%");
    // The default lives in the variable, so it goes through the same parser as a typed value. The
    // help text repeats it and must be changed with it.
    std::string compare_threshold = "10%";
    compare->add_option("--threshold", compare_threshold,
                        "Warn of cells whose verdict could not see a change this large (default 10%)");

    std::vector<std::string> history_logs;
    std::vector<std::string> history_mode;
    std::vector<std::string> history_test;
    std::string history_output;
    bool history_all = false;
    CLI::App* history = app.add_subcommand(
        "history", "One rate over the runs of the logs: of the latest run's machine and settings unless --all");
    history->add_option("LOG", history_logs, "Results logs")->required();
    history->add_option("--mode", history_mode, "A mode, e.g. 640x480x16 or 1024x768x256")->required();
    history->add_option("--test", history_test, "A test, by name, log column or label")->required();
    history->add_flag("--all", history_all, "Every run with the mode, those of other machines or settings marked *");
    history->add_option("-o,--output", history_output, "Draw a line chart over dates into FILE.svg or FILE.png")
        ->check(image_file);

    std::vector<std::string> export_runs;
    std::vector<std::string> export_modes;
    std::vector<std::string> export_tests;
    std::string export_format;
    std::string export_output;
    bool export_summary = false;
    CLI::App* exporting =
        app.add_subcommand("export", "One row per run, mode, pass and test, as CSV, JSON or a markdown table");
    exporting->add_option("RUN", export_runs, "Runs to export")->required();
    // transform replaces the typed text with the listed spelling, so "JSON" arrives as "json". A
    // plain check would accept it but leave the capitals, and export_command would then fall
    // through to CSV.
    exporting->add_option("--format", export_format, "csv, json or markdown")
        ->required()
        ->transform(CLI::IsMember({"csv", "json", "markdown"}, CLI::ignore_case));
    exporting->add_option("--mode", export_modes, mode_help);
    exporting->add_option("--test", export_tests, test_help);
    exporting->add_flag("--summary", export_summary, "After each mode's passes, a row of their median per test");
    exporting->add_option("-o,--output", export_output, "Write to FILE instead of standard output");

    std::vector<std::string> chart_runs;
    std::vector<std::string> chart_modes;
    std::vector<std::string> chart_tests;
    std::string chart_output;
    bool chart_relative = false;
    bool chart_linear = false;
    CLI::App* chart = app.add_subcommand("chart", "Grouped bars of the runs' rates, a panel per mode");
    chart->add_option("RUN", chart_runs, "Runs to draw, one bar each")->required();
    chart->add_option("-o,--output", chart_output, "FILE.svg or FILE.png")->required()->check(image_file);
    chart->add_option("--mode", chart_modes, mode_help);
    chart->add_option("--test", chart_tests, test_help);
    chart->add_flag("--relative", chart_relative, "Each run's rates as a share of the first run's");
    chart->add_flag("--linear", chart_linear, "A linear scale from 0 in place of the log scale");

    std::string plan_run_given;
    std::string plan_precision = "2%";
    CLI::App* planning =
        app.add_subcommand("plan", "The passes a verdict needs to see a change of PRECISION, at the run's spread");
    planning->add_option("RUN", plan_run_given, "FILE or FILE:N, a run of two or more passes")->required();
    planning->add_option("--precision", plan_precision, "The change to see, a percentage (default 2%)");

    FleetCommands fleet_commands;
    // Must come before the list below, which reads the two command pointers that this call fills
    // in.
    add_fleet_commands(app, fleet_commands);

    // CLI11 would only say a command is required.
    const std::vector<CLI::App*> commands = {
        list, show, compare, history, exporting, chart, planning, fleet_commands.fleet, fleet_commands.report};
    const bool known = argc > 1 && std::any_of(commands.begin(), commands.end(),
                                               [&](const CLI::App* command) { return command->get_name() == argv[1]; });
    // Looks at the first argument alone. One that starts with a dash, such as --help, is left to
    // CLI11, and so is an empty command line.
    if (argc > 1 && argv[1][0] != '-' && !known) {
        err << "unknown command \"" << argv[1]
            << "\": the commands are list, show, compare, history, export, chart, plan, fleet, report\n"
            << "Run with --help for more information.\n";
        return exit_usage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help and --version too. exit prints the text to out and returns 0 for
        // those, and its various error codes all become exit_usage.
        return app.exit(e, out, err) == 0 ? exit_ok : exit_usage;
    }

    // Created after parsing, so bad usage ends before a log is opened. It owns the loaded files
    // that the commands' run references point into, and so must outlive the command.
    Inputs inputs(err);
    if (*list) return list_command(inputs, logs, out);
    if (*show) return show_command(inputs, show_run, show_modes, show_tests, out, err);
    if (*compare) {
        return compare_command(inputs, compare_runs_given, compare_modes, compare_tests, min_change, compare_threshold,
                               out, err, colour);
    }
    if (*history) {
        return history_command(inputs, history_logs, history_mode, history_test, history_all, history_output, out, err);
    }
    // Set before the export runs, as the branch below returns straight away.
    data = exporting->parsed();
    if (*exporting) {
        return export_command(inputs, export_runs, export_format, export_modes, export_tests, export_summary,
                              export_output, out, err);
    }
    if (*chart) {
        return chart_command(inputs, chart_runs, chart_modes, chart_tests, chart_relative, chart_linear, chart_output,
                             err);
    }
    if (*planning) return plan_command(inputs, plan_run_given, plan_precision, out, err);
    // Gives no value when neither of the fleet commands was chosen.
    if (const std::optional<int> code = run_fleet_commands(fleet_commands, out, err)) return *code;
    return exit_usage;
}

// Text from the files (a CPU name, a log's name, a header line) as a terminal may show it: control bytes other than
// the line end as visible \xNN escapes, so that no file can set the terminal's title or clear its screen. The
// colours of the verdicts (ESC [ digits m) are the program's own and stay; an export is data and keeps its bytes.
std::string visible_text(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // char may be signed. Without the cast, bytes from 0x80 up would compare as negative and
        // be escaped, which would break up UTF-8 text.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
            // A sequence that ends in another letter, or is cut off, is not copied. Control falls
            // through and its ESC is escaped, so ESC [ 2 J comes out as \x1b[2J.
            if (end < text.size() && text[end] == 'm') {
                shown.append(text, i, end + 1 - i);
                // Leaves i on the final m, and the loop's own increment steps past it.
                i = end;
                continue;
            }
        }
        // The line end is the one control byte that passes as it is. A tab becomes \x09 and a
        // carriage return \x0d.
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f) {
            // Room for the backslash, the x, two hex digits and the closing null.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

}  // namespace

// Runs the command into a buffer, then writes that to out in one go. Messages go straight to err,
// so they come out ahead of the command's output.
int run_results_program(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool colour) {
    // Clears what an earlier call in the same process left behind, so that the out of memory
    // messages below name an input of this call.
    forget_inputs();
    // The output is gathered and written at the end, so that a failed write is known with its error.
    std::ostringstream text;
    int code = exit_failure;
    bool data = false;
    try {
        code = run_command(argc, argv, text, err, colour, data);
    } catch (const std::bad_alloc&) {
        // Drops the partial output, so nothing reaches out when memory runs out. Other exceptions
        // are not caught here and go on to the caller.
        text.str({});
        // The input being read is the likeliest cause and is asked for first, then the last one
        // read. Unwinding has already destroyed run_command's Inputs, so both names must be stored
        // outside it.
        if (const char* input = input_being_read())
            err << visible_text(input) << ": out of memory while reading it\n";
        else if (const char* last = last_input())
            err << "pixtimer-results: out of memory after reading " << visible_text(last) << '\n';
        else
            err << "pixtimer-results: out of memory\n";
        return exit_failure;
    }
    // Cleared so that an error left by an earlier call is not reported as the cause of a failed
    // write.
    errno = 0;
    out << (data ? text.str() : visible_text(text.str()));
    // A buffered stream may not meet a full disk or a closed pipe until it is flushed, so the test
    // of the stream has to follow this.
    out.flush();
    if (!out) {
        // Streams need not set errno when they fail, so EIO stands in when it is still 0.
        const int error = errno != 0 ? errno : EIO;
        err << "pixtimer-results: cannot write to standard output: " << std::strerror(error) << '\n';
        // A code that already tells of a failure or bad usage is kept, as it says more about the
        // command.
        if (code == exit_ok) code = exit_failure;
    }
    return code;
}

}  // namespace results
