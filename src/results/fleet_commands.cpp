// fleet DIR... prints the machines' table; report (DIR|RUN)... -o FILE.html writes the page.
#include "fleet_commands.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "fleet.h"
#include "html_report.h"
#include "inputs.h"
#include "labels.h"
#include "output_file.h"

namespace results {

namespace {

// Adds the fleet and report subcommands to the command line and runs whichever was given.
// add_fleet_commands binds the options of both to one FleetCommands; after the parse,
// run_fleet_commands turns its strings into a FleetChoice, gathers the machines and builds the
// fleet, then prints the table or writes the page. What the inputs say goes through a copying
// stream, so it reaches err and the fleet's problems alike. Modes and tests are checked before the
// gathering starts, so a mistyped one fails early.
constexpr int exit_ok = 0;
constexpr int exit_failure = 1;

// Writes to err and keeps a copy, so that the inputs' own messages also reach the page's problems.
class CopyingBuffer : public std::streambuf {
public:
    explicit CopyingBuffer(std::ostream& err) : err_(err) {}
    const std::string& str() const { return copy_; }

protected:
    // No put area is set, so whole strings arrive here and single characters in overflow; both
    // must copy, or str() would lack part of a message.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        err_.write(text, count);
        copy_.append(text, static_cast<std::size_t>(count));
        return count;
    }
    int_type overflow(int_type c) override {
        // An eof argument carries no character to write; not_eof returns something other than eof,
        // which the stream takes as success.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        err_.put(traits_type::to_char_type(c));
        copy_ += traits_type::to_char_type(c);
        return c;
    }

private:
    std::ostream& err_;
    std::string copy_;
};

}  // namespace

void add_fleet_commands(CLI::App& app, FleetCommands& commands) {
    const std::string help_inputs =
        "Gathered folders: collected/, collected/<host>/ or collected/<host>/<stamp>/; RUNs (FILE or FILE:N)";
    commands.fleet = app.add_subcommand(
        "fleet", "Machines side by side: each gathered machine's latest run as a ratio to a reference machine's");
    commands.report = app.add_subcommand(
        "report", "One self-contained HTML page: the fleet table, a chart per mode, the machines and the marks");
    // Both subcommands fill the same fields, so the code that runs them need not ask which one was
    // parsed.
    for (CLI::App* command : {commands.fleet, commands.report}) {
        command->add_option("INPUT", commands.inputs, help_inputs)->required();
        command->add_option("--reference", commands.reference,
                            "The machine the others are ratios to, by name or number from 1 (default: the first)");
        command->add_option("--mode", commands.modes, "Only these modes, e.g. 640x480x16 (repeatable)");
        command->add_option("--test", commands.tests,
                            "Only these tests: putimage ... getput or the log's column titles (repeatable)");
    }
    commands.report->add_option("-o,--output", commands.output, "FILE.html")->required();
}

std::optional<int> run_fleet_commands(const FleetCommands& commands, std::ostream& out, std::ostream& err) {
    // An App tests true once it was parsed. The pointers are null until add_fleet_commands has
    // run, so that call and the parse must come first.
    if (!*commands.fleet && !*commands.report) return std::nullopt;
    // Declared in this order so that the buffer outlives its stream, and the stream outlives the
    // inputs that were given it.
    CopyingBuffer copy(err);
    std::ostream copying(&copy);
    Inputs inputs(copying);
    FleetChoice choice;
    choice.reference = commands.reference;
    for (const std::string& text : commands.modes) {
        const std::optional<ModeKey> mode = parse_mode_name(text);
        if (!mode) {
            err << "unknown mode \"" << printable_name(text) << "\": write it as WIDTHxHEIGHTxCOLOURS, one of "
                << standard_mode_names() << '\n';
            return exit_failure;
        }
        choice.modes.push_back(*mode);
    }
    for (const std::string& text : commands.tests) {
        // The fleet tables the benchmark's own tests, by their place in its list.
        const std::optional<std::string> name = find_test(text);
        // Only a name that find_test knows is ranked; the rank is the index that the fleet's rows
        // carry.
        const std::optional<std::size_t> test =
            name ? std::optional<std::size_t>(test_rank(*name)) : std::optional<std::size_t>();
        if (!test) {
            err << "unknown test \"" << printable_name(text) << "\": the tests are " << known_test_names() << '\n';
            return exit_failure;
        }
        choice.tests.push_back(*test);
    }
    // Given err itself, not the copying stream: it already records its own problems in the result,
    // and a copy would list them twice.
    Gathered gathered = gather_machines(inputs, commands.inputs, err);
    // Read only after the gathering, since str() holds what was said so far. Each line becomes one
    // problem, and the last newline adds no empty one.
    std::istringstream said(copy.str());
    for (std::string line; std::getline(said, line);) gathered.problems.push_back(line);
    // Worked out before gathered is moved from below. A machine without a run still lets the table
    // or page come out, but turns the exit code into a failure.
    const bool every_input_tabled = std::all_of(gathered.machines.begin(), gathered.machines.end(),
                                                [](const FleetMachine& m) { return m.run.has_value(); });
    const std::optional<Fleet> fleet = build_fleet(std::move(gathered), choice, err);
    if (!fleet) return exit_failure;
    if (*commands.fleet) {
        print_fleet(*fleet, out);
        return every_input_tabled ? exit_ok : exit_failure;
    }
    std::string problem;
    const std::optional<std::string> page = html_report(*fleet, problem);
    if (!page) {
        err << commands.output << ": " << problem << '\n';
        return exit_failure;
    }
    std::string write_problem;
    if (!write_file_whole(commands.output, *page, write_problem)) {
        err << commands.output << ": " << write_problem << '\n';
        return exit_failure;
    }
    return every_input_tabled ? exit_ok : exit_failure;
}

}  // namespace results
