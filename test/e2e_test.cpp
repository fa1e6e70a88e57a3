// The real program, run as users run it: short settings, a temporary working
// directory, no keyboard.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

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

    // Runs the binary in dir_ with stdin from /dev/null; returns its exit code.
    int run(const std::string& args) {
        const std::string command = "cd '" + dir_.string() + "' && '" PIXTIMER_BINARY "' " + args +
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
    const std::string result = " +\\d+\\.\\d{3} seconds +\\d+\\.\\d{3}M pixels/second \n";
    const std::string tests = "Putimage      " + result + "Ellipse       " + result + "Rectangle Fill" + result +
                              "Set Pixel     " + result + "Draw Line     " + result + "Get/Put Image " + result;
    EXPECT_TRUE(std::regex_search(out, std::regex("\nPixels 640 x 480 x 16 Colors 4 bits/pixel\n\n" + tests +
                                                  "\nPixels 640 x 480 x 256 Colors 8 bits/pixel\n\n" + tests + "$")))
        << out;
    // Every test ran for at least its second.
    std::smatch m;
    const std::regex seconds(" +(\\d+\\.\\d{3}) seconds");
    int reported = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), seconds); it != std::sregex_iterator(); ++it) {
        EXPECT_GE(std::stod((*it)[1]), 1.0);
        ++reported;
    }
    EXPECT_EQ(reported, 12);

    const std::string log = read_file(dir_ / "VideoLOG.txt");
    const std::string rate = " +\\d+\\.\\d{3}";
    EXPECT_TRUE(std::regex_match(
        log, std::regex("\r\n\r\n       DID Ovevo Rava Version 1\\.1, \\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\r\n"
                        " {17}Portable edition for Linux\r\n\r\n"
                        " {20}Via Watcom Version 11\r\n\r\n"
                        " {15}\\.{10} Millions of Pixels Per Second \\.{11}\r\n\r\n"
                        " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put\r\n\r\n"
                        "  640  480  16" + rate + rate + rate + rate + rate + rate + "\r\n"
                        "  640  480 256" + rate + rate + rate + rate + rate + rate + "\r\n")))
        << log;
}

TEST_F(EndToEnd, BadParameterShowsHelpAndLeavesNoLog) {
    EXPECT_EQ(run("S 20 P"), 0);
    const std::string out = read_file(dir_ / "stdout.txt");
    EXPECT_EQ(out.rfind("\n COMMAND Secs 20, \n\n     HELP  DID Ovevo Rava Version 1.1 ", 0), 0u) << out;
    EXPECT_NE(out.find(" Press any key to end\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "VideoLOG.txt"));
}

}  // namespace
