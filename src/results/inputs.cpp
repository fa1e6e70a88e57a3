// Reading input files whole, refusing what is not a log, matching logs with records, and naming runs.
#include "inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <ostream>
#include <unordered_map>

#include "input_file.h"
#include "log_reader.h"
#include "record_reader.h"

namespace results {

namespace {

constexpr std::size_t notes_shown = 100;
constexpr std::size_t binary_sample = 64 * 1024;

// Input text made safe for one line of a terminal: control bytes become '?'.
std::string one_line(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Mode objects of one record run not yet given to a line, by their log_line.
struct FreeModes {
    std::unordered_map<std::string_view, std::vector<const RecordMode*>> by_line;
    std::unordered_map<std::string_view, std::size_t> taken;
    std::size_t left = 0;

    explicit FreeModes(const RecordRun& run) : left(run.modes.size()) {
        for (const RecordMode& mode : run.modes) by_line[mode.log_line].push_back(&mode);
    }
    const RecordMode* take(std::string_view text) {
        const auto found = by_line.find(text);
        if (found == by_line.end()) return nullptr;
        std::size_t& next = taken[text];
        if (next == found->second.size()) return nullptr;
        --left;
        return found->second[next++];
    }
};

// Passes counted again after lines moved: by repetition of the mode, or as the record says.
void count_passes(std::vector<ModeLine>& lines) {
    std::map<ModeKey, int> counts;
    for (ModeLine& line : lines) {
        const int counted = ++counts[line.mode];
        line.pass = line.record_mode != nullptr ? line.record_mode->pass : counted;
    }
}

void match_record(ResultsFile& file) {
    LogFile& log = file.log;
    RecordFile& record = file.record;
    if (record.runs.empty()) return;

    std::map<std::string_view, std::vector<std::size_t>> by_date;  // date_stamp -> record runs, in record order
    for (std::size_t i = 0; i < record.runs.size(); ++i) by_date[record.runs[i].date_stamp].push_back(i);
    std::map<std::string_view, std::size_t> used_of_date;
    std::vector<bool> matched(record.runs.size(), false);
    for (Run& run : log.runs) {
        const auto found = by_date.find(run.date_stamp);
        if (found == by_date.end()) continue;
        std::size_t& used = used_of_date[found->first];
        if (used == found->second.size()) continue;
        const std::size_t index = found->second[used++];
        run.record = &record.runs[index];
        matched[index] = true;
    }

    // Lines in file order; a line its own run's record lacks may belong to an earlier run still writing.
    std::vector<std::unique_ptr<FreeModes>> free(log.runs.size());
    std::vector<std::vector<ModeLine>> owned(log.runs.size());
    std::vector<std::size_t> open;  // runs whose record still has free mode objects
    for (std::size_t r = 0; r < log.runs.size(); ++r) {
        Run& run = log.runs[r];
        if (run.record != nullptr) free[r] = std::make_unique<FreeModes>(*run.record);
        for (ModeLine& line : run.lines) {
            const std::string_view text = line_text(log, line);
            std::size_t owner = r;
            const RecordMode* mode = free[r] ? free[r]->take(text) : nullptr;
            for (auto other = open.rbegin(); mode == nullptr && other != open.rend(); ++other) {
                mode = free[*other]->take(text);
                if (mode != nullptr) owner = *other;
            }
            line.record_mode = mode;
            owned[owner].push_back(line);
        }
        if (free[r] && free[r]->left > 0) open.push_back(r);
        std::erase_if(open, [&](std::size_t o) { return free[o]->left == 0; });
    }
    for (std::size_t r = 0; r < log.runs.size(); ++r) {
        if (log.runs[r].record == nullptr && owned[r].size() == log.runs[r].lines.size()) continue;
        log.runs[r].lines = std::move(owned[r]);
        count_passes(log.runs[r].lines);
    }

    // What the record holds that the log does not.
    for (std::size_t i = 0; i < record.runs.size(); ++i) {
        const RecordRun& run = record.runs[i];
        if (!matched[i]) {
            record.notes.push_back(
                {run.line, "not matched: run " + run.id + " (" + run.date_stamp + ") has no header in the log"});
        }
    }
    for (std::size_t r = 0; r < log.runs.size(); ++r) {
        if (!free[r]) continue;
        for (const auto& [text, modes] : free[r]->by_line) {
            const auto taken = free[r]->taken.find(text);
            const std::size_t from = taken == free[r]->taken.end() ? 0 : taken->second;
            for (std::size_t m = from; m < modes.size(); ++m) {
                record.notes.push_back({modes[m]->line, "not matched: mode object with no line in the log"});
            }
        }
    }
    std::stable_sort(record.notes.begin(), record.notes.end(),
                     [](const Note& a, const Note& b) { return a.line < b.line; });
}

}  // namespace

std::unique_ptr<ResultsFile> results_from_bytes(std::string path, std::string log_bytes,
                                                std::optional<std::string> record_bytes) {
    auto file = std::make_unique<ResultsFile>();
    file->path = std::move(path);
    file->log = read_log(std::move(log_bytes));
    if (record_bytes) {
        file->record_path = file->path + ".jsonl";
        file->record = read_record(*record_bytes);
        match_record(*file);
    }
    return file;
}

std::optional<std::string> read_whole_file(const std::string& path, std::string& problem) {
    const std::optional<InputFile> input = open_input(path, problem);
    if (!input) return std::nullopt;
    std::string bytes(input->size, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(input->fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::string("cannot read: ") + std::strerror(errno);
            ::close(input->fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(input->fd);
    bytes.resize(got);
    return bytes;
}

bool looks_binary(std::string_view bytes) {
    const std::string_view sample = bytes.substr(0, binary_sample);
    std::size_t control = 0;
    for (const char c : sample) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0) return true;
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v') || u == 0x7f) ++control;
    }
    return control * 10 > sample.size();
}

void print_notes(const std::string& path, const std::vector<Note>& notes, std::ostream& err) {
    const std::string name = one_line(path);
    for (std::size_t i = 0; i < notes.size() && i < notes_shown; ++i) {
        err << name << ':' << notes[i].line << ": " << one_line(notes[i].message) << '\n';
    }
    if (notes.size() > notes_shown) {
        err << name << ": " << notes.size() - notes_shown << " more lines skipped or not matched\n";
    }
}

std::string RunRef::label() const { return file->path + ':' + std::to_string(index + 1); }

RunArgument parse_run_argument(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos && colon > 0) {
        const std::string_view number = text.substr(colon + 1);
        long long index = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), index);
        if (!number.empty() && ec == std::errc() && ptr == number.data() + number.size()) {
            return {std::string(text.substr(0, colon)), index};
        }
    }
    return {std::string(text), -1};
}

