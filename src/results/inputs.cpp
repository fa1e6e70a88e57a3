// Opening logs and records as streams (or whole), refusing what is not a log, matching logs with records, and
// naming runs.
#include "inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <ostream>
#include <unordered_map>
#include <utility>

#include "input_file.h"
#include "line_scan.h"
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
    bool has(std::string_view text) const {
        const auto found = by_line.find(text);
        if (found == by_line.end()) return false;
        const auto done = taken.find(text);
        return done == taken.end() || done->second < found->second.size();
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

// The modes of a run's lines in order, with the lines of each.
std::vector<ModeCount> count_modes(const std::vector<ModeLine>& lines) {
    std::vector<ModeCount> modes;
    for (const ModeLine& line : lines) {
        auto known = std::find_if(modes.begin(), modes.end(), [&](const ModeCount& m) { return m.mode == line.mode; });
        if (known == modes.end()) {
            modes.push_back({line.mode, 1});
        } else {
            ++known->lines;
        }
    }
    return modes;
}

// The record's tests of a matched mode object put in its run's column order; a test the record lacks is left empty.
void align_tests(RecordMode& mode, const std::vector<std::string>& tests) {
    std::vector<RecordTest> aligned(tests.size());
    for (std::size_t t = 0; t < tests.size(); ++t) {
        for (RecordTest& test : mode.tests) {
            if (test.name == tests[t]) aligned[t] = std::move(test);
        }
    }
    mode.tests = std::move(aligned);
}

// Each header with the run object of the same date, in order for runs of the same second.
void match_headers(std::vector<Run>& runs, RecordFile& record) {
    std::map<std::string_view, std::vector<std::size_t>> by_date;  // date_stamp -> record runs, in record order
    for (std::size_t i = 0; i < record.runs.size(); ++i) by_date[record.runs[i].date_stamp].push_back(i);
    std::map<std::string_view, std::size_t> used_of_date;
    std::vector<bool> matched(record.runs.size(), false);
    for (Run& run : runs) {
        const auto found = by_date.find(run.date_stamp);
        if (found == by_date.end()) continue;
        std::size_t& used = used_of_date[found->first];
        if (used == found->second.size()) continue;
        const std::size_t index = found->second[used++];
        run.record = &record.runs[index];
        matched[index] = true;
    }
    for (std::size_t i = 0; i < record.runs.size(); ++i) {
        const RecordRun& run = record.runs[i];
        if (!matched[i]) {
            record.notes.push_back(
                {run.line, "not matched: run " + run.id + " (" + run.date_stamp + ") has no header in the log"});
        }
    }
}

// The lines of runs [first, last) with the mode objects of their records. No line of these runs has the text of
// an object left free in a run before first.
void match_lines(std::vector<Run>& runs, std::size_t first, std::size_t last, std::vector<Note>& notes) {
    // Lines in file order; a line its own run's record lacks may belong to an earlier run still writing.
    const std::size_t count = last - first;
    std::vector<std::unique_ptr<FreeModes>> free(count);
    std::vector<std::vector<ModeLine>> owned(count);
    // By text, the earlier runs whose record still has a free mode object of it, in file order: a line looks only
    // at those of its own text, however many runs are open (a log appended to itself leaves every run open).
    std::unordered_map<std::string_view, std::vector<std::size_t>> open_with;
    for (std::size_t r = 0; r < count; ++r) {
        Run& run = runs[first + r];
        if (run.record != nullptr) free[r] = std::make_unique<FreeModes>(*run.record);
        for (ModeLine& line : run.lines) {
            std::size_t owner = r;
            const RecordMode* mode = free[r] ? free[r]->take(line.text) : nullptr;
            const auto open = mode == nullptr ? open_with.find(line.text) : open_with.end();
            if (open != open_with.end()) {
                std::vector<std::size_t>& others = open->second;
                for (std::size_t o = others.size(); mode == nullptr && o-- > 0;) {
                    const std::size_t other = others[o];
                    // A line's rates are in its run's columns: it moves only to a run of the same tests.
                    if (runs[first + other].tests != run.tests) continue;
                    mode = free[other]->take(line.text);
                    if (mode != nullptr) owner = other;
                    if (!free[other]->has(line.text)) others.erase(others.begin() + static_cast<std::ptrdiff_t>(o));
                }
            }
            line.record_mode = mode;
            owned[owner].push_back(std::move(line));
        }
        if (free[r] && free[r]->left > 0) {
            for (const auto& [text, modes] : free[r]->by_line) {
                if (free[r]->has(text)) open_with[text].push_back(r);
            }
        }
    }
    for (std::size_t r = 0; r < count; ++r) {
        Run& run = runs[first + r];
        const bool changed = run.record != nullptr || owned[r].size() != run.lines.size();
        run.lines = std::move(owned[r]);
        for (ModeLine& line : run.lines) {
            // Mode objects belong to the file and each goes with one line at most.
            if (line.record_mode != nullptr) align_tests(const_cast<RecordMode&>(*line.record_mode), run.tests);
        }
        if (changed) count_passes(run.lines);
        run.modes = count_modes(run.lines);
    }

    // What the record holds that the log does not.
    for (std::size_t r = 0; r < count; ++r) {
        if (!free[r]) continue;
        for (const auto& [text, modes] : free[r]->by_line) {
            const auto taken = free[r]->taken.find(text);
            const std::size_t from = taken == free[r]->taken.end() ? 0 : taken->second;
            for (std::size_t m = from; m < modes.size(); ++m) {
                notes.push_back({modes[m]->line, "not matched: mode object with no line in the log"});
            }
        }
    }
}

void sort_notes(std::vector<Note>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.line < b.line; });
}

