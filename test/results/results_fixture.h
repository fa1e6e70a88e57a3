// Builders of results logs and run records for the results program's tests, and a scratch directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "program.h"
#include "results.h"
#include "timed/timing_names.h"

namespace results_fixture {

namespace fs = std::filesystem;
inline constexpr std::size_t tests_per_line = 6;  // the benchmark's six, in every line the fixtures write
using Rates = std::array<double, tests_per_line>;

// Every "\n" as CR LF, as the benchmark writes its log.
inline std::string crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A run header as the benchmark writes it (LF line ends; pass through crlf for the real thing). Eleven lines.
inline std::string header(std::string_view date = "Mon Dec 21 02:12:16 2026", std::string_view version = "Version 1.1",
                          std::string_view edition = "Portable edition for Linux") {
    return "\n\n       DID Ovevo Rava " + std::string(version) + ", " + std::string(date) + "\n                 " +
           std::string(edition) +
           "\n\n                    Via Watcom Version 11\n\n"
           "               .......... Millions of Pixels Per Second ...........\n\n"
           " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put\n\n";
}
inline constexpr std::size_t header_lines = 11;

// One mode line without its line end, as printf writes it.
inline std::string mode_text(int width, int height, int colours, const Rates& r) {
    char text[256];
    std::snprintf(text, sizeof text, "%5d %4d %3d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f", width, height, colours, r[0],
                  r[1], r[2], r[3], r[4], r[5]);
    return text;
}
inline std::string mode_line(int width, int height, int colours, const Rates& r) {
    return mode_text(width, height, colours, r) + "\n";
}

// Six rates from one: the tests in a fixed proportion, so a factor shows in every column alike.
inline Rates rates(double scale) {
    return {8809.387 * scale, 4919.556 * scale, 36696.745 * scale,
            581.306 * scale,  3384.016 * scale, 11554.935 * scale};
}

// Run record objects, one line each, with the fields the reader uses.
inline std::string run_object(std::string_view id, std::string_view date_stamp, std::string_view cpu = "Test CPU 9000",
                              double run_seconds = 1) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "{\"type\":\"run\",\"run\":\"%.*s\",\"format\":1,\"program\":\"pixtimer\",\"version\":\"1.1\","
                  "\"edition\":\"Portable edition for Linux\",\"start\":\"2026-12-21T02:12:16+00:00\","
                  "\"date_stamp\":\"%.*s\",\"argv\":[\"S\",\"1\"],\"settings\":{\"run_seconds\":%g,\"passes\":3,"
                  "\"resolutions\":[640],\"colours\":[16],\"ending_delay\":0,\"log_name\":\"VideoLOG.txt\"},"
                  "\"log\":\"VideoLOG.txt\",\"machine\":{\"cpu\":\"%.*s\",\"logical_cores\":4,\"cache_bytes\":"
                  "{\"L1d\":32768,\"L1i\":32768,\"L2\":524288,\"L3\":null},\"memory_bytes\":25769803776,"
                  "\"kernel\":\"Linux 6.1.0-18-amd64 x86_64\",\"governor\":null,\"virtual_machine\":false},"
                  "\"build\":{\"compiler\":\"GCC 12.2.0\",\"build_type\":\"Release\",\"flags\":\"-O2 -DNDEBUG\","
                  "\"vectors\":\"avx2\"},\"display\":{\"backend\":\"headless\",\"sdl_driver\":null}}\n",
                  static_cast<int>(id.size()), id.data(), static_cast<int>(date_stamp.size()), date_stamp.data(),
                  run_seconds, static_cast<int>(cpu.size()), cpu.data());
    return text;
}

inline std::string mode_object(std::string_view id, int width, int height, int colours, int pass, const Rates& r,
                               std::string_view log_line) {
    std::string tests;
    for (std::size_t t = 0; t < tests_per_line; ++t) {
        char test[256];
        std::snprintf(test, sizeof test,
                      "%s{\"name\":\"%s\",\"seconds\":1.0009999999999999,\"mpixels_per_second\":%.17g,"
                      "\"batches\":1425,\"pixels_per_batch\":6184.5}",
                      t == 0 ? "" : ",", test_names[t].name, r[t]);
        tests += test;
    }
    return "{\"type\":\"mode\",\"run\":\"" + std::string(id) + "\",\"mode\":18,\"width\":" + std::to_string(width) +
           ",\"height\":" + std::to_string(height) + ",\"colours\":" + std::to_string(colours) +
           ",\"bits_per_pixel\":4,\"pass\":" + std::to_string(pass) + ",\"passes\":3,\"tests\":[" + tests +
           "],\"log_line\":\"" + std::string(log_line) + "\"}\n";
}

// Two runs' dates and ids, and a log line with the record's mode object for it, the record's rates at full precision.
inline constexpr const char* date_1 = "Mon Dec 21 02:12:16 2026";
inline constexpr const char* date_2 = "Mon Dec 21 02:13:40 2026";
inline constexpr const char* id_1 = "2026-12-21T02:12:16+00:00/4242";
inline constexpr const char* id_2 = "2026-12-21T02:13:40+00:00/4343";
struct Pass {
    std::string line;
    std::string object;
};
inline Pass pass_of(const char* id, int colours, int pass, double scale) {
    const Rates exact = rates(scale * 1.0000001);
    const std::string text = mode_text(640, 480, colours, exact);
    return {text + "\n", mode_object(id, 640, 480, colours, pass, exact, text)};
}

inline std::string end_object(std::string_view id, std::string_view status = "complete") {
    return "{\"type\":\"end\",\"run\":\"" + std::string(id) + "\",\"status\":\"" + std::string(status) +
           "\",\"reason\":null,\"exit_code\":0,\"modes_done\":1}\n";
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory per test, removed after it.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pixtimer_results_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    std::string write(const std::string& name, std::string_view bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path dir_;
};

// The results program in process, run in the scratch directory; out and err hold what it printed.
class ProgramRun : public ScratchDir {
protected:
    int run(std::vector<std::string> args, bool colour = false) {
        args.insert(args.begin(), "pixtimer-results");
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        std::ostringstream out_stream;
        std::ostringstream err_stream;
        const fs::path was = fs::current_path();
        fs::current_path(dir_);
        const int code =
            results::run_results_program(static_cast<int>(argv.size()), argv.data(), out_stream, err_stream, colour);
        fs::current_path(was);
        out = out_stream.str();
        err = err_stream.str();
        return code;
    }

    std::string out;
    std::string err;
};

}  // namespace results_fixture
