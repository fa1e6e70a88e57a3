// Gathered folders read into machines, the machines judged against a reference, the table printed.
#include "fleet.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>

#include "labels.h"
#include "pass_evidence.h"
#include "timed/timing_names.h"
#include "verdict_text.h"

namespace results {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view log_name = "VideoLOG.txt";
// Names that gathering() passes over in silence; anything else in a gathering's folder is reported
// as skipped. A new kind of gathered file has to be added here, or each machine that has one gets
// a problem line.
constexpr std::array<std::string_view, 6> gathering_files = {"VideoLOG.txt", "VideoLOG.txt.jsonl", "facts.json",
                                                             "failure.txt",  "stdout.txt",         "stderr.txt"};
// In bytes, applied before the white space is trimmed, so that a long failure.txt cannot flood the
// table.
constexpr std::size_t failure_shown = 300;

// The overload with an error code returns false instead of throwing, so a path that is missing or
// cannot be examined simply counts as no file. is_folder below works the same way.
bool is_regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// A folder that fleet/ wrote: one of the files it always leaves.
bool is_gathering(const fs::path& dir) {
    return is_regular(dir / "VideoLOG.txt") || is_regular(dir / "facts.json") || is_regular(dir / "failure.txt");
}

// "20261221T083429Z", "20261221T083429Z-12_0": a gathering's stamp, the host's folder above it.
bool looks_like_stamp(const std::string& name) {
    // Only the eight leading digits and the T after them are tested, and the length check keeps
    // name[8] within the string. The rest of the stamp may take any form.
    if (name.size() < 9 || name[8] != 'T') return false;
    return std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}

// The folder's entries by name, folders and others apart; nothing when it cannot be listed.
struct Listing {
    std::vector<fs::path> folders;
    std::vector<fs::path> others;
};
// Sets problem only when it returns nothing; an empty folder is a success with two empty lists.
std::optional<Listing> list_folder(const fs::path& dir, std::string& problem) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        problem = ec.message();
        return std::nullopt;
    }
    Listing listing;
    for (const fs::directory_entry& entry : it) {
        (is_folder(entry.path()) ? listing.folders : listing.others).push_back(entry.path());
    }
    // Directory order is unspecified. host() relies on this sort: stamps with the year first sort
    // by time, so the last gathering is the latest.
    std::sort(listing.folders.begin(), listing.folders.end());
    std::sort(listing.others.begin(), listing.others.end());
    return listing;
}

// A missing key and a value of another type both give nothing, so one odd fact does not spoil the
// others.
std::optional<std::string> json_text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The string "8" gives 8. "8 cores" gives nothing, as the parse stops at the space, and so does
// 8.0, which is not an integer to the library. The empty string needs its own test, because there
// the end pointer also stands on the closing null.
std::optional<std::int64_t> json_integer(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if (found->is_number_integer()) return found->get<std::int64_t>();
    // An older Ansible writes numbers of its facts as strings.
    if (found->is_string()) {
        const std::string text = found->get<std::string>();
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (!text.empty() && end != nullptr && *end == '\0') return value;
    }
    return std::nullopt;
}