const ResultsFile* Inputs::file(const std::string& path) {
    for (const auto& known : files_) {
        if (known->path == path) return known.get();
    }
    if (std::find(failed_.begin(), failed_.end(), path) != failed_.end()) return nullptr;

    const ReadingInput reading(path);
    std::string problem;
    std::optional<std::string> bytes = read_whole_file(path, problem);
    if (bytes && looks_binary(*bytes)) problem = "binary data, not a results log";
    const std::size_t first_text = bytes ? bytes->find_first_not_of(" \t\r\n") : std::string::npos;
    const bool is_record = path.ends_with(".jsonl") && first_text != std::string::npos && (*bytes)[first_text] == '{';
    if (is_record) problem = "a run record, not a results log; give the log it belongs to";
    if (!bytes || !problem.empty()) {
        err_ << one_line(path) << ": " << problem << '\n';
        failed_.push_back(path);
        return nullptr;
    }

    std::optional<std::string> record;
    const std::string record_path = path + ".jsonl";
    if (exists(record_path)) {
        std::string record_problem;
        record = read_whole_file(record_path, record_problem);
        if (record && looks_binary(*record)) record_problem = "binary data, not a run record";
        if (!record_problem.empty()) {
            err_ << one_line(record_path) << ": " << record_problem << "; reading the log without it\n";
            record.reset();
        }
    }
    std::unique_ptr<ResultsFile> loaded = results_from_bytes(path, std::move(*bytes), std::move(record));
    print_notes(loaded->path, loaded->log.notes, err_);
    if (!loaded->record_path.empty()) print_notes(loaded->record_path, loaded->record.notes, err_);
    files_.push_back(std::move(loaded));
    return files_.back().get();
}

std::optional<RunRef> Inputs::run(std::string_view argument) {
    RunArgument wanted = parse_run_argument(argument);
    // A file whose own name ends in ":N" is still that file.
    if (wanted.path != argument && !exists(wanted.path) && exists(std::string(argument))) {
        wanted = {std::string(argument), -1};
    }
    const ResultsFile* found = file(wanted.path);
    if (found == nullptr) return std::nullopt;
    const auto count = static_cast<long long>(found->log.runs.size());
    if (count == 0) {
        err_ << one_line(wanted.path) << ": holds no runs\n";
        return std::nullopt;
    }
    const long long index = wanted.index > 0 ? wanted.index - 1 : count + wanted.index;
    if (wanted.index == 0 || index < 0 || index >= count) {
        err_ << one_line(std::string(argument)) << ": no such run; " << one_line(wanted.path) << " holds " << count
             << (count == 1 ? " run" : " runs") << " (1 to " << count << ", or -1 to -" << count << " from the end)\n";
        return std::nullopt;
    }
    return RunRef{found, static_cast<std::size_t>(index)};
}

}  // namespace results
