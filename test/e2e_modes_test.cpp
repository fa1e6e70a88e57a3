// The real program over all six modes with one second per test and no waits.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the shell cannot be started, so a run that never happened cannot
// pass for a success.
struct ProgramRun {
    int exit_code = -1;
    std::string console;
    std::string log;
};

// Runs the program through a shell inside dir, so its log lands there, and gathers standard output
// and standard error together in console.
ProgramRun run_in(const fs::path& dir, const std::string& args) {
    // Headless: the window tests run the binary on a display of their own.
    const std::string command =
        "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" PIXTIMER_BINARY "' " + args + " < /dev/null 2>&1";
    ProgramRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.console.append(chunk, n);
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose has waited for the program to end. Without a log file the text stays
    // empty.
    std::ifstream log(dir / "VideoLOG.txt", std::ios::binary);
    std::stringstream text;
    text << log.rdbuf();
    run.log = text.str();
    return run;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(EndToEnd, AllSixModesReportSixPositiveRates) {
    char name[] = "/tmp/pixtimer_modes_XXXXXX";
    // mkdtemp writes the final name over the X's, hence the writable array and dir being built
    // afterwards.
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path dir = name;
    const ProgramRun run = run_in(dir, "S 1 E 0 R 640 R 800 R 1024");
    // Console and log are already in memory, so the directory goes before an assertion can leave
    // the test early.
    fs::remove_all(dir);
    ASSERT_EQ(run.exit_code, 0) << run.console;

    // In the order the log must have: its n-th result line is held against the n-th entry.
    const struct {
        int width, height, colours;
    } modes[] = {{640, 480, 16}, {640, 480, 256}, {800, 600, 16}, {800, 600, 256}, {1024, 768, 16}, {1024, 768, 256}};
    std::vector<std::string> lines;
    std::istringstream log(run.log);
    for (std::string line; std::getline(log, line);) {
        int w = 0, h = 0, c = 0;
        double rates[6];
        // Only a result line yields all nine numbers; headings and empty lines are passed over.
        if (std::sscanf(line.c_str(), "%d %d %d %lf %lf %lf %lf %lf %lf", &w, &h, &c, &rates[0], &rates[1],
                        &rates[2], &rates[3], &rates[4], &rates[5]) != 9)
            continue;
        const size_t i = lines.size();
        lines.push_back(line);
        // Stops at a seventh result line, before modes is indexed past its end.
        ASSERT_LT(i, std::size(modes)) << line;
        EXPECT_EQ(w, modes[i].width) << line;
        EXPECT_EQ(h, modes[i].height) << line;
        EXPECT_EQ(c, modes[i].colours) << line;
        for (double rate : rates) EXPECT_GT(rate, 0.0) << line;
    }
    EXPECT_EQ(lines.size(), std::size(modes)) << run.log;

    for (const auto& m : modes) {
        const std::string head = "Pixels " + std::to_string(m.width) + " x " + std::to_string(m.height) + " x " +
                                 std::to_string(m.colours) + " Colors";
        EXPECT_EQ(count_of(run.console, head), 1u) << head;
    }
    for (const char* test : {"Putimage       ", "Ellipse        ", "Rectangle Fill ", "Set Pixel      ",
                             "Draw Line      ", "Get/Put Image  "})
        EXPECT_EQ(count_of(run.console, std::string("\n") + test), 6u) << test;
    // Six modes of six tests each, in one pass: 36 report lines.
    EXPECT_EQ(count_of(run.console, " seconds "), 36u);
}

}  // namespace
