// Fuzz target: the results log and run record readers, their matching, and the text made from what they read.
// Input: log bytes, then optionally a NUL and the record's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compare.h"
#include "export.h"
#include "inputs.h"
#include "report.h"

namespace {

// What the reader promises whatever the bytes: checked here, so a broken promise is a crash the fuzzer keeps.
void check(bool promise) {
    if (!promise) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    std::optional<std::string> record;
    if (split != std::string_view::npos) record = std::string(input.substr(split + 1));
    const auto file = results::ResultsFile::from_bytes("fuzz.log", std::string(input.substr(0, split)), record);

    std::size_t cells = 0;
    for (std::size_t i = 0; i < file->run_count(); ++i) {
        const results::Run& run = file->run(i);
        check(!run.date_stamp.empty() && !run.tests.empty());
        for (const results::ModeLine& line : run.lines) {
            check(line.pass >= 1 && line.line > run.line);
            check(line.mode.width > 0 && line.mode.height > 0 && line.mode.colours > 0);
            check(line.rates.size() == run.tests.size());
            if (line.record_mode != nullptr) {
                check(line.record_mode->log_line == line.text);
                check(line.record_mode->tests.size() == run.tests.size());
            }
            cells += run.tests.size();
        }
    }
    std::size_t last_note = 0;
    for (const results::Note& note : file->log_notes()) {
        check(note.line > last_note);  // one note a line, in order
        last_note = note.line;
    }

    std::ostringstream out;
    results::print_list(*file, out);
    std::vector<results::RunRef> runs;
    for (std::size_t i = 0; i < file->run_count(); ++i) {
        runs.push_back({file.get(), i});
        results::print_run(runs.back(), out);
    }
    const std::string csv = results::export_csv(runs);
    check(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) >= 1 + cells);
    results::export_json(runs);
    results::export_markdown(runs);
    std::vector<const results::ResultsFile*> files = {file.get()};
    if (runs.size() >= 2) results::print_comparison(results::compare_runs({runs.front(), runs.back()}, files), out);
    return 0;
}