// The first piece of a file, for the checks on what it holds.
std::optional<std::string> read_start(int fd, std::string& problem) {
    std::string bytes(binary_sample, '\0');
    int error = 0;
    bytes.resize(read_at(fd, 0, bytes.data(), bytes.size(), error));
    if (error != 0) {
        problem = std::string("cannot read: ") + std::strerror(error);
        return std::nullopt;
    }
    return bytes;
}

// Refuses what is not a results log: binary bytes, or a run record given in its place.
std::string problem_with_log(const std::string& path, std::string_view start) {
    if (looks_binary(start)) return "binary data, not a results log";
    const std::size_t first_text = start.find_first_not_of(" \t\r\n");
    if (path.ends_with(".jsonl") && first_text != std::string_view::npos && start[first_text] == '{') {
        return "a run record, not a results log; give the log it belongs to";
    }
    return {};
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Hashes with a run each, in open addressing: the few texts that more than one block holds, looked up once per mode
// object.
class HashRuns {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    explicit HashRuns(std::size_t entries) {
        std::size_t capacity = 16;
        while (capacity < entries * 2) capacity *= 2;
        slots_.resize(capacity);
    }
    // The run of hash, none when it was just put in.
    std::size_t& operator[](std::uint64_t hash) {
        Slot& slot = slot_of(hash);
        if (!slot.used) slot = {hash, none, true};
        return slot.run;
    }
    std::size_t* find(std::uint64_t hash) {
        Slot& slot = slot_of(hash);
        return slot.used ? &slot.run : nullptr;
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t run = none;
        bool used = false;
    };
    Slot& slot_of(std::uint64_t hash) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
            if (!slots_[at].used || slots_[at].hash == hash) return slots_[at];
        }
    }
    std::vector<Slot> slots_;
};