// Text of white space alone gives an empty string, which gathering() then treats as no failure
// text, so a more telling reason can take its place.
std::string trimmed(std::string text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The machines of the arguments, each problem said once.
class Gatherer {
public:
    // Both references are kept for the Gatherer's life. The runs put into the machines point to
    // files obtained from inputs, not to copies of them.
    Gatherer(Inputs& inputs, std::ostream& err) : inputs_(inputs), err_(err) {}

    // Whatever is not a folder is taken as the name of a run.
    void argument(const std::string& text) {
        if (!is_folder(text)) {
            run_argument(text);
            return;
        }
        fs::path dir = fs::path(text).lexically_normal();
        // "collected/alpha/" has no last name after its slash, so the slash is dropped here;
        // name_of needs "alpha" as the folder's filename.
        if (!dir.has_filename() && dir.has_parent_path()) dir = dir.parent_path();
        folder(dir, true);
    }

    // Call once, after the last argument, since it moves the result out. The first of three
    // machines called alpha keeps its name, the others become "alpha #2" and "alpha #3".
    Gathered take() {
        // Names that two machines share get a number, so that every column can be told apart.
        std::map<std::string, int> seen;
        for (FleetMachine& machine : gathered_.machines) {
            const int count = ++seen[machine.name];
            if (count > 1) machine.name += " #" + std::to_string(count);
        }
        return std::move(gathered_);
    }

private:
    // Control characters are escaped for the screen, while the list keeps the text as it was.
    void problem(const std::string& text) {
        err_ << printable_name(text) << '\n';
        gathered_.problems.push_back(text);
    }

    // Tries three layouts in turn: dir is itself a gathering, dir is a host's folder that holds
    // gatherings, or dir holds hosts' folders. given is true for an argument and false for the
    // call from within, which keeps the search from going deeper than hosts' folders below the
    // argument.
    void folder(const fs::path& dir, bool given) {
        if (is_gathering(dir)) {
            gathered_.machines.push_back(gathering(dir));
            if (!gathered_.machines.back().run) no_run(gathered_.machines.back());
            return;
        }
        std::string listing_problem;
        const std::optional<Listing> listing = list_folder(dir, listing_problem);
        if (!listing) {
            problem(dir.string() + ": " + listing_problem);
            return;
        }
        std::vector<fs::path> gatherings;
        for (const fs::path& sub : listing->folders) {
            if (is_gathering(sub)) gatherings.push_back(sub);
        }
        if (!gatherings.empty()) {
            host(*listing, gatherings);
            return;
        }
        // A folder of hosts' folders, such as collected/ itself.
        const std::size_t before = gathered_.machines.size();
        if (given) {
            for (const fs::path& sub : listing->folders) {
                std::string sub_problem;
                // A subfolder that cannot be listed is treated like one without gatherings:
                // reported as skipped, and the others are still read.
                const std::optional<Listing> inner = list_folder(sub, sub_problem);
                const bool hosts_gatherings =
                    inner && std::any_of(inner->folders.begin(), inner->folders.end(), is_gathering);
                if (hosts_gatherings) {
                    folder(sub, false);
                } else {
                    problem(sub.string() + ": skipped: not a host's folder of gatherings");
                }
            }
        }
        // When nothing was found this one line is enough; the loose files below are reported only
        // beside machines that were found.
        if (gathered_.machines.size() == before) {
            problem(dir.string() + ": no gathering in it (a folder with VideoLOG.txt, facts.json or failure.txt)");
            return;
        }
        for (const fs::path& other : listing->others) problem(other.string() + ": skipped: not a host's folder");
    }

    // A host's gatherings: the latest that has a run is the machine, or else the latest.
    void host(const Listing& listing, const std::vector<fs::path>& gatherings) {
        for (const fs::path& other : listing.others) problem(other.string() + ": skipped: not a gathering");
        for (const fs::path& sub : listing.folders) {
            if (!is_gathering(sub)) problem(sub.string() + ": skipped: not a gathering");
        }
        std::optional<FleetMachine> latest;
        // Goes from the latest back and stops at the first with a run, so older gatherings are not
        // read and their problems not reported. If of three the latest has no run and the middle
        // one does, the middle one is tabled, and a problem line says why the latest was passed
        // over.
        for (auto it = gatherings.rbegin(); it != gatherings.rend(); ++it) {
            FleetMachine machine = gathering(*it);
            if (machine.run) {
                if (latest) {
                    problem(latest->source + ": no runs (" + latest->failure + "); " + machine.source +
                            ", gathered before, is tabled");
                }
                gathered_.machines.push_back(std::move(machine));
                return;
            }
            if (!latest) latest = std::move(machine);
        }
        // Every gathering lacked a run, so the first turn of the loop has set latest. The machine
        // is kept without a run, so that it is still listed with its reason.
        gathered_.machines.push_back(std::move(*latest));
        no_run(gathered_.machines.back());
    }

    void no_run(const FleetMachine& machine) { problem(machine.source + ": no runs: " + machine.failure); }

    // Always returns a machine; when it has no run, failure says why. The facts are read before
    // the log and the name, which both use them. The text of failure.txt is also read before the
    // log, as the log's own reasons are filled in only where failure is still empty.
    FleetMachine gathering(const fs::path& dir) {
        FleetMachine machine;
        machine.source = dir.string();
        std::string listing_problem;
        if (const std::optional<Listing> listing = list_folder(dir, listing_problem)) {
            for (const fs::path& sub : listing->folders) problem(sub.string() + ": skipped: not a file of a gathering");
            for (const fs::path& other : listing->others) {
                const std::string name = other.filename().string();
                if (std::find(gathering_files.begin(), gathering_files.end(), name) == gathering_files.end()) {
                    problem(other.string() + ": skipped: not a file of a gathering");
                }
            }
        }
        std::string read_problem;
        if (is_regular(dir / "facts.json")) {
            const std::string path = (dir / "facts.json").string();
            std::optional<std::string> text = read_whole_file(path, read_problem);
            // One problem string serves both steps: whichever of reading and parsing fails leaves
            // its reason there for the message below.
            std::optional<HostFacts> facts;
            if (text) facts = parse_host_facts(*text, read_problem);
            if (facts) {
                machine.facts = std::move(*facts);
            } else {
                problem(path + ": " + read_problem + "; the machine is named and described without it");
            }
        }
        if (is_regular(dir / "failure.txt")) {
            if (std::optional<std::string> text = read_whole_file((dir / "failure.txt").string(), read_problem)) {
                // The cut counts bytes and can split a UTF-8 character; printable_name puts that
                // right when the text is printed. A machine can have this text and a run as well,
                // and print_fleet then shows the run alone.
                machine.failure = trimmed(text->substr(0, failure_shown));
            }
        }
        const fs::path log = dir / log_name;
        if (is_regular(log)) {
            if (const ResultsFile* file = inputs_.file(log.string())) {
                if (file->run_count() == 0) {
                    if (machine.failure.empty()) machine.failure = log.string() + " holds no runs";
                } else {
                    // The last run of the log is the one tabled: with three runs, index 2.
                    machine.run = RunRef{file, file->run_count() - 1};
                    // Only a remark; the run is still used.
                    if (file->record_path.empty()) {
                        problem(log.string() + ": no run record beside it: the rates are the log's three decimals" +
                                (machine.facts.cpu ? ", the machine is known from facts.json" : ""));
                    }
                }
            } else if (machine.failure.empty()) {
                machine.failure = log.string() + " cannot be read";
            }
        } else if (machine.failure.empty()) {
            machine.failure = "no results log (VideoLOG.txt)";
        }
        machine.name = name_of(dir, machine.facts);
        return machine;
    }

    // Its label, else the folder it was gathered into (the inventory's name), else its host name.
    static std::string name_of(const fs::path& dir, const HostFacts& facts) {
        // An empty label counts as none, and so does an empty host name below.
        if (facts.label && !facts.label->empty()) return *facts.label;
        std::string folder = dir.filename().string();
        // For collected/alpha/ and a stamp below it the filename is the stamp, which names no
        // machine, so the parent's name alpha is taken. A gathering whose files lie directly in
        // collected/alpha keeps that folder's own name.
        if (looks_like_stamp(folder)) folder = dir.parent_path().filename().string();
        // Paths such as "." say nothing about the machine; then the host name serves, and at the
        // very last the path.
        if (!folder.empty() && folder != "." && folder != "..") return folder;
        if (facts.hostname && !facts.hostname->empty()) return *facts.hostname;
        return dir.string();
    }

    void run_argument(const std::string& text) {
        const std::optional<RunRef> run = inputs_.run(text);
        if (!run) {
            gathered_.problems.push_back(text + ": no run to table");
            return;
        }
        FleetMachine machine;
        // A run named directly has no folder of facts, so its facts and failure stay empty and its
        // label is both source and name.
        machine.source = run->label();
        machine.name = machine.source;
        machine.run = run;
        gathered_.machines.push_back(std::move(machine));
    }

    Inputs& inputs_;
    std::ostream& err_;
    Gathered gathered_;
};

// The text stays at the left and spaces are added after it; text already as wide as the column is
// returned whole. Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so an
// é of two bytes takes one place.
std::string pad_left(std::string text, std::size_t width) {
    std::size_t shown = 0;
    for (const char c : text) shown += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

// For columns other than the reference. No passes come first, as without them there is nothing to
// judge; then a judgement without a ratio, which happens for instance when the reference lacks the
// mode.
std::string ratio_cell(const FleetCell& cell) {
    if (cell.passes.empty()) return "absent";
    const Judgement& j = cell.judgement;
    if (!j.has_ratio) return "cannot judge";
    char text[96];
    // Brackets are shown only for a verdict reached from the passes. A ratio of 0.895 with the
    // interval 0.74 to 1.07 ends in [0.740 1.070]; the verdict is padded to 12 so that brackets
    // line up.
    if (j.method == Method::passes && j.interval) {
        std::snprintf(text, sizeof text, "%7.3f  %-12s [%.3f %.3f]", j.ratio, verdict_name(j).c_str(), j.interval->low,
                      j.interval->high);
    } else {
        std::snprintf(text, sizeof text, "%7.3f  %s", j.ratio, verdict_name(j).c_str());
    }
    return text;
}

// The machine must have a run. An empty result means there is no record to ask, and print_fleet
// then prints nothing for it.
std::string end_of(const FleetMachine& machine) {
    const RecordRun* record = machine.run->run().record;
    if (record == nullptr) return "";
    if (!record->end) return "no end in the record (killed?)";
    std::string text = record->end->status;
    if (record->end->reason) text += ": " + *record->end->reason;
    return text;
}

}  // namespace

std::optional<HostFacts> parse_host_facts(std::string_view text, std::string& problem) {
    // With the last argument false a syntax error gives a discarded value instead of an exception.
    // That is no object either, so the one test below catches both cases and the message tells
    // them apart.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        problem = json.is_discarded() ? "not JSON" : "not a JSON object";
        return std::nullopt;
    }
    // Every fact is optional: a file with some keys missing or of the wrong type is still
    // accepted, and keys not named here are ignored.
    HostFacts facts;
    facts.label = json_text(json, "label");
    facts.inventory_name = json_text(json, "inventory_name");
    facts.hostname = json_text(json, "hostname");
    facts.cpu = json_text(json, "cpu");
    facts.cores = json_integer(json, "cores");
    facts.memory_mb = json_integer(json, "memory_mb");
    facts.kernel = json_text(json, "kernel");
    facts.os = json_text(json, "os");
    facts.virtualisation = json_text(json, "virtualisation");
    facts.load_before = json_text(json, "load_before");
    facts.gathered = json_text(json, "gathered");
    facts.exit_code = json_integer(json, "exit_code");
    return facts;
}

