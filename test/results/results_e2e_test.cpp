// The real pixtimer-results binary on files, and on a log the real benchmark has just written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "results/results_fixture.h"

namespace {

using namespace results_fixture;

class ResultsBinary : public ScratchDir {
protected:
    // Runs a program in dir_ with stdin from /dev/null; returns its exit code, output in stdout.txt and stderr.txt.
    int run(const std::string& program, const std::string& args) {
        const std::string command = "cd '" + dir_.string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY -u PIXTIMER_DISPLAY '" + program + "' " +
                                    args + " </dev/null >stdout.txt 2>stderr.txt";
        const int status = std::system(command.c_str());
        out = read_file(dir_ / "stdout.txt");
        err = read_file(dir_ / "stderr.txt");
        if (status == -1 || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    int results(const std::string& args) { return run(PIXTIMER_RESULTS_BINARY, args); }

    std::string out;
    std::string err;
};

TEST_F(ResultsBinary, ExitCodes) {
    EXPECT_EQ(results("--help"), 0);
    EXPECT_NE(out.find("compare"), std::string::npos) << out;
    EXPECT_EQ(results("--version"), 0);
    EXPECT_EQ(out, "pixtimer-results 1.1\n");
    EXPECT_EQ(results("show"), 2);
    EXPECT_NE(err.find("RUN is required"), std::string::npos) << err;
    EXPECT_EQ(results("show nothing.txt"), 1);
    EXPECT_EQ(err, "nothing.txt: cannot read: No such file or directory\n");
}

TEST_F(ResultsBinary, ListsALogWithItsRecord) {
    const char* date = "Mon Dec 21 02:12:16 2026";
    const char* id = "2026-12-21T02:12:16+00:00/4242";
    const std::string text = mode_text(640, 480, 16, rates(1));
    write("VideoLOG.txt", crlf(header(date) + text + "\n"));
    write("VideoLOG.txt.jsonl",
          run_object(id, date) + mode_object(id, 640, 480, 16, 1, rates(1), text) + end_object(id));
    ASSERT_EQ(results("list VideoLOG.txt"), 0) << err;
    EXPECT_EQ(out,
              "VideoLOG.txt  (record VideoLOG.txt.jsonl): 1 run\n"
              "    1  Mon Dec 21 02:12:16 2026  passes 1   640x480x16\n"
              "       machine: Test CPU 9000, 4 logical cores, 24 GiB,\n"
              "                Linux 6.1.0-18-amd64 x86_64\n"
              "       build:   GCC 12.2.0 Release -O2 -DNDEBUG, avx2 rows, headless display,\n"
              "                1 s per test\n"
              "       proof:   not checked\n");
    EXPECT_EQ(err, "");
}

// The benchmark's own log and record, read back: three passes of one mode,
// an object of the record for every line of the log, the record's rates
// rounding to the log's, and the log alone giving those rates at three
// decimals.
TEST_F(ResultsBinary, ReadsWhatTheBenchmarkWrites) {
    ASSERT_EQ(run(PIXTIMER_BINARY, "S 1 E 0 P 3 C 16"), 0) << err;
    ASSERT_EQ(results("list VideoLOG.txt"), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_NE(out.find("VideoLOG.txt  (record VideoLOG.txt.jsonl): 1 run\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  passes 3   640x480x16\n"), std::string::npos) << out;
    EXPECT_NE(out.find("headless display,"), std::string::npos) << out;
    EXPECT_NE(out.find(" 1 s per test\n"), std::string::npos) << out;
    EXPECT_NE(out.find("       proof:   verified throughout (18 tests)\n"), std::string::npos) << out;

    ASSERT_EQ(results("export VideoLOG.txt --format json"), 0) << err;
    const nlohmann::json with_record = nlohmann::json::parse(out);
    ASSERT_EQ(with_record.size(), 3u * 6u);
    // The log's lines, as the rates they print.
    std::vector<std::string> logged;
    const std::string log = read_file(dir_ / "VideoLOG.txt");
    for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        if (log.compare(at, 14, "  640  480  16") == 0) logged.push_back(log.substr(at + 14, end - at - 14));
    ASSERT_EQ(logged.size(), 3u);
    for (size_t pass = 0; pass < 3; ++pass) {
        std::string again;
        for (size_t t = 0; t < 6; ++t) {
            const nlohmann::json& row = with_record[pass * 6 + t];
            EXPECT_EQ(row["source"], "record");
            EXPECT_EQ(row["pass"], pass + 1);
            EXPECT_GE(row["seconds"].get<double>(), 1.0);
            char rate[40];
            std::snprintf(rate, sizeof rate, " %8.3f", row["mpixels_per_second"].get<double>());
            again += rate;
        }
        EXPECT_EQ(again, logged[pass]);
    }

    std::filesystem::rename(dir_ / "VideoLOG.txt.jsonl", dir_ / "hidden.jsonl");
    ASSERT_EQ(results("export VideoLOG.txt --format json"), 0) << err;
    const nlohmann::json log_only = nlohmann::json::parse(out);
    ASSERT_EQ(log_only.size(), with_record.size());
    for (size_t i = 0; i < log_only.size(); ++i) {
        EXPECT_EQ(log_only[i]["source"], "log");
        EXPECT_NEAR(log_only[i]["mpixels_per_second"].get<double>(), with_record[i]["mpixels_per_second"].get<double>(),
                    0.0005 + 1e-9);
    }

    // Three passes on each side fall short of a verdict by the passes, and one run has no history; with
    // the record put away, no cell's pixel proof is known.
    ASSERT_EQ(results("compare VideoLOG.txt VideoLOG.txt:1"), 0) << err;
    size_t cells = 0;
    for (size_t at = 0; (at = out.find("    1.000  cannot judge", at)) != std::string::npos; ++at) ++cells;
    EXPECT_EQ(cells, 6u) << out;
}

}  // namespace
