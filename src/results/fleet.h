// Machines side by side: the gatherings of fleet/ (collected/<host>/<stamp>/) or plain runs, one column each, every
// machine's rates as a ratio to a reference machine's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inputs.h"
#include "proof_marks.h"
#include "results.h"
#include "statistics.h"

namespace results {

// What a gathering's facts.json says of its host.
struct HostFacts {
    std::optional<std::string> label;
    std::optional<std::string> inventory_name;
    std::optional<std::string> hostname;
    std::optional<std::string> cpu;
    std::optional<std::int64_t> cores;
    std::optional<std::int64_t> memory_mb;
    std::optional<std::string> kernel;
    std::optional<std::string> os;
    std::optional<std::string> virtualisation;
    std::optional<std::string> load_before;
    std::optional<std::string> gathered;
    std::optional<std::int64_t> exit_code;
};

// Reads facts.json; nothing, with what went wrong in problem, when it is not a JSON object.
std::optional<HostFacts> parse_host_facts(std::string_view text, std::string& problem);

// One column of the table: a machine and the run it is judged by.
struct FleetMachine {
    std::string name;    // its label, else the folder it was gathered into, else its host name; unescaped
    std::string source;  // the gathering folder or the RUN it came from
    std::optional<RunRef> run;
    HostFacts facts;
    std::string failure;  // why there is no run (failure.txt, or what was missing)
};

// Every machine of the inputs, in order, and each problem met on the way, each also said on err: a DIR is a
// gathering (it holds VideoLOG.txt, facts.json or failure.txt), a host's folder of gatherings (the latest with a run
// is the machine's), or a folder of those; anything else is a RUN (FILE or FILE:N). Foreign files are skipped by
// name. Names that two machines share get " #2", " #3" ...
struct Gathered {
    std::vector<FleetMachine> machines;
    std::vector<std::string> problems;
};
Gathered gather_machines(Inputs& inputs, const std::vector<std::string>& arguments, std::ostream& err);

struct FleetCell {
    std::vector<double> passes;  // empty when the machine lacks the mode
    double median = 0;
    std::size_t interfered = 0;  // passes the record marks interfered
    Judgement judgement;         // against the reference; the reference's own cell is not judged
    // The pixel proof: the machine's own passes for the reference, else both
    // machines' (an unverified cell is never called faster).
    ProofMark proof = ProofMark::not_checked;
    ProofMark own_proof = ProofMark::not_checked;  // the machine's own passes alone, as its bar in a chart shows
};

struct FleetRow {
    std::size_t test = 0;
    std::vector<FleetCell> cells;  // one per machine of Fleet::columns
};

struct FleetTable {
    ModeKey mode;
    std::vector<FleetRow> rows;
};

struct Fleet {
    std::vector<FleetMachine> machines;  // every machine given, with or without a run
    std::vector<std::size_t> columns;    // the machines with a run: the reference, then the others in order
    std::size_t reference = 0;           // a machine's index
    std::vector<FleetTable> tables;      // the modes of any column, in run order
    std::vector<std::string> problems;
};

// Which tests and modes to table, and the reference: a machine's name or its number from 1; empty, the first
// machine with a run.
struct FleetChoice {
    std::string reference;
    std::vector<ModeKey> modes;      // empty: all
    std::vector<std::size_t> tests;  // empty: all
};

// The table, or nothing after saying on err why not (no machine with a run, an unknown reference).
std::optional<Fleet> build_fleet(Gathered gathered, const FleetChoice& choice, std::ostream& err);

void print_fleet(const Fleet& fleet, std::ostream& out);

// A name fit for a terminal or a page: control bytes as \xHH, bytes that are not UTF-8 as U+FFFD.
std::string printable_name(std::string_view name);

// The machine's description from its record and its facts: CPU, cores, memory, kernel, virtualisation.
std::string describe_fleet_machine(const FleetMachine& machine);

}  // namespace results