Gathered gather_machines(Inputs& inputs, const std::vector<std::string>& arguments, std::ostream& err) {
    Gatherer gatherer(inputs, err);
    // Machines are added in the order of the arguments, which decides the default reference and
    // the order of the columns.
    for (const std::string& argument : arguments) gatherer.argument(argument);
    return gatherer.take();
}

// Takes the machines over by value and returns nothing, with a line on err, when there is no run
// to table, the reference does not fit or a chosen mode is in no run. A machine without a run
// stays in the list but gets no column.
std::optional<Fleet> build_fleet(Gathered gathered, const FleetChoice& choice, std::ostream& err) {
    Fleet fleet;
    fleet.machines = std::move(gathered.machines);
    fleet.problems = std::move(gathered.problems);
    for (std::size_t m = 0; m < fleet.machines.size(); ++m) {
        // Columns are indices into machines, as is reference, so the machines must not be
        // reordered or removed after this.
        if (fleet.machines[m].run) fleet.columns.push_back(m);
    }
    if (fleet.columns.empty()) {
        err << "no machine has a run to table\n";
        return std::nullopt;
    }
    fleet.reference = fleet.columns.front();
    if (!choice.reference.empty()) {
        std::optional<std::size_t> found;
        for (std::size_t m = 0; m < fleet.machines.size() && !found; ++m) {
            const std::string& name = fleet.machines[m].name;
            // The printed form is accepted too, so that a name with escaped characters can be
            // given as the table shows it.
            if (name == choice.reference || printable_name(name) == choice.reference) found = m;
        }
        const std::string& given = choice.reference;
        // A name goes before a number: with a machine called 2, the choice "2" means that machine
        // and not the second. Numbers count from 1 over all machines, those without a run
        // included, in the order print_fleet lists them. Since only digits get here, a number too
        // large for the type becomes the largest value and fails the range test.
        if (!found && !given.empty() &&
            std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const unsigned long number = std::strtoul(given.c_str(), nullptr, 10);
            if (number >= 1 && number <= fleet.machines.size()) found = number - 1;
        }
        // A match without a run is refused too, as every ratio needs the reference's rates.
        if (!found || !fleet.machines[*found].run) {
            err << "reference \"" << printable_name(given)
                << "\": " << (found ? "that machine has no run" : "no such machine") << "; the machines with runs are";
            for (const std::size_t m : fleet.columns) err << ' ' << printable_name(fleet.machines[m].name);
            err << '\n';
            return std::nullopt;
        }
        fleet.reference = *found;
    }
    // The reference's column first, the others in the order given.
    std::stable_partition(fleet.columns.begin(), fleet.columns.end(),
                          [&](std::size_t m) { return m == fleet.reference; });
    std::vector<RunRef> runs;
    for (const std::size_t m : fleet.columns) runs.push_back(*fleet.machines[m].run);
    std::vector<ModeKey> modes = modes_of(runs);
    if (!choice.modes.empty()) {
        // It is enough that one machine has the mode; the others then show "absent" in that table.
        for (const ModeKey mode : choice.modes) {
            if (std::find(modes.begin(), modes.end(), mode) == modes.end()) {
                err << "no machine has mode " << mode_name(mode) << "; their runs have";
                for (const ModeKey had : modes) err << ' ' << mode_name(had);
                if (modes.empty()) err << " no modes";
                err << '\n';
                return std::nullopt;
            }
        }
        // The tables follow the order in which the modes were chosen.
        modes = choice.modes;
    }
    // Tests are indices into ::test_names, not into one run's own list.
    std::vector<std::size_t> tests = choice.tests;
    if (tests.empty()) {
        for (std::size_t test = 0; test < static_cast<std::size_t>(::test_count); ++test) tests.push_back(test);
    }
    const Run& reference = fleet.machines[fleet.reference].run->run();
    for (const ModeKey mode : modes) {
        // The references table, row and cell point into growing vectors. Each is used only until
        // the next emplace_back on its own vector, which may move the elements.
        FleetTable& table = fleet.tables.emplace_back();
        table.mode = mode;
        for (const std::size_t test : tests) {
            FleetRow& row = table.rows.emplace_back();
            row.test = test;
            // Fetched once a row, as the other columns are all judged against the same passes.
            const std::vector<double> base = pass_rates(reference, mode, ::test_names[test].name);
            const ProofMark base_proof = cell_mark(reference, mode, ::test_names[test].name);
            for (const std::size_t m : fleet.columns) {
                // Added before any continue, so that a row has one cell for each column;
                // print_fleet uses the same index for both.
                FleetCell& cell = row.cells.emplace_back();
                const Run& run = fleet.machines[m].run->run();
                // A run keeps its own list of tests, so the position is looked up by name for each
                // machine.
                const std::optional<std::size_t> index = test_index(run, ::test_names[test].name);
                if (!index) continue;
                const CellRates rates = cell_rates(run, mode, *index);
                cell.passes = rates.all;
                cell.interfered = rates.interfered;
                if (cell.passes.empty()) continue;
                cell.median = median(cell.passes);
                const ProofMark own = cell_mark(run, mode, ::test_names[test].name);
                cell.own_proof = own;
                // A ratio rests on the passes of both sides, so both proofs count; the reference's
                // own rate rests on its own alone.
                cell.proof = m == fleet.reference ? own : combined(base_proof, own);
                // The reference is not judged against itself. Where it has no passes of this mode
                // and test, the cell keeps its default judgement beside its median.
                if (m != fleet.reference && !base.empty()) cell.judgement = judge(base, cell.passes, {});
                // Has to follow judge(), whose verdict it works on, and the choice of proof above.
                distrust_unverified(cell.proof, cell.judgement);
            }
        }
    }
    return fleet;
}

