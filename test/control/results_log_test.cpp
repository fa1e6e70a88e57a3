// The results log's bytes: header and lines with CR LF, appending, wide rates
// and failures to write.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/console_report.h"
#include "control/mode_cycle.h"
#include "control/results_log.h"
#include "control_fixture.h"
#include "report_format.h"
#include "seams.h"
#include "trace_names.h"

namespace {

using control_test::exit_code_of;
using control_test::read_file;
using control_test::write_file;

// Checks the results log byte by byte through its free functions, which work on one open log
// shared by the whole process: open, write the header, write lines, then close or abandon. Writing
// before the open does nothing. A header that cannot be written ends the program with 1, while a
// failed line returns false and leaves the ending to fail_results_log; either way the file loses
// the part that was written. Device files and a file-size limit provoke the failures, and forked
// children append to one file together. The last test ties the test table to the report's lines
// and the log's columns.
const std::string header_bytes =
    "\r\n\r\n       DID Ovevo Rava Version 1.1, Tue Mar  5 09:07:03 1996\r\n"
    "                 Portable edition for Linux\r\n\r\n"
    "                    Via Watcom Version 11\r\n\r\n"
    "               .......... Millions of Pixels Per Second ...........\r\n\r\n"
    " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put\r\n\r\n";

class ResultsLogTest : public control_test::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        mode_.width = 640;
        mode_.height = 480;
        mode_.colour_count = 16;
        // Chosen to show rounding to three decimals: 1234.5678 prints as 1234.568, 0.0005 as 0.001
        // and 99.9999 as 100.000.
        const double rates[test_count] = {12.5, 3.25, 1234.5678, 0.0005, 7, 99.9999};
        // The seconds run from 10 to 15 by index, so two swapped tests would show in the console
        // report.
        for (size_t i = 0; i < test_count; ++i) results_[i] = {10.0 + static_cast<double>(i), rates[i]};
    }
    void TearDown() override {
        // The open log outlives the fixture object, and a test that stops early may leave it open
        // for the next one.
        abandon_results_log();
        ControlTest::TearDown();
    }

    bool open_log(const char* name) { return open_results_log(name, &reason_); }
    // The date ends in a bare LF, which must reach the file as CR LF.
    void write_header() { write_log_header("Tue Mar  5 09:07:03 1996\n"); }
    bool write_line() { return write_log_line(mode_, results_); }

    std::string reason_;

    ScreenMode mode_;
    TestResults results_{};
};

TEST_F(ResultsLogTest, NewFileHoldsHeaderThenLinesWithCrLf) {
    ASSERT_TRUE(open_log("log.txt"));
    write_header();
    EXPECT_EQ(read_file("log.txt"), header_bytes) << "flushed after the header";
    EXPECT_TRUE(write_line());
    mode_.colour_count = 256;
    EXPECT_TRUE(write_line());
    close_results_log();
    EXPECT_EQ(read_file("log.txt"), header_bytes +
                                        "  640  480  16   12.500    3.250 1234.568    0.001    7.000  100.000\r\n"
                                        "  640  480 256   12.500    3.250 1234.568    0.001    7.000  100.000\r\n");
    EXPECT_EQ(console(), "");
}

TEST_F(ResultsLogTest, AppendKeepsTheExistingBytes) {
    const std::string old = "earlier run\r\nno newline at the end";
    // The old text has no newline at its end: the header is put straight after it, with no byte
    // added or changed between them.
    write_file("log.txt", old);
    ASSERT_TRUE(open_log("log.txt"));
    write_header();
    close_results_log();
    EXPECT_EQ(read_file("log.txt"), old + header_bytes);
}

TEST_F(ResultsLogTest, WideRatePushesTheRestOfTheLine) {
    // Ten characters in a column of eight. printf widens the field and cuts nothing, so the later
    // columns move two places right.
    results_[test_putimage].mpixels_per_second = 123456.789;
    ASSERT_TRUE(open_log("log.txt"));
    write_line();
    close_results_log();
    EXPECT_EQ(read_file("log.txt"), "  640  480  16 123456.789    3.250 1234.568    0.001    7.000  100.000\r\n");
}

TEST_F(ResultsLogTest, NothingIsWrittenBeforeTheOpen) {
    write_header();
    write_line();
    close_results_log();
    abandon_results_log();
    // The directory stays empty, so none of these calls creates a file on its own.
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    EXPECT_EQ(console(), "");
}