// Per run: one past the last run whose block holds a line with the text of one of its record's mode objects, and
// at least one past itself. The texts are compared by hash (lines: line_hashes, each run's from run_hashes; a
// run's objects: objects(record index, each)), so a hash two texts share only reaches further. Nearly every object's
// line is the line of its own block in the same place, and nearly every text stands in one block only: a filter of
// the hashes seen tells the few that a later block holds again, and only an object whose line is in another block
// is looked for in all of them.
template <typename Objects>
std::vector<std::size_t> reaches(const std::vector<Run>& runs, const RecordFile& record,
                                 const std::vector<std::uint64_t>& line_hashes,
                                 const std::vector<std::size_t>& run_hashes, Objects&& objects) {
    const std::size_t count = runs.size();
    const auto block_end = [&](std::size_t r) { return r + 1 < count ? run_hashes[r + 1] : line_hashes.size(); };

    // One bit per hash seen, tested for a run's lines before they set theirs: what a bit does not know is in no
    // earlier block; the lines whose bit was set, some perhaps by another text, go to again with their run.
    int bits = 16;
    while (bits < 27 && (std::size_t{1} << bits) < 64 * line_hashes.size()) ++bits;
    std::vector<std::uint64_t> seen(std::size_t{1} << (bits - 6));
    const int shift = 64 - bits;
    const auto bit = [&](std::uint64_t hash) { return hash >> shift; };
    const auto was_seen = [&](std::uint64_t hash) { return ((seen[bit(hash) >> 6] >> (bit(hash) & 63)) & 1) != 0; };
    std::vector<std::pair<std::uint64_t, std::size_t>> again;
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t l = run_hashes[r]; l < block_end(r); ++l) {
            if (was_seen(line_hashes[l])) again.emplace_back(line_hashes[l], r);
        }
        for (std::size_t l = run_hashes[r]; l < block_end(r); ++l) {
            seen[bit(line_hashes[l]) >> 6] |= std::uint64_t{1} << (bit(line_hashes[l]) & 63);
        }
    }
    HashRuns last_of(again.size());  // for these texts, the last run that holds one
    for (const auto& [hash, r] : again) last_of[hash] = r;

    std::vector<std::size_t> reach(count);
    std::vector<std::pair<std::uint64_t, std::size_t>> elsewhere;  // an object's hash held by one block, not its own
    std::vector<std::uint64_t> own;                                // a block's hashes, sorted when needed
    for (std::size_t r = 0; r < count; ++r) {
        reach[r] = r + 1;
        if (runs[r].record == nullptr) continue;
        const std::size_t begin = run_hashes[r];
        const std::size_t end = block_end(r);
        own.clear();
        std::size_t place = 0;
        objects(static_cast<std::size_t>(runs[r].record - record.runs.data()), [&](std::uint64_t hash) {
            const std::size_t at = begin + place++;
            if (const std::size_t* last = last_of.find(hash)) {
                reach[r] = std::max(reach[r], *last + 1);
            } else if ((at < end && line_hashes[at] == hash) || !was_seen(hash)) {
                // A text in its own block alone, or in none.
            } else {
                if (own.empty() && end > begin) {
                    own.assign(line_hashes.begin() + static_cast<std::ptrdiff_t>(begin),
                               line_hashes.begin() + static_cast<std::ptrdiff_t>(end));
                    std::sort(own.begin(), own.end());
                }
                if (!std::binary_search(own.begin(), own.end(), hash)) elsewhere.emplace_back(hash, r);
            }
        });
    }
    if (!elsewhere.empty()) {
        HashRuns holder(elsewhere.size());
        for (const auto& [hash, r] : elsewhere) holder[hash];
        for (std::size_t q = 0; q < count; ++q) {
            for (std::size_t l = run_hashes[q]; l < block_end(q); ++l) {
                if (std::size_t* slot = holder.find(line_hashes[l])) *slot = q;
            }
        }
        for (const auto& [hash, r] : elsewhere) {
            const std::size_t q = *holder.find(hash);
            if (q != HashRuns::none) reach[r] = std::max(reach[r], q + 1);
        }
    }
    return reach;
}

}  // namespace

