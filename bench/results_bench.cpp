// Reading a results log of a million lines: the parser alone on bytes in memory, and a whole file as list reads it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "inputs.h"
#include "log_reader.h"

namespace {

constexpr std::size_t million = 1000000;

// Runs as the benchmark writes them: a header, then six modes of ten passes each, CR LF, until a million lines.
const std::string& million_line_log() {
    static const std::string log = [] {
        std::string text;
        std::size_t lines = 0;
        unsigned seed = 1;
        const int modes[6][3] = {{640, 480, 16},  {640, 480, 256}, {800, 600, 16},
                                 {800, 600, 256}, {1024, 768, 16}, {1024, 768, 256}};
        while (lines < million) {
            text +=
                "\r\n\r\n       DID Ovevo Rava Version 1.1, Mon Dec 21 02:12:16 2026\r\n"
                "                 Portable edition for Linux\r\n\r\n                    Via Watcom Version 11\r\n"
                "\r\n               .......... Millions of Pixels Per Second ...........\r\n\r\n"
                " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put\r\n\r\n";
            lines += 11;
            for (int m = 0; m < 6 && lines < million; ++m) {
                for (int pass = 0; pass < 10 && lines < million; ++pass) {
                    double r[6];
                    for (double& v : r) {
                        seed = seed * 1103515245u + 12345u;
                        v = static_cast<double>(seed >> 8 & 0xffffff) / 512.0;  // 0 to 32768, some wider than 8
                    }
                    char line[160];
                    std::snprintf(line, sizeof line, "%5d %4d %3d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\r\n", modes[m][0],
                                  modes[m][1], modes[m][2], r[0], r[1], r[2], r[3], r[4], r[5]);
                    text += line;
                    ++lines;
                }
            }
        }
        return text;
    }();
    return log;
}

void BM_ReadLogInMemory(benchmark::State& state) {
    const std::string& log = million_line_log();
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

// From the file system as a command reads it: whole file, binary check, parse, notes.
void BM_LoadLogFile(benchmark::State& state) {
    char path[] = "/tmp/pixtimer_results_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("cannot make a temporary file");
        return;
    }
    close(fd);
    std::ofstream(path, std::ios::binary) << million_line_log();
    for (auto _ : state) {
        std::ostringstream err;
        results::Inputs inputs(err);
        benchmark::DoNotOptimize(inputs.file(path));
    }
    std::remove(path);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(million));
}
BENCHMARK(BM_LoadLogFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
