// The results log's bytes: header and lines with CR LF, appending, wide rates
// and failures to write.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "control_fixture.h"
#include "mode_layout.h"
#include "results_log.h"
#include "seams.h"
#include "shared.h"

namespace {

using control_test::exit_code_of;
using control_test::read_file;
using control_test::write_file;

// One CR LF follows the date although the stamp set in SetUp ends in a newline of its own, so that
// newline must become the line end and no second one may be added.
const std::string header_bytes =
    "\r\n\r\n       DID Ovevo Rava Version 1.1, Tue Mar  5 09:07:03 1996\r\n"
    "                 Portable edition for Linux\r\n\r\n"
    "                    Via Watcom Version 11\r\n\r\n"
    "               .......... Millions of Pixels Per Second ...........\r\n\r\n"
    " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put\r\n\r\n";

// The log's writer takes no arguments but reads shared globals, so SetUp fills them with fixed
// values and a test changes one just before the line it affects.
class ResultsLogTest : public control_test::ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        std::snprintf(date_stamp, sizeof date_stamp, "%s", "Tue Mar  5 09:07:03 1996\n");
        layout.screen_width = 640;
        layout.screen_height = 480;
        layout.colour_count = 16;
        // Chosen to show rounding to three decimals: 1234.5678 gives 1234.568, 0.0005 gives 0.001
        // and 99.9999 gives 100.000.
        const double rates[test_count] = {12.5, 3.25, 1234.5678, 0.0005, 7, 99.9999};
        for (int i = 0; i < test_count; ++i) test_results[i] = {10.0 + i, rates[i]};
    }
    void TearDown() override {
        abandon_results_log();
        ControlTest::TearDown();
    }
};

TEST_F(ResultsLogTest, NewFileHoldsHeaderThenLinesWithCrLf) {
    ASSERT_TRUE(open_results_log("log.txt"));
    write_log_header();
    EXPECT_EQ(read_file("log.txt"), header_bytes) << "flushed after the header";
    write_log_line();
    layout.colour_count = 256;
    write_log_line();
    close_results_log();
    EXPECT_EQ(read_file("log.txt"), header_bytes +
                                        "  640  480  16   12.500    3.250 1234.568    0.001    7.000  100.000\r\n"
                                        "  640  480 256   12.500    3.250 1234.568    0.001    7.000  100.000\r\n");
    EXPECT_EQ(console(), "");
}

TEST_F(ResultsLogTest, AppendKeepsTheExistingBytes) {
    const std::string old = "earlier run\r\nno newline at the end";
    write_file("log.txt", old);
    ASSERT_TRUE(open_results_log("log.txt"));
    write_log_header();
    close_results_log();
    EXPECT_EQ(read_file("log.txt"), old + header_bytes);
}

TEST_F(ResultsLogTest, WideRatePushesTheRestOfTheLine) {
    // A rate takes a blank and at least eight characters. This one needs ten, so the columns after
    // it shift right by two and no digit is cut.
    test_results[test_putimage].mpixels_per_second = 123456.789;
    ASSERT_TRUE(open_results_log("log.txt"));
    write_log_line();
    close_results_log();
    EXPECT_EQ(read_file("log.txt"),
              "  640  480  16 123456.789    3.250 1234.568    0.001    7.000  100.000\r\n");
}

TEST_F(ResultsLogTest, NothingIsWrittenBeforeTheOpen) {
    write_log_header();
    write_log_line();
    close_results_log();
    abandon_results_log();
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    EXPECT_EQ(console(), "");
}

TEST_F(ResultsLogTest, OpenFailsForAMissingDirectoryOrADirectory) {
    EXPECT_FALSE(open_results_log("missing/log.txt"));
    EXPECT_FALSE(open_results_log("."));
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(ResultsLogTest, FailedWriteNamesTheFileAndEndsWithOne) {
    // /dev/full can be opened but refuses written data with ENOSPC, so the failure comes from the
    // write and not from the open.
    ASSERT_TRUE(open_results_log("/dev/full"));
    EXPECT_EQ(exit_code_of([] { write_log_header(); }), 1);
    EXPECT_EQ(console(), " Cannot write results file /dev/full: No space left on device\n");
}

// A file-size limit just past the header: the header stays, the line fails.
TEST_F(ResultsLogTest, FailedLineKeepsWhatWasWrittenBefore) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when the limit is crossed. With it ignored the write
    // fails with EFBIG, whose message is expected below.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // The header fits and the 70-byte line does not. Up to ten bytes of the line may still reach
    // the file, which is why the last check compares just the header's length.
    limited.rlim_cur = header_bytes.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    ASSERT_TRUE(open_results_log("log.txt"));
    write_log_header();
    const int code = exit_code_of([] { write_log_line(); });

    // The limit and the handler belong to the whole process, so both are put back before the
    // results are checked.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(console(), " Cannot write results file log.txt: File too large\n");
    EXPECT_EQ(read_file("log.txt").substr(0, header_bytes.size()), header_bytes);
}

}  // namespace