// A mode object put aside by the record's line scan, read when its run is.
struct ResultsFile::Pending {
    std::uint64_t offset = 0;
    std::size_t size = 0;
    std::size_t line = 0;
    std::uint64_t hash = 0;  // of its log_line, when it has one
    bool torn = false;
    bool has_text = false;
};

struct ResultsFile::Stream {
    Descriptor log;
    Descriptor record;
    std::uint64_t log_size = 0;
    std::vector<std::uint64_t> run_begins;      // of each run's title line; a run ends where the next begins
    std::vector<std::size_t> group_first;       // per run: the first run of the runs read together with it
    std::vector<std::size_t> group_last;        // per first run: one past the last
    std::vector<std::vector<Pending>> pending;  // per record run
    std::vector<bool> read;                     // per run
    std::deque<std::string> bytes;              // of the runs read, which their lines point into
    std::vector<std::size_t> group_bytes;       // per first run: its bytes in bytes, once read
    std::vector<bool> forgotten;                // per first run: read once and let go
    std::unique_ptr<RecordBuilder> builder;
    std::size_t unread = 0;
};

ResultsFile::ResultsFile() = default;
ResultsFile::~ResultsFile() = default;

std::unique_ptr<ResultsFile> ResultsFile::from_bytes(std::string path, std::string log_bytes,
                                                     std::optional<std::string> record_bytes) {
    std::unique_ptr<ResultsFile> file(new ResultsFile);
    file->path = std::move(path);
    auto keep = std::make_unique<Stream>();  // only for the bytes the lines point into
    LogScanner scanner(true);
    scan_log_bytes(keep->bytes.emplace_back(std::move(log_bytes)), scanner);
    file->runs_ = std::move(scanner.runs);
    file->log_notes_ = std::move(scanner.notes);
    if (record_bytes) {
        file->record_path = file->path + ".jsonl";
        file->record_ = read_record(*record_bytes);
        match_headers(file->runs_, file->record_);
    }
    match_lines(file->runs_, 0, file->runs_.size(), file->record_.notes);
    sort_notes(file->record_.notes);
    file->stream_ = std::move(keep);
    return file;
}