// Expects a fleet from build_fleet: a valid reference, and a run in every machine that has a
// column.
void print_fleet(const Fleet& fleet, std::ostream& out) {
    const std::string reference = printable_name(fleet.machines[fleet.reference].name);
    out << "Machines (* the reference)\n";
    for (std::size_t m = 0; m < fleet.machines.size(); ++m) {
        const FleetMachine& machine = fleet.machines[m];
        out << (m == fleet.reference ? "* " : "  ") << printable_name(machine.name) << "  "
            << printable_name(machine.source);
        if (!machine.run) {
            out << "  no runs: " << printable_name(machine.failure) << '\n';
            continue;
        }
        const Run& run = machine.run->run();
        out << "  " << run.date_stamp << "  passes " << describe_passes(run);
        const std::string end = end_of(machine);
        if (!end.empty()) out << "  " << printable_name(end);
        out << '\n';
        const std::string described = describe_fleet_machine(machine);
        if (!described.empty()) out << "    " << printable_name(described) << '\n';
        if (run.record != nullptr) out << "    " << printable_name(describe_build(run.record)) << '\n';
    }
    std::vector<std::size_t> widths;
    for (const std::size_t m : fleet.columns) {
        const std::string header = printable_name(fleet.machines[m].name);
        // At least 36 places, more for long names: 30 bytes of name give 39, which leaves room for
        // " Mpx/s" and three spaces.
        widths.push_back(std::max<std::size_t>(header.size() + 9, 36));
    }
    for (const FleetTable& table : fleet.tables) {
        // 14 places match the two spaces and 12 places that start each test's row below, so
        // headers stand over their cells.
        out << '\n' << pad_left(mode_name(table.mode), 14);
        for (std::size_t c = 0; c < fleet.columns.size(); ++c) {
            const std::size_t m = fleet.columns[c];
            std::string header = printable_name(fleet.machines[m].name);
            header += m == fleet.reference ? " Mpx/s" : " / " + reference;
            out << (c + 1 < fleet.columns.size() ? pad_left(header, widths[c]) : header);
        }
        out << '\n';
        for (const FleetRow& row : table.rows) {
            out << "  " << pad_left(std::string(::test_names[row.test].log_column), 12);
            std::string line;
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                const FleetCell& cell = row.cells[c];
                std::string text;
                if (fleet.columns[c] == fleet.reference) {
                    // The reference's column shows the rate itself, the others their ratio to it.
                    text = align_right(cell.passes.empty() ? "absent" : format_rate(cell.median), 11);
                } else {
                    text = ratio_cell(cell);
                }
                // An absent cell has no passes whose proof could be shown.
                if (!cell.passes.empty()) text += std::string(" ") + proof_mark_symbol(cell.proof);
                if (cell.interfered > 0) text += "  " + std::to_string(cell.interfered) + " interfered";
                line += c + 1 < row.cells.size() ? pad_left(text, widths[c]) : text;
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out << line << '\n';
        }
    }
    char level[16];
    // The level and min_passes come from the constants, so the legend follows them when they
    // change; a level of 0.95 would print as 95%.
    std::snprintf(level, sizeof level, "%.0f%%", verdict_level * 100);
    out << "\nRates are the medians of each machine's passes; ratios are to " << reference << "'s. With " << min_passes
        << " or more passes on\n"
        << "both sides the verdict is by the " << level << " rank interval of the ratio, shown in brackets: above "
        << "1 faster,\nbelow 1 slower, holding 1 within noise; with fewer, cannot judge. absent: the machine lacks "
           "the mode.\n"
        << "N interfered: passes whose timed loop the record marks interfered (the thread had clearly less than its\n"
        << "wall time). + verified, ! unverified (never called faster), ? not checked: the pixel proof of the\n"
        << "machine's passes, and of the reference's too beside a ratio.\n";
    if (!fleet.problems.empty()) {
        // Only the count: the texts are in fleet.problems.
        out << '\n'
            << fleet.problems.size() << (fleet.problems.size() == 1 ? " problem" : " problems")
            << " (on standard error).\n";
    }
}

