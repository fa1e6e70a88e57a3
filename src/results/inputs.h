// The files the results program reads: a log and its record, checked, scanned and matched, each run read when asked
// for; RUN arguments.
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

// A results log with what its record (when there is one) adds: the reader's API for every command.
//
// Opened from a file, it is read as a stream: a line scan of the log finds the runs (header, modes, where each
// starts) and a line scan of the record finds its run and end objects and puts each mode object aside for its run.
// A run's lines, and its record's mode objects, are read and matched when the run is first asked for (run()), so
// that a command that needs two runs of a long log reads two runs. Made from bytes, it is read whole at once: the
// reference the streaming path must agree with, and the way tests and fuzzing build files.
//
// Matching: a header goes with the run object whose date_stamp is the header's date (in order, for runs of the same
// second), a mode line with a mode object of its run whose log_line is the line. A line that the record gives to an
// earlier run (runs that appended at the same time) moves to that run; such runs are read together: a run whose
// record has a mode object whose text stands in a later run's block, with the runs up to that block (the scans
// keep a hash of each line's text and read each mode object's log_line for it).
//
// Use: Inputs opens files and names runs (RunRef); outline() answers what a listing needs without reading lines;
// run() gives a run's lines (Run::lines, each with its record_mode) and tests (Run::tests); pass_rates() and
// modes_of() in labels.h walk them.
class ResultsFile {
public:
    ~ResultsFile();
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    // Read whole from bytes in memory.
    static std::unique_ptr<ResultsFile> from_bytes(std::string path, std::string log_bytes,
                                                   std::optional<std::string> record_bytes);
    // Opened as a stream: the log at path and its record path + ".jsonl" when there is one. Nothing, with what is
    // wrong in problem, when the log cannot be read or is not one; a record that cannot be read is said on err and
    // left out. The notes of the line scans go to err at once, those of runs when they are read.
    static std::unique_ptr<ResultsFile> open(const std::string& path, std::string& problem, std::ostream& err);

    std::string path;         // as given
    std::string record_path;  // empty when no record was read

    std::size_t run_count() const { return runs_.size(); }
    // A run's header, its record's run object and end, its modes and their line counts: what the scan found.
    const RunOutline& outline(std::size_t index) const;
    // A run with its lines, read on the first call.
    const Run& run(std::size_t index) const;
    // Every run read, in file order.
    void read_all() const;
    // Whether run(index) has its lines now; forget lets a run read from a stream go again (with the runs read
    // together with it), so that a command that walks every run of a long log holds one at a time. Pointers into
    // the run's lines and mode objects go with it. Nothing for a file read whole.
    bool is_read(std::size_t index) const;
    void forget(std::size_t index) const;

    // What was skipped or not matched so far: all of the log's and the record's scan, and of the runs read.
    const std::vector<Note>& log_notes() const { return log_notes_; }
    const std::vector<Note>& record_notes() const { return record_.notes; }

private:
    struct Pending;  // a mode object put aside
    struct Stream;   // the open files and where each run and mode object lies in them
    ResultsFile();
    void read_group(std::size_t first) const;

    mutable std::vector<Run> runs_;
    mutable RecordFile record_;
    mutable std::vector<Note> log_notes_;
    mutable std::unique_ptr<Stream> stream_;  // the files and the bytes the read runs' lines point into
    std::ostream* err_ = nullptr;             // where the notes of runs read later go
    mutable std::size_t notes_said_ = 0;
};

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
    const Run& run() const { return file->run(index); }
    const RunOutline& outline() const { return file->outline(index); }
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