std::unique_ptr<ResultsFile> ResultsFile::open(const std::string& path, std::string& problem, std::ostream& err) {
    // Regular files only, opened without waiting: a named pipe or a device never holds the program up.
    const std::optional<InputFile> input = open_input(path, problem);
    if (!input) return nullptr;
    Descriptor log(input->fd);
    struct stat info {};
    if (::fstat(log.get(), &info) != 0) {
        problem = std::string("cannot read: ") + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        problem = "is a directory, not a results log";
        return nullptr;
    }
    std::optional<std::string> record_bytes;
    const std::string record_path = path + ".jsonl";
    Descriptor record;
    const auto say_record = [&](const std::string& record_problem) {
        err << one_line(record_path) << ": " << record_problem << "; reading the log without it\n";
    };
    if (exists(record_path)) {
        std::string record_problem;
        struct stat record_info {};
        const bool directory = ::stat(record_path.c_str(), &record_info) == 0 && S_ISDIR(record_info.st_mode);
        const std::optional<InputFile> record_input =
            directory ? std::nullopt : open_input(record_path, record_problem);
        if (record_input) record = Descriptor(record_input->fd);
        if (directory) {
            say_record("is a directory, not a run record");
        } else if (!record_input) {
            say_record(record_problem);
            record_problem.clear();
        } else if (::fstat(record.get(), &record_info) != 0) {
            say_record(std::string("cannot read: ") + std::strerror(errno));
            record = Descriptor();
        } else if (S_ISDIR(record_info.st_mode)) {
            say_record("is a directory, not a run record");
            record = Descriptor();
        } else if (!S_ISREG(record_info.st_mode)) {
            record_bytes = read_whole_file(record_path, record_problem);
            record = Descriptor();
        } else if (const auto start = read_start(record.get(), record_problem); start && looks_binary(*start)) {
            record_problem = "binary data, not a run record";
        }
        if (!record_problem.empty()) {
            say_record(record_problem);
            record = Descriptor();
            record_bytes.reset();
        }
    }

    // A pipe or a device is read whole: it cannot be read twice.
    if (!S_ISREG(info.st_mode)) {
        std::optional<std::string> bytes = read_whole_file(path, problem);
        if (!bytes) return nullptr;
        problem = problem_with_log(path, *bytes);
        if (!problem.empty()) return nullptr;
        if (record.get() >= 0) record_bytes = read_whole_file(record_path, problem);
        problem.clear();
        std::unique_ptr<ResultsFile> file = from_bytes(path, std::move(*bytes), std::move(record_bytes));
        print_notes(file->path, file->log_notes_, err);
        if (!file->record_path.empty()) print_notes(file->record_path, file->record_.notes, err);
        file->err_ = &err;
        file->notes_said_ = file->log_notes_.size() + file->record_.notes.size();
        return file;
    }

    const std::optional<std::string> start = read_start(log.get(), problem);
    if (!start) return nullptr;
    problem = problem_with_log(path, *start);
    if (!problem.empty()) return nullptr;

    std::unique_ptr<ResultsFile> file(new ResultsFile);
    file->path = path;
    file->err_ = &err;
    auto stream = std::make_unique<Stream>();
    stream->log_size = static_cast<std::uint64_t>(info.st_size);
    LogScanner scanner(false);
    std::size_t number = 0;
    if (!for_each_line(
            log.get(), 0, stream->log_size, 0,
            [&](std::string_view text, std::uint64_t offset, bool torn) { scanner.line(text, ++number, offset, torn); },
            problem)) {
        return nullptr;
    }
    file->runs_ = std::move(scanner.runs);
    file->log_notes_ = std::move(scanner.notes);
    stream->run_begins = std::move(scanner.run_begins);
    stream->read.assign(file->runs_.size(), false);
    stream->group_bytes.assign(file->runs_.size(), 0);
    stream->forgotten.assign(file->runs_.size(), false);
    stream->unread = file->runs_.size();

    stream->builder = std::make_unique<RecordBuilder>(file->record_);
    const bool has_record = record.get() >= 0 || record_bytes.has_value();
    if (record.get() >= 0) {
        struct stat record_info {};
        ::fstat(record.get(), &record_info);
        RecordLineKinds kinds;
        std::size_t record_number = 0;
        LineKind kind;
        std::string record_problem;
        // The run of the last mode object: the next is nearly always of the same.
        std::string last_run;
        std::size_t last_index = 0;
        bool last_known = false;
        const bool whole = for_each_line(
            record.get(), 0, static_cast<std::uint64_t>(record_info.st_size), RecordLineKinds::padding(),
            [&](std::string_view text, std::uint64_t offset, bool torn) {
                ++record_number;
                if (kinds.kind_of(text, kind) && kind.type == "mode") {
                    if (!last_known || kind.run != last_run) {
                        // A run once known stays at its index (its object cannot move, the vector of runs can).
                        const RecordRun* run = stream->builder->run_of(kind.run);
                        last_known = run != nullptr;
                        if (last_known) {
                            last_run.assign(kind.run);
                            last_index = static_cast<std::size_t>(run - file->record_.runs.data());
                        }
                    }
                    if (last_known) {
                        if (stream->pending.size() <= last_index) stream->pending.resize(last_index + 1);
                        const bool has_text = !kind.log_line.empty();
                        stream->pending[last_index].push_back({offset, text.size(), record_number,
                                                               has_text ? text_hash(kind.log_line) : 0, torn,
                                                               has_text});
                        return;
                    }
                }
                stream->builder->line(text, record_number, torn);
            },
            record_problem);
        if (!whole) say_record(record_problem);
    } else if (record_bytes) {
        file->record_ = read_record(*record_bytes);
    }
    stream->pending.resize(file->record_.runs.size());
    if (has_record) {
        file->record_path = record_path;
        match_headers(file->runs_, file->record_);
    }
    sort_notes(file->record_.notes);
    const std::vector<std::size_t> reach = reaches(
        file->runs_, file->record_, scanner.line_hashes, scanner.run_hashes, [&](std::size_t index, auto&& each) {
            if (record.get() >= 0) {
                for (const Pending& mode : stream->pending[index]) {
                    if (mode.has_text) each(mode.hash);
                }
            } else {
                for (const RecordMode& mode : file->record_.runs[index].modes) each(text_hash(mode.log_line));
            }
        });
    std::vector<std::uint64_t>().swap(scanner.line_hashes);

    // Runs read together: from a run whose record has a mode object whose text stands in a later run's block (a
    // line that went into the block of a run that started while it ran) to that block, and on while a run taken in
    // reaches further. A later line can go only to an object of its own text, so no line moves from one group to
    // another, and reading a group alone matches as reading the whole file does, whatever the counts of lines and
    // objects (lines without objects, objects without lines) come to.
    const std::size_t runs = file->runs_.size();
    stream->group_first.resize(runs);
    stream->group_last.resize(runs);
    for (std::size_t r = 0; r < runs;) {
        const std::size_t first = r;
        for (std::size_t last = r + 1; r < last; ++r) {
            last = std::max(last, reach[r]);
            stream->group_first[r] = first;
            stream->group_last[first] = last;
        }
    }
    stream->log = std::move(log);
    stream->record = std::move(record);
    file->stream_ = std::move(stream);

    print_notes(file->path, file->log_notes_, err);
    if (!file->record_path.empty()) print_notes(file->record_path, file->record_.notes, err);
    file->notes_said_ = file->log_notes_.size() + file->record_.notes.size();
    return file;
}

