// Reading a results log of a million lines: the parser alone on bytes in memory, a whole file as list reads it, and
// the commands on a million-line log with its run record (list, show of one run, compare of two).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "inputs.h"
#include "log_reader.h"
#include "program.h"

namespace {

constexpr std::size_t million = 1000000;

struct Files {
    std::string log;
    std::string record;
};

// Runs as the benchmark writes them: a header, then six modes of ten passes each, CR LF, until a million lines; and
// beside them the record's objects as the benchmark writes them, a mode object of six tests per log line.
const Files& million_line_files() {
    static const Files files = [] {
        Files f;
        std::size_t lines = 0;
        unsigned seed = 1;
        const int modes[6][3] = {{640, 480, 16},  {640, 480, 256}, {800, 600, 16},
                                 {800, 600, 256}, {1024, 768, 16}, {1024, 768, 256}};
        const char* const names[6] = {"putimage", "ellipse", "rectfill", "setpixel", "lineto", "getput"};
        for (int run = 0; lines < million; ++run) {
            char date[64];
            std::snprintf(date, sizeof date, "Mon Dec 21 %02d:%02d:%02d 2026", run / 3600 % 24, run / 60 % 60,
                          run % 60);
            const std::string id = "2026-12-21T00:00:00+00:00/" + std::to_string(run + 1000);
            f.log +=
                std::string("\r\n\r\n       DID Ovevo Rava Version 1.1, ") + date +
                "\r\n                 Portable edition for Linux\r\n\r\n                    Via Watcom Version 11\r\n"
                "\r\n               .......... Millions of Pixels Per Second ...........\r\n\r\n"
                " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put\r\n\r\n";
            f.record +=
                "{\"type\":\"run\",\"run\":\"" + id +
                "\",\"format\":1,\"program\":\"pixtimer\",\"version\":\"1.1\",\"edition\":\"Portable edition "
                "for Linux\",\"start\":\"2026-12-21T00:00:00+00:00\",\"date_stamp\":\"" +
                date +
                "\",\"host\":\"bench-host\",\"label\":null,\"argv\":[\"P\",\"10\",\"R\",\"640\"],"
                "\"settings\":{\"run_seconds\":10,\"passes\":10,\"resolutions\":[640,800,1024],"
                "\"colours\":[16,256],\"ending_delay\":0,\"log_name\":\"VideoLOG.txt\"},\"log\":\"VideoLOG.txt\","
                "\"machine\":{\"cpu\":\"Bench CPU\",\"logical_cores\":4,\"cache_bytes\":{\"L1d\":32768,"
                "\"L1i\":32768,\"L2\":524288,\"L3\":33554432},\"memory_bytes\":25769803776,\"kernel\":\"Linux "
                "6.1.0-18-amd64 x86_64\",\"governor\":null,\"virtual_machine\":\"kvm\"},\"build\":{\"compiler\":"
                "\"GCC 12.2.0\",\"build_type\":\"Release\",\"flags\":\"-O2 -DNDEBUG\",\"vectors\":\"avx2\"},"
                "\"display\":{\"backend\":\"headless\",\"sdl_driver\":null}}\n";
            lines += 11;
            for (int m = 0; m < 6 && lines < million; ++m) {
                for (int pass = 0; pass < 10 && lines < million; ++pass) {
                    double r[6];
                    for (double& v : r) {
                        seed = seed * 1103515245u + 12345u;
                        v = static_cast<double>(seed >> 8 & 0xffffff) / 512.0;  // 0 to 32768, some wider than 8
                    }
                    char line[160];
                    std::snprintf(line, sizeof line, "%5d %4d %3d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f", modes[m][0],
                                  modes[m][1], modes[m][2], r[0], r[1], r[2], r[3], r[4], r[5]);
                    f.log += line;
                    f.log += "\r\n";
                    std::string tests;
                    for (int t = 0; t < 6; ++t) {
                        char test[256];
                        std::snprintf(test, sizeof test,
                                      "%s{\"name\":\"%s\",\"seconds\":10.000999999999999,\"mpixels_per_second\":%.17g,"
                                      "\"batches\":14250,\"pixels_per_batch\":6184.5}",
                                      t == 0 ? "" : ",", names[t], r[t]);
                        tests += test;
                    }
                    f.record += "{\"type\":\"mode\",\"run\":\"" + id +
                                "\",\"mode\":18,\"width\":" + std::to_string(modes[m][0]) +
                                ",\"height\":" + std::to_string(modes[m][1]) +
                                ",\"colours\":" + std::to_string(modes[m][2]) +
                                ",\"bits_per_pixel\":4,\"pass\":" + std::to_string(pass + 1) +
                                ",\"passes\":10,\"tests\":[" + tests + "],\"log_line\":\"" + line + "\"}\n";
                    ++lines;
                }
            }
            f.record += "{\"type\":\"end\",\"run\":\"" + id +
                        "\",\"status\":\"complete\",\"reason\":null,\"exit_code\":0,\"modes_done\":60}\n";
        }
        return f;
    }();
    return files;
}

// The files in a directory of their own; PIXTIMER_BENCH_KEEP=DIR writes them there and leaves them, for measuring
// the program's memory from outside (/usr/bin/time -v pixtimer-results list DIR/VideoLOG.txt).
class BenchDir {
public:
    BenchDir(bool with_record) {
        const char* keep = std::getenv("PIXTIMER_BENCH_KEEP");
        if (keep != nullptr && *keep != '\0') {
            dir_ = keep;
            keep_ = true;
            std::filesystem::create_directories(dir_);
        } else {
            std::string pattern = (std::filesystem::temp_directory_path() / "pixtimer_results_bench_XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) return;
            dir_ = pattern;
        }
        std::ofstream(dir_ / "VideoLOG.txt", std::ios::binary) << million_line_files().log;
        if (with_record) std::ofstream(dir_ / "VideoLOG.txt.jsonl", std::ios::binary) << million_line_files().record;
    }
    ~BenchDir() {
        std::error_code ignored;
        if (!keep_ && !dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    bool ready() const { return !dir_.empty(); }
    std::string log() const { return (dir_ / "VideoLOG.txt").string(); }

private:
    std::filesystem::path dir_;
    bool keep_ = false;
};

void BM_ReadLogInMemory(benchmark::State& state) {
    const std::string& log = million_line_files().log;
    std::size_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string bytes = log;  // read_log keeps its bytes; the copy is not the parser's cost
        state.ResumeTiming();
        const results::LogFile file = results::read_log(std::move(bytes));
        runs = file.runs.size();
        benchmark::DoNotOptimize(file.runs.data());
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(million));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_ReadLogInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the file system as a command opens it: the line scan of the log (and of its record), no run read.
void BM_OpenLogFile(benchmark::State& state) {
    const BenchDir dir(state.range(0) != 0);
    if (!dir.ready()) {
        state.SkipWithError("cannot make a temporary directory");
        return;
    }
    for (auto _ : state) {
        std::ostringstream err;
        results::Inputs inputs(err);
        benchmark::DoNotOptimize(inputs.file(dir.log()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(million));
}
BENCHMARK(BM_OpenLogFile)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The commands as users run them, on the log with its record: list, show of one run, compare of the last two.
void BM_Command(benchmark::State& state, std::vector<std::string> args) {
    const BenchDir dir(true);
    if (!dir.ready()) {
        state.SkipWithError("cannot make a temporary directory");
        return;
    }
    args.insert(args.begin(), "pixtimer-results");
    for (std::string& arg : args) {
        if (arg.starts_with("LOG")) arg = dir.log() + arg.substr(3);
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = results::run_results_program(static_cast<int>(argv.size()), argv.data(), out, err);
        if (code != 0) state.SkipWithError(err.str().c_str());
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK_CAPTURE(BM_Command, list, {"list", "LOG"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Command, show, {"show", "LOG:5000"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Command, compare, {"compare", "LOG"})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