TEST_F(ResultsLogTest, OpenFailsForAMissingDirectoryADirectoryAPipeOrASocket) {
    // Opening a pipe for writing normally blocks until someone reads it, so the log has to refuse
    // it by its kind and not hang.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A relative name, since sun_path is a short array that a long temporary directory could
    // overflow.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket");
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing/log.txt", "No such file or directory"},
        {".", "Is a directory"},
        {"pipe", "a named pipe, not a file"},
        {"socket", "a socket, not a file"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(open_log(c.name)) << c.name;
        EXPECT_EQ(reason_, c.reason) << c.name;
    }
    close(sock);
    // The failed open must not have created the directory on the way.
    EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST_F(ResultsLogTest, CharacterDevicesAreTakenLikeFiles) {
    EXPECT_TRUE(open_log("/dev/null")) << reason_;
    write_header();
    EXPECT_TRUE(write_line());
    close_results_log();
}

TEST_F(ResultsLogTest, FailedWriteNamesTheFileAndEndsWithOne) {
    // This device opens normally but fails each write with "No space left on device", so the
    // failure comes from the header and not from the open.
    ASSERT_TRUE(open_log("/dev/full"));
    EXPECT_EQ(exit_code_of([this] { write_header(); }), 1);
    EXPECT_EQ(console(), " Cannot write results file /dev/full: No space left on device\n");
}

// A file-size limit just past the header: the header stays, the part of the
// line that fitted is taken off again, and the failure names the file.
TEST_F(ResultsLogTest, FailedLineKeepsWhatWasWrittenBeforeAndLeavesNoPartOfItself) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal kills the process when a write passes the limit. Ignored, it lets the
    // write fail with "File too large" instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // A line takes 70 bytes: 14 for the mode, 54 for six rates and 2 for CR LF. Ten of them fit,
    // so the write is cut short inside the line. Just the soft limit is lowered, so that it can be
    // raised again without privileges.
    limited.rlim_cur = header_bytes.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    ASSERT_TRUE(open_log("log.txt"));
    write_header();
    const bool written = write_line();
    const int code = exit_code_of([] { fail_results_log(); });

    // Put back before the checks, because the limit covers the whole process and would also hit
    // files that googletest writes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(console(), " Cannot write results file log.txt: File too large\n");
    EXPECT_EQ(read_file("log.txt"), header_bytes);
}

// A header that does not fit at all leaves the file as it was.
TEST_F(ResultsLogTest, FailedHeaderLeavesNoPartOfItself) {
    write_file("log.txt", "earlier\r\n");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // The old text takes 9 bytes, which leaves 91 for the header, far fewer than it needs.
    limited.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    ASSERT_TRUE(open_log("log.txt"));
    const int code = exit_code_of([this] { write_header(); });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(read_file("log.txt"), "earlier\r\n");
}

// Runs appending to one log at the same time interleave whole blocks and
// lines, never parts of them.
TEST_F(ResultsLogTest, ConcurrentRunsTearNothing) {
    constexpr int runs = 8, blocks = 40;
    std::vector<pid_t> children;
    for (int r = 0; r < runs; ++r) {
        // Each child opens the log for itself, so the writers share no file position or buffer,
        // just as separate runs would not.
        const pid_t pid = fork();
        if (pid == 0) {
            std::string why;
            if (!open_results_log("log.txt", &why)) _exit(2);
            // The runs write 16 to 23 as their colours, which all fit the column of three.
            mode_.colour_count = 16 + r;
            for (int b = 0; b < blocks; ++b) {
                write_header();
                if (!write_line()) _exit(3);
            }
            close_results_log();
            // _exit skips the test framework's cleanup and the flush of stdio buffers copied from
            // the parent. Codes 2 and 3 tell a failed open from a failed line.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string log = read_file("log.txt");
    int headers = 0, lines = 0;
    // Takes whole headers and lines off the front until nothing is left; a piece that is neither
    // must have been torn.
    while (!log.empty()) {
        if (log.rfind(header_bytes, 0) == 0) {
            log.erase(0, header_bytes.size());
            ++headers;
            continue;
        }
        const size_t end = log.find("\r\n");
        ASSERT_NE(end, std::string::npos) << "a torn line at the end";
        // Keeps the CR, which is_log_line expects at the end; the erase below removes the LF as
        // well.
        const std::string line = log.substr(0, end + 1);
        ASSERT_TRUE(report_format::is_log_line(line)) << "not a whole block or line: " << log.substr(0, 80);
        log.erase(0, end + 2);
        ++lines;
    }
    // 8 runs of 40 blocks give 320 headers and as many lines, so none was lost either.
    EXPECT_EQ(headers, runs * blocks);
    EXPECT_EQ(lines, runs * blocks);
}

// The six tests in their table's order give the report's six lines and the
// log's six rate columns.
TEST_F(ResultsLogTest, TheTestTableGivesTheReportLinesAndLogColumnsInOrder) {
    // The console heading is printed from info, which the fixture does not fill because the log's
    // lines do not need it.
    mode_.info.pixels_across = 640;
    mode_.info.pixels_down = 480;
    mode_.info.colours = 16;
    mode_.info.bits_per_pixel = 4;
    ConsoleReporter().report_mode({mode_, 1, 1, results_});
    EXPECT_EQ(console(),
              "\nPixels 640 x 480 x 16 Colors 4 bits/pixel\n\n"
              "Putimage         10.000 seconds   12.500M pixels/second \n"
              "Ellipse          11.000 seconds    3.250M pixels/second \n"
              "Rectangle Fill   12.000 seconds 1234.568M pixels/second \n"
              "Set Pixel        13.000 seconds    0.001M pixels/second \n"
              "Draw Line        14.000 seconds    7.000M pixels/second \n"
              "Get/Put Image    15.000 seconds  100.000M pixels/second \n");

    std::string columns;
    // Right-aligns each title in 9 places, the width of a space and an "%8.3f": Ellipse has 7
    // letters and gets 2 spaces. A title longer than 9 would make the unsigned count wrap round.
    for (const TestName& test : test_names)
        columns += std::string(9 - std::strlen(test.log_column), ' ') + test.log_column;
    EXPECT_EQ(" Wide High Col" + columns, " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put");
    const std::string names[] = {"putimage", "ellipse", "rectfill", "setpixel", "lineto", "getput"};
    // The table of timed tests must keep the order of the titles, since a result is matched to its
    // name by index alone.
    for (int i = 0; i < test_count; ++i) EXPECT_EQ(timed_tests[i].name, names[i]);
}

}  // namespace