void ResultsFile::read_group(std::size_t index) const {
    Stream& stream = *stream_;
    const std::size_t first = stream.group_first[index];
    const std::size_t last = stream.group_last[first];
    const std::uint64_t begin = stream.run_begins[first];
    const std::uint64_t end = last < runs_.size() ? stream.run_begins[last] : stream.log_size;

    // The runs' lines again, kept this time; what the scan said of them is said already.
    std::string& bytes = stream.bytes.emplace_back(static_cast<std::size_t>(end - begin), '\0');
    int error = 0;
    const std::size_t got = read_at(stream.log.get(), begin, bytes.data(), bytes.size(), error);
    if (got < bytes.size() && err_ != nullptr) {
        *err_ << one_line(path) << ": cannot read again: " << (error != 0 ? std::strerror(error) : "it shrank")
              << "; its runs from line " << runs_[first].line << " are short of lines\n";
    }
    bytes.resize(got);
    LogScanner scanner(true);
    scan_log_bytes(bytes, scanner, runs_[first].line, begin);
    for (std::size_t r = first; r < last && r - first < scanner.runs.size(); ++r) {
        runs_[r].lines = std::move(scanner.runs[r - first].lines);
    }

    // The mode objects of their records, read in pieces that span neighbouring objects.
    const std::size_t notes_before = record_.notes.size();
    std::string piece;
    std::uint64_t piece_at = 0;
    for (std::size_t r = first; r < last; ++r) {
        if (runs_[r].record == nullptr) continue;
        const auto record_index = static_cast<std::size_t>(runs_[r].record - record_.runs.data());
        RecordRun& record_run = record_.runs[record_index];
        const std::vector<Pending>& pending = stream.pending[record_index];
        for (std::size_t m = 0; m < pending.size(); ++m) {
            const Pending& mode = pending[m];
            if (mode.offset < piece_at || mode.offset + mode.size > piece_at + piece.size()) {
                // As far as the next objects lie close after this one, up to a few megabytes.
                std::uint64_t span_end = mode.offset + mode.size;
                for (std::size_t next = m + 1; next < pending.size(); ++next) {
                    const std::uint64_t next_end = pending[next].offset + pending[next].size;
                    if (pending[next].offset < span_end || pending[next].offset - span_end > (1u << 16) ||
                        next_end - mode.offset > (std::uint64_t{8} << 20)) {
                        break;
                    }
                    span_end = next_end;
                }
                piece.assign(static_cast<std::size_t>(span_end - mode.offset), '\0');
                piece_at = mode.offset;
                piece.resize(read_at(stream.record.get(), piece_at, piece.data(), piece.size(), error));
            }
            const std::string_view text =
                mode.offset + mode.size <= piece_at + piece.size()
                    ? std::string_view(piece).substr(static_cast<std::size_t>(mode.offset - piece_at), mode.size)
                    : std::string_view();
            stream.builder->mode_line(record_run, text, mode.line, mode.torn);
        }
    }
    match_lines(runs_, first, last, record_.notes);
    for (std::size_t r = first; r < last; ++r) stream.read[r] = true;
    stream.unread -= last - first;
    stream.group_bytes[first] = stream.bytes.size() - 1;

    // Read again after forget: its notes were said the first time.
    if (stream.forgotten[first]) {
        record_.notes.resize(notes_before);
        return;
    }
    if (err_ != nullptr && record_.notes.size() > notes_before) {
        std::vector<Note> fresh(record_.notes.begin() + static_cast<std::ptrdiff_t>(notes_before), record_.notes.end());
        sort_notes(fresh);
        for (const Note& note : fresh) {
            if (notes_said_++ < notes_shown) {
                *err_ << one_line(record_path) << ':' << note.line << ": " << one_line(note.message) << '\n';
            }
        }
    }
}

