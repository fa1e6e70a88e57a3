// The commands: CLI11 reads the command line, each command loads its inputs and prints or writes its output.
#include "program.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "chart.h"
#include "compare.h"
#include "export.h"
#include "fleet_commands.h"
#include "inputs.h"
#include "labels.h"
#include "output_file.h"
#include "plan.h"
#include "report.h"
#include "statistics.h"

#ifndef PIXTIMER_VERSION
#define PIXTIMER_VERSION "unknown"
#endif

namespace results {

namespace {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

// Every RUN, each told on err when it cannot be had; nothing unless all can.
std::optional<std::vector<RunRef>> runs_of(Inputs& inputs, const std::vector<std::string>& arguments) {
    std::vector<RunRef> runs;
    bool all = true;
    for (const std::string& argument : arguments) {
        const std::optional<RunRef> run = inputs.run(argument);
        if (run) runs.push_back(*run);
        all = all && run.has_value();
    }
    if (!all) return std::nullopt;
    return runs;
}

int write_output(const std::string& path, std::string_view bytes, std::ostream& err) {
    std::string problem;
    if (write_file_whole(path, bytes, problem)) return exit_ok;
    err << path << ": " << problem << '\n';
    return exit_failure;
}

std::string series_label(const RunRef& ref, std::size_t i) {
    return run_letter(i) + "  " + ref.label() + "  " + ref.run().date_stamp + "  passes " + describe_passes(ref.run());
}

int list_command(Inputs& inputs, const std::vector<std::string>& logs, std::ostream& out) {
    int code = exit_ok;
    bool first = true;
    for (const std::string& log : logs) {
        const ResultsFile* file = inputs.file(log);
        if (file == nullptr) {
            code = exit_failure;
            continue;
        }
        if (!first) out << '\n';
        first = false;
        print_list(*file, out);
    }
    return code;
}

int compare_command(Inputs& inputs, const std::vector<std::string>& arguments, const std::string& threshold_text,
                    std::ostream& out, std::ostream& err) {
    const std::optional<double> threshold = parse_precision(threshold_text);
    if (!threshold) {
        err << "threshold \"" << threshold_text << "\": write it as a percentage above 0 and below 100, e.g. 10%\n";
        return exit_usage;
    }
    const std::optional<std::vector<RunRef>> runs = runs_of(inputs, arguments);
    if (!runs) return exit_failure;
    std::vector<const ResultsFile*> files;
    for (const auto& file : inputs.files()) files.push_back(file.get());
    print_comparison(compare_runs(*runs, files, *threshold), out);
    return exit_ok;
}

int history_command(Inputs& inputs, const std::string& log, const std::string& mode_text, const std::string& test_text,
                    const std::string& output, std::ostream& out, std::ostream& err) {
    const std::optional<ModeKey> mode = parse_mode_name(mode_text);
    if (!mode) {
        err << "unknown mode \"" << mode_text << "\": write it as WIDTHxHEIGHTxCOLOURS, one of "
            << standard_mode_names() << '\n';
        return exit_failure;
    }
    const std::optional<std::size_t> test = parse_test_name(test_text);
    if (!test) {
        err << "unknown test \"" << test_text << "\": the tests are " << known_test_names() << '\n';
        return exit_failure;
    }
    const ResultsFile* file = inputs.file(log);
    if (file == nullptr) return exit_failure;
    const std::vector<HistoryPoint> points = history_of(*file, *mode, *test);
    if (points.empty()) {
        std::vector<RunRef> runs;
        for (std::size_t i = 0; i < file->log.runs.size(); ++i) runs.push_back({file, i});
        const std::vector<ModeKey> modes = modes_of(runs);
        err << log << ": no run has mode " << mode_name(*mode) << "; its runs have ";
        if (modes.empty()) err << "no modes";
        for (std::size_t i = 0; i < modes.size(); ++i) err << (i == 0 ? "" : ", ") << mode_name(modes[i]);
        err << '\n';
        return exit_failure;
    }
    if (output.empty()) {
        print_history(points, *mode, *test, out);
        return exit_ok;
    }
    LineChart chart;
    chart.title = file->path + "  " + mode_name(*mode) + "  " + std::string(test_names[*test].name);
    for (const HistoryPoint& point : points) {
        // "run 3", then the date without its weekday.
        const std::string& date = point.run.run().date_stamp;
        chart.x_labels.push_back("run " + std::to_string(point.run.index + 1) + "\n" + date.substr(date.find(' ') + 1));
        chart.passes.push_back(point.passes);
        chart.medians.push_back(point.median);
    }
    std::string problem;
    const std::optional<std::string> image = draw_line_chart(chart, *image_format_of(output), problem);
    if (!image) {
        err << output << ": " << problem << '\n';
        return exit_failure;
    }
    return write_output(output, *image, err);
}

int export_command(Inputs& inputs, const std::vector<std::string>& arguments, const std::string& format,
                   const std::string& output, std::ostream& out, std::ostream& err) {
    const std::optional<std::vector<RunRef>> runs = runs_of(inputs, arguments);
    if (!runs) return exit_failure;
    const std::string text = format == "json" ? export_json(*runs) : export_csv(*runs);
    if (output.empty()) {
        out << text;
        return exit_ok;
    }
    return write_output(output, text, err);
}

int chart_command(Inputs& inputs, const std::vector<std::string>& arguments, const std::string& output,
                  std::ostream& err) {
    const std::optional<std::vector<RunRef>> runs = runs_of(inputs, arguments);
    if (!runs) return exit_failure;
    BarChart chart;
    chart.title = "PIXTIMER: M pixels per second by test and mode";
    for (std::size_t i = 0; i < runs->size(); ++i) chart.series.push_back(series_label((*runs)[i], i));
    for (const ModeKey mode : modes_of(*runs)) {
        BarPanel& panel = chart.panels.emplace_back();
        panel.title = std::to_string(mode.width) + " x " + std::to_string(mode.height) + " x " +
                      std::to_string(mode.colours) + " colours";
        for (std::size_t test = 0; test < test_count; ++test) {
            for (const RunRef& run : *runs) {
                const std::vector<double> rates = pass_rates(run.run(), mode, test);
                if (rates.empty()) {
                    panel.bars[test].emplace_back();
                    continue;
                }
                const auto [low, high] = std::minmax_element(rates.begin(), rates.end());
                panel.bars[test].push_back(Bar{median(rates), *low, *high});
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

}  // namespace

int run_results_program(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Reads PIXTIMER results logs, with their run records where they exist, and lists, shows, compares,\n"
        "exports and charts the runs in them.",
        "pixtimer-results"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "pixtimer-results " PIXTIMER_VERSION);
    app.footer(
        "RUN is FILE (its last run) or FILE:N, N counting from 1, negative from the end (-1 the last).\n"
        "A log's record, when there is one, is the log's name with .jsonl added.\n"
        "Exit codes: 0 done, 1 a file that cannot be read or a run, mode or test not found, 2 bad usage.");

    const CLI::Validator image_file(
        [](std::string& path) {
            return image_format_of(path) ? std::string() : "a chart is written as FILE.svg or FILE.png: " + path;
        },
        "FILE.svg|FILE.png");

    std::vector<std::string> logs;
    CLI::App* list = app.add_subcommand("list", "The runs in each log: date, passes, modes, machine and build");
    list->add_option("LOG", logs, "Results logs")->required();

    std::string show_run;
    CLI::App* show = app.add_subcommand("show", "One run's rates, a row per mode and pass");
    show->add_option("RUN", show_run, "FILE or FILE:N")->required();

    std::vector<std::string> compare_runs_given;
    CLI::App* compare = app.add_subcommand(
        "compare", "Runs side by side: each later run as a ratio to the first, faster, slower or within noise");
    compare->add_option("RUN", compare_runs_given, "Two or more runs, the first the base")
        ->required()
        ->expected(2, CLI::detail::expected_max_vector_size);
    std::string compare_threshold = "10%";
    compare->add_option("--threshold", compare_threshold,
                        "Warn of cells whose verdict could not see a change this large (default 10%)");

    std::string history_log;
    std::string history_mode;
    std::string history_test;
    std::string history_output;
    CLI::App* history = app.add_subcommand("history", "One rate over every run of a log that has the mode");
    history->add_option("LOG", history_log, "A results log")->required();
    history->add_option("--mode", history_mode, "A mode, e.g. 640x480x16 or 1024x768x256")->required();
    history
        ->add_option("--test", history_test,
                     "putimage, ellipse, rectfill, setpixel, lineto or getput (or the log's column title)")
        ->required();
    history->add_option("-o,--output", history_output, "Draw a line chart into FILE.svg or FILE.png")
        ->check(image_file);

    std::vector<std::string> export_runs;
    std::string export_format;
    std::string export_output;
    CLI::App* exporting = app.add_subcommand("export", "One row per run, mode, pass and test, as CSV or JSON");
    exporting->add_option("RUN", export_runs, "Runs to export")->required();
    exporting->add_option("--format", export_format, "csv or json")
        ->required()
        ->transform(CLI::IsMember({"csv", "json"}, CLI::ignore_case));
    exporting->add_option("-o,--output", export_output, "Write to FILE instead of standard output");

    std::vector<std::string> chart_runs;
    std::string chart_output;
    CLI::App* chart = app.add_subcommand("chart", "Grouped bars of the runs' rates, a panel per mode");
    chart->add_option("RUN", chart_runs, "Runs to draw, one bar each")->required();
    chart->add_option("-o,--output", chart_output, "FILE.svg or FILE.png")->required()->check(image_file);

    std::string plan_run_given;
    std::string plan_precision = "2%";
    CLI::App* planning =
        app.add_subcommand("plan", "The passes a verdict needs to see a change of PRECISION, at the run's spread");
    planning->add_option("RUN", plan_run_given, "FILE or FILE:N, a run of two or more passes")->required();
    planning->add_option("--precision", plan_precision, "The change to see, a percentage (default 2%)");

    FleetCommands fleet_commands;
    add_fleet_commands(app, fleet_commands);

    // CLI11 would only say a command is required.
    const std::vector<CLI::App*> commands = {
        list, show, compare, history, exporting, chart, planning, fleet_commands.fleet, fleet_commands.report};
    const bool known = argc > 1 && std::any_of(commands.begin(), commands.end(),
                                               [&](const CLI::App* command) { return command->get_name() == argv[1]; });
    if (argc > 1 && argv[1][0] != '-' && !known) {
        err << "unknown command \"" << argv[1]
            << "\": the commands are list, show, compare, history, export, chart, plan, fleet, report\n"
            << "Run with --help for more information.\n";
        return exit_usage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e, out, err) == 0 ? exit_ok : exit_usage;
    }

    Inputs inputs(err);
    if (*list) return list_command(inputs, logs, out);
    if (*show) {
        const std::optional<RunRef> run = inputs.run(show_run);
        if (!run) return exit_failure;
        print_run(*run, out);
        return exit_ok;
    }
    if (*compare) return compare_command(inputs, compare_runs_given, compare_threshold, out, err);
    if (*history) return history_command(inputs, history_log, history_mode, history_test, history_output, out, err);
    if (*exporting) return export_command(inputs, export_runs, export_format, export_output, out, err);
    if (*chart) return chart_command(inputs, chart_runs, chart_output, err);
    if (*planning) return plan_command(inputs, plan_run_given, plan_precision, out, err);
    if (const std::optional<int> code = run_fleet_commands(fleet_commands, out, err)) return *code;
    return exit_usage;
}

}  // namespace results
