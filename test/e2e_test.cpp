// The real program, run as users run it: short settings, a temporary working
// directory, no keyboard.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "report_format.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pixtimer_e2e_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Runs the binary headless in dir_ with stdin from /dev/null; returns its
    // exit code. (The window tests run it on a display of their own.)
    int run(const std::string& args) {
        const std::string command = "cd '" + dir_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" PIXTIMER_BINARY "' " + args +
                                    " </dev/null >stdout.txt 2>stderr.txt";
        const int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    fs::path dir_;
};

TEST_F(EndToEnd, ShortDefaultRunReportsBothModesAndAppendsTheLog) {
    ASSERT_EQ(run("S 1 E 0"), 0) << read_file(dir_ / "stderr.txt");

    const std::string out = read_file(dir_ / "stdout.txt");
    EXPECT_EQ(out.rfind("\n COMMAND Secs 1, Ending 0, \n\n", 0), 0u) << out;
    const std::vector<std::string> lines = report_format::lines_of(out);
    const std::vector<std::string> heads = {"Pixels 640 x 480 x 16 Colors 4 bits/pixel",
                                            "Pixels 640 x 480 x 256 Colors 8 bits/pixel"};
    size_t at = 3;  // echo line, two empty lines
    for (const std::string& head : heads) {
        ASSERT_LT(at + 8, lines.size() + 1) << out;
        EXPECT_EQ(lines[at], "");
        EXPECT_EQ(lines[at + 1], head);
        EXPECT_EQ(lines[at + 2], "");
        EXPECT_TRUE(report_format::is_report(lines, at + 3)) << out;
        for (size_t i = at + 3; i < at + 9; ++i) {
            double seconds = 0;
            report_format::is_report_line(lines[i], lines[i].substr(0, 15), &seconds);
            EXPECT_GE(seconds, 1.0) << lines[i];  // every test ran at least its second
        }
        at += 9;
    }
    EXPECT_EQ(at, lines.size()) << out;

    const std::string log = read_file(dir_ / "VideoLOG.txt");
    const std::string title = "\r\n\r\n       DID Ovevo Rava Version 1.1, ";
    ASSERT_EQ(log.rfind(title, 0), 0u) << log;
    const std::string date = log.substr(title.size(), 26);  // ctime text, its line end as CR LF
    EXPECT_EQ(date.size(), 26u);
    EXPECT_EQ(date.substr(24), "\r\n");
    EXPECT_EQ(date.substr(3, 1) + date.substr(7, 1) + date.substr(10, 1) + date.substr(19, 1), "    ") << date;
    EXPECT_EQ(date.substr(13, 1) + date.substr(16, 1), "::") << date;
    const std::string rest_of_header =
        "                 Portable edition for Linux\r\n\r\n"
        "                    Via Watcom Version 11\r\n\r\n"
        "               .......... Millions of Pixels Per Second ...........\r\n\r\n"
        " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put\r\n\r\n";
    const size_t lines_at = title.size() + date.size() + rest_of_header.size();
    ASSERT_GT(log.size(), lines_at);
    EXPECT_EQ(log.substr(title.size() + date.size(), rest_of_header.size()), rest_of_header);
    const std::vector<std::string> log_lines = report_format::lines_of(log.substr(lines_at));
    ASSERT_EQ(log_lines.size(), 2u) << log;
    EXPECT_TRUE(report_format::is_log_line(log_lines[0])) << log_lines[0];
    EXPECT_TRUE(report_format::is_log_line(log_lines[1])) << log_lines[1];
    EXPECT_EQ(log_lines[0].substr(0, 14), "  640  480  16");
    EXPECT_EQ(log_lines[1].substr(0, 14), "  640  480 256");
}

TEST_F(EndToEnd, BadParameterShowsHelpAndLeavesNoLog) {
    EXPECT_EQ(run("S 20 P"), 0);
    const std::string out = read_file(dir_ / "stdout.txt");
    EXPECT_EQ(out.rfind("\n COMMAND Secs 20, \n\n     HELP  DID Ovevo Rava Version 1.1 ", 0), 0u) << out;
    EXPECT_NE(out.find(" Press any key to end\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "VideoLOG.txt"));
}

}  // namespace