const RunOutline& ResultsFile::outline(std::size_t index) const {
    // Runs read together may pass lines between them, which the scan cannot know: those are read.
    if (stream_ && !stream_->read.empty() && !stream_->read[index]) {
        const std::size_t first = stream_->group_first[index];
        if (stream_->group_last[first] - first > 1) read_group(index);
    }
    return runs_[index];
}

const Run& ResultsFile::run(std::size_t index) const {
    if (stream_ && !stream_->read.empty() && !stream_->read[index]) read_group(index);
    return runs_[index];
}

bool ResultsFile::is_read(std::size_t index) const { return !stream_ || stream_->read.empty() || stream_->read[index]; }

void ResultsFile::forget(std::size_t index) const {
    if (!stream_ || stream_->read.empty() || !stream_->read[index]) return;
    Stream& stream = *stream_;
    const std::size_t first = stream.group_first[index];
    const std::size_t last = stream.group_last[first];
    for (std::size_t r = first; r < last; ++r) {
        std::vector<ModeLine>().swap(runs_[r].lines);
        // Mode objects are read again only from a streamed record; one read whole keeps them.
        if (runs_[r].record != nullptr && stream.record.get() >= 0) {
            std::vector<RecordMode>().swap(
                record_.runs[static_cast<std::size_t>(runs_[r].record - record_.runs.data())].modes);
        }
        stream.read[r] = false;
    }
    stream.unread += last - first;
    std::string().swap(stream.bytes[stream.group_bytes[first]]);
    stream.forgotten[first] = true;
}

void ResultsFile::read_all() const {
    for (std::size_t i = 0; i < runs_.size(); ++i) run(i);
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
    std::unique_ptr<ResultsFile> opened = ResultsFile::open(path, problem, err_);
    if (!opened) {
        err_ << one_line(path) << ": " << problem << '\n';
        failed_.push_back(path);
        return nullptr;
    }
    files_.push_back(std::move(opened));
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
    const auto count = static_cast<long long>(found->run_count());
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