// Keeps a name on one line and stops it from steering the terminal: an escape byte is shown as the
// four characters \x1b, and tabs and line ends likewise.
std::string printable_name(std::string_view name) {
    std::string out;
    for (const char c : name) {
        // char may be signed; without the cast the bytes of UTF-8 letters would be negative,
        // compare below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return valid_utf8(out);
}

// The run's record goes before the gathered facts, and the two are not mixed. The facts serve when
// there is no run or its log has no record; with nothing known the text is empty and print_fleet
// leaves the line out.
std::string describe_fleet_machine(const FleetMachine& machine) {
    const RecordRun* record = machine.run ? machine.run->run().record : nullptr;
    if (record != nullptr) return describe_machine(record);
    const HostFacts& f = machine.facts;
    std::vector<std::string> parts;
    if (f.cpu) parts.push_back(*f.cpu);
    if (f.cores) parts.push_back(std::to_string(*f.cores) + " logical cores");
    if (f.memory_mb) {
        char memory[32];
        // 16384 is shown as "16.0 GiB".
        std::snprintf(memory, sizeof memory, "%.1f GiB", static_cast<double>(*f.memory_mb) / 1024);
        parts.emplace_back(memory);
    }
    if (f.kernel) parts.push_back(*f.kernel);
    // "NA" and an empty value both mean there is nothing to report.
    if (f.virtualisation && !f.virtualisation->empty() && *f.virtualisation != "NA")
        parts.push_back("virtual machine " + *f.virtualisation);
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace results
