// The files the results program reads: a log and its record, checked, matched and loaded once each; RUN arguments.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results.h"

namespace results {

// A log with what its record (when there is one) adds, runs and lines matched. Held by pointer: runs and lines
// point into the record.
struct ResultsFile {
    std::string path;         // as given
    std::string record_path;  // empty when no record was read
    LogFile log;
    RecordFile record;
};

// Builds a file from its bytes and matches the record to the log: a header to the run object whose date_stamp is
// the header's date (in order, for runs of the same second), a mode line to a mode object whose log_line is the
// line. A line that the record gives to an earlier run (runs that appended at the same time) moves to that run.
std::unique_ptr<ResultsFile> results_from_bytes(std::string path, std::string log_bytes,
                                                std::optional<std::string> record_bytes);

// The whole of a file, or nothing with what went wrong in problem ("is a directory", the system's error text).
std::optional<std::string> read_whole_file(const std::string& path, std::string& problem);

// Bytes that are not text: a NUL or many control bytes near the start.
bool looks_binary(std::string_view bytes);

// Prints notes as "path:line: message", one line each, at most a hundred and then how many more.
void print_notes(const std::string& path, const std::vector<Note>& notes, std::ostream& err);

// One run of one file; index counts from 0.
struct RunRef {
    const ResultsFile* file = nullptr;
    std::size_t index = 0;
    const Run& run() const { return file->log.runs[index]; }
    std::string label() const;  // "VideoLOG.txt:2"
};

// FILE or FILE:N as given on the command line; N counts from 1, negative from the end.
struct RunArgument {
    std::string path;
    long long index = -1;
};
RunArgument parse_run_argument(std::string_view text);

// The inputs of one command: each file read once, its notes printed once, each failure told once on err.
class Inputs {
public:
    explicit Inputs(std::ostream& err) : err_(err) {}

    // The file, or nullptr after its one message.
    const ResultsFile* file(const std::string& path);
    // The run a RUN argument names, or nothing after its one message.
    std::optional<RunRef> run(std::string_view argument);
    // Every file read, in the order first asked for.
    const std::vector<std::unique_ptr<ResultsFile>>& files() const { return files_; }

private:
    std::ostream& err_;
    std::vector<std::unique_ptr<ResultsFile>> files_;
    std::vector<std::string> failed_;
};

}  // namespace results
