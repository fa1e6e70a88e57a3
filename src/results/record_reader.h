// Reads a run record (JSON Lines beside a log): run, mode and end objects grouped by run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "results.h"

namespace simdjson::dom {
class parser;
}

namespace results {

// The reader's state over the lines of a record, fed one line at a time. Never fails: a line that is not a usable
// object becomes a note.
class RecordBuilder {
public:
    explicit RecordBuilder(RecordFile& into);
    ~RecordBuilder();
    RecordBuilder(const RecordBuilder&) = delete;
    RecordBuilder& operator=(const RecordBuilder&) = delete;

    // One line without its line end; torn when it has none.
    void line(std::string_view text, std::size_t number, bool torn);

    // The run a mode object belongs to, when its run object came before it: what a line scan asks before it puts a
    // mode object aside, to be read with its run.
    const RecordRun* run_of(std::string_view id) const;
    // A mode object put aside for its run: read now, into that run's modes (or a note).
    void mode_line(RecordRun& run, std::string_view text, std::size_t number, bool torn);

private:
    RecordFile& record_;
    std::map<std::string, std::size_t, std::less<>> run_index_;  // run id -> index in record.runs
    std::unique_ptr<simdjson::dom::parser> mode_parser_;         // kept: it reuses its buffers
};

// Reads a whole record.
RecordFile read_record(std::string_view bytes);

// The type and run of a record line, found without reading the rest: what the line scan of a long record uses to
// put each mode object aside for its run. Nothing when the line is not plainly an object with both (it is then read
// whole, with what it lacks said).
struct LineKind {
    std::string_view type;
    std::string_view run;       // valid until the next call
    std::string_view log_line;  // of a mode object, when it has one; valid until the next call
};
class RecordLineKinds {
public:
    RecordLineKinds();
    ~RecordLineKinds();
    RecordLineKinds(const RecordLineKinds&) = delete;
    RecordLineKinds& operator=(const RecordLineKinds&) = delete;

    // text is followed by at least padding() readable bytes.
    bool kind_of(std::string_view text, LineKind& kind);
    static std::size_t padding();

private:
    struct Parser;
    Parser* parser_;
};

}  // namespace results
