// The real program, run as users run it: short settings, a temporary working
// directory, no keyboard, headless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/memory_limits.h"
#include "platform/host/pseudo_terminal.h"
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
    int run(const std::string& args) { return run_with(args, "</dev/null >stdout.txt 2>stderr.txt"); }

    // The same with the standard descriptors as the redirections say (and
    // what comes before the program on its command line, and variables of
    // its environment).
    int run_with(const std::string& args, const std::string& redirections, const std::string& before = "",
                 const std::string& variables = "") {
        const std::string command = "cd '" + dir_.string() + "' && " + before +
                                    "env -u DISPLAY -u WAYLAND_DISPLAY -u PIXTIMER_DISPLAY " + variables + " '" +
                                    PIXTIMER_BINARY "' " + args + " " + redirections;
        const int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    fs::path dir_;
};

using report_format::without_system_warnings;

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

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

// Two runs at once on one log: the second finds the first's lock held and
// says so on standard error (never on standard output), its record keeps it,
// and both logs blocks are whole.
TEST_F(EndToEnd, SecondRunAtOnceSeesTheFirstAndBothFinishWhole) {
    const std::string run = "env -u DISPLAY -u WAYLAND_DISPLAY -u PIXTIMER_DISPLAY XDG_RUNTIME_DIR='" + dir_.string() +
                            "' '" PIXTIMER_BINARY "' S 1 E 0 R 640 C 16 </dev/null ";
    const std::string both = "cd '" + dir_.string() + "' && { " + run + ">out1.txt 2>err1.txt & sleep 0.5; " + run +
                             ">out2.txt 2>err2.txt; code=$?; wait $! && exit $code; }";
    ASSERT_EQ(std::system(both.c_str()), 0);

    const std::string warning = "pixtimer: warning: Another PIXTIMER is running on this machine (it holds " +
                                (dir_ / "pixtimer.lock").string() + "): the two runs slow each other down.\n";
    EXPECT_EQ(read_file(dir_ / "err1.txt").find("Another PIXTIMER"), std::string::npos);
    EXPECT_NE(read_file(dir_ / "err2.txt").find(warning), std::string::npos) << read_file(dir_ / "err2.txt");
    for (const char* out : {"out1.txt", "out2.txt"}) {
        EXPECT_EQ(read_file(dir_ / out).find("Another PIXTIMER"), std::string::npos);
        EXPECT_TRUE(report_format::is_report(report_format::lines_of(read_file(dir_ / out)), 6)) << out;
    }
    const std::vector<std::string> lines = report_format::lines_of(read_file(dir_ / "VideoLOG.txt"));
    EXPECT_EQ(lines.size(), 24u);  // two headers of eleven lines, two result lines, in whichever order
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), report_format::is_log_line), 2);

    const std::vector<std::string> record = report_format::lines_of(read_file(dir_ / "VideoLOG.txt.jsonl"));
    EXPECT_EQ(
        std::count_if(record.begin(), record.end(),
                      [](const std::string& line) { return line.find("\"other_run\":true") != std::string::npos; }),
        1);
    EXPECT_EQ(
        std::count_if(record.begin(), record.end(),
                      [](const std::string& line) { return line.find("\"other_run\":false") != std::string::npos; }),
        1);
}

// The real program on one CPU beside a busy loop that this test pins to the
// same CPU, starts before the run and stops after it: the thread gets about
// half of the wall time, and the record marks every test interfered.
TEST_F(EndToEnd, LoopBesideABusyLoopOnItsCoreIsInterfered) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    size_t cpu = CPU_SETSIZE - 1;
    while (cpu > 0 && !CPU_ISSET(cpu, &allowed)) --cpu;
    const pid_t busy = fork();
    ASSERT_GE(busy, 0);
    if (busy == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        volatile unsigned long spin = 0;
        for (;;) spin = static_cast<unsigned long>(spin) + 1;
    }
    const std::string command =
        "cd '" + dir_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u PIXTIMER_DISPLAY taskset -c " +
        std::to_string(cpu) + " '" PIXTIMER_BINARY "' S 1 E 0 R 640 C 16 </dev/null >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    kill(busy, SIGKILL);
    waitpid(busy, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir_ / "stderr.txt");

    const std::string record = read_file(dir_ / "VideoLOG.txt.jsonl");
    EXPECT_EQ(count_of(record, "\"interfered\":true"), 6u) << record;
    // Each lost share is about a half, more on a machine busy besides.
    for (size_t at = record.find("\"lost\":"); at != std::string::npos; at = record.find("\"lost\":", at + 1)) {
        const double lost = std::strtod(record.c_str() + at + 7, nullptr);
        EXPECT_GT(lost, 0.3);
    }
}

TEST_F(EndToEnd, BadParameterShowsHelpAndLeavesNoLog) {
    EXPECT_EQ(run("S 20 P"), 0);
    const std::string out = read_file(dir_ / "stdout.txt");
    EXPECT_EQ(out.rfind("\n COMMAND Secs 20, \n\n     HELP  DID Ovevo Rava Version 1.1 ", 0), 0u) << out;
    EXPECT_NE(out.find(" Press any key to end\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "VideoLOG.txt"));
}

// The larger modes, one run each so that they run side by side (the default
// run above has the two 640 x 480 modes): each reports and logs six positive
// rates.
struct ModeCase {
    const char* name;
    const char* args;
    int width, height, colours;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class LargerModes : public EndToEnd, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LargerModes, ReportAndLogSixPositiveRates) {
    const ModeCase& m = GetParam();
    ASSERT_EQ(run(std::string("S 1 E 0 ") + m.args), 0) << read_file(dir_ / "stderr.txt");
    const std::string console = read_file(dir_ / "stdout.txt");
    std::vector<std::string> lines;
    std::istringstream log(read_file(dir_ / "VideoLOG.txt"));
    for (std::string line; std::getline(log, line);) {
        int w = 0, h = 0, c = 0;
        double rates[6];
        if (std::sscanf(line.c_str(), "%d %d %d %lf %lf %lf %lf %lf %lf", &w, &h, &c, &rates[0], &rates[1], &rates[2],
                        &rates[3], &rates[4], &rates[5]) != 9)
            continue;
        lines.push_back(line);
        EXPECT_EQ(w, m.width) << line;
        EXPECT_EQ(h, m.height) << line;
        EXPECT_EQ(c, m.colours) << line;
        for (double rate : rates) EXPECT_GT(rate, 0.0) << line;
    }
    EXPECT_EQ(lines.size(), 1u);

    const std::string head = "\nPixels " + std::to_string(m.width) + " x " + std::to_string(m.height) + " x " +
                             std::to_string(m.colours) + " Colors";
    EXPECT_EQ(count_of(console, head), 1u) << head;
    const std::vector<std::string> report = report_format::lines_of(console);
    ASSERT_GE(report.size(), 6u);
    EXPECT_TRUE(report_format::is_report(report, report.size() - 6)) << console;
}

INSTANTIATE_TEST_SUITE_P(Modes, LargerModes,
                         ::testing::Values(ModeCase{"m800x600x16", "R 800 C 16", 800, 600, 16},
                                           ModeCase{"m800x600x256", "R 800 C 256", 800, 600, 256},
                                           ModeCase{"m1024x768x16", "R 1024 C 16", 1024, 768, 16},
                                           ModeCase{"m1024x768x256", "R 1024 C 256", 1024, 768, 256}),
                         [](const auto& p) { return std::string(p.param.name); });

// Standard output closed at start, full, or a pipe whose reader has gone:
// the log is never opened on its number and never takes the report, the lost
// report is said on standard error with exit code 1, and the record keeps an
// object for every line of the log and says how the run ended. A closed pipe
// stops the run after the report it lost, as one stop signal would.
struct DescriptorCase {
    const char* name;
    const char* redirections;  // of the program; "| ..." pipes its output to that reader
    int code;
    const char* error;  // standard error, when it can be read
    size_t log_lines;
    const char* end_reason;  // the record's, null when complete
};

void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }

class StandardDescriptors : public EndToEnd, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(StandardDescriptors, LeaveTheLogAloneAndSayTheLostReport) {
    const DescriptorCase& c = GetParam();
    const std::string redirections = c.redirections;
    int code;
    if (redirections.rfind("| ", 0) == 0) {
        // The program's own exit code, not the reader's.
        code = run_with("S 1 E 0 P 2 C 16", "</dev/null 2>stderr.txt; echo $? > code.txt; } " + redirections, "{ ");
        code = std::atoi(read_file(dir_ / "code.txt").c_str());
    } else {
        code = run_with("S 1 E 0 P 2 C 16", c.redirections);
    }
    EXPECT_EQ(code, c.code);
    if (c.error != nullptr) {
        EXPECT_EQ(without_system_warnings(read_file(dir_ / "stderr.txt")), c.error);
    }
    const std::string log = read_file(dir_ / "VideoLOG.txt");
    EXPECT_EQ(log.find("COMMAND"), std::string::npos) << "the report went into the log";
    const std::vector<std::string> lines = report_format::lines_of(log);
    ASSERT_EQ(lines.size(), 11u + c.log_lines) << log;  // the header's eleven lines and the result lines
    for (size_t i = 11; i < lines.size(); ++i) EXPECT_TRUE(report_format::is_log_line(lines[i])) << lines[i];

    const std::string record = read_file(dir_ / "VideoLOG.txt.jsonl");
    EXPECT_EQ(count_of(record, "{\"type\":\"mode\""), c.log_lines) << record;
    const std::string end = c.end_reason == nullptr ? "\"reason\":null" : std::string("\"reason\":\"") + c.end_reason;
    EXPECT_EQ(count_of(record, "{\"type\":\"end\""), 1u) << record;
    EXPECT_NE(record.find(end + "\",\"exit_code\":" + std::to_string(c.code)), std::string::npos) << record;
}

constexpr const char* lost_report = "Cannot write to standard output";

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardDescriptors,
    ::testing::Values(
        DescriptorCase{"stdout_closed", "</dev/null >&- 2>stderr.txt", 1,
                       "pixtimer: cannot write to standard output: Bad file descriptor\n", 2, lost_report},
        DescriptorCase{"all_three_closed", "<&- >&- 2>&-", 1, nullptr, 2, lost_report},
        DescriptorCase{"stdout_full", "</dev/null >/dev/full 2>stderr.txt", 1,
                       "pixtimer: cannot write to standard output: No space left on device\n", 2, lost_report},
        DescriptorCase{"stdout_a_pipe_closed_by_its_reader", "| head -c 20 >/dev/null", 1,
                       "pixtimer: cannot write to standard output: Broken pipe\n", 1, "Standard output closed"}),
    [](const auto& p) { return std::string(p.param.name); });

// A device as the log: the lines go to it, no record is made beside it (a
// device's folder is no place for a file), and standard error says so once;
// the console's text is the benchmark's alone. Device nodes of the test's own.
TEST_F(EndToEnd, ADeviceAsTheLogGetsNoRecordBesideIt) {
    if (geteuid() != 0) GTEST_SKIP() << "mknod needs root";
    ASSERT_EQ(mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod((dir_ / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
    fs::create_symlink("null", dir_ / "stdout");
    for (const char* log : {"null", "zero", "stdout"}) {
        SCOPED_TRACE(log);
        EXPECT_EQ(run(std::string("S 1 E 0 C 16 L ") + log), 0);
        EXPECT_EQ(without_system_warnings(read_file(dir_ / "stderr.txt")),
                  std::string("pixtimer: no run record: the results log ") + log +
                      " is a character device, not a regular file\n");
        EXPECT_FALSE(fs::exists(dir_ / (std::string(log) + ".jsonl")));
        const std::string out = read_file(dir_ / "stdout.txt");
        EXPECT_EQ(out.find("record"), std::string::npos) << out;
        EXPECT_NE(out.find("Get/Put Image"), std::string::npos) << out;
    }
    EXPECT_TRUE(fs::is_character_file(dir_ / "null"));
}

// A desktop named that does not answer: the run goes on headless and says
// so on standard error; the record names the display used.
TEST_F(EndToEnd, AnUnreachableDesktopIsSaid) {
    ASSERT_EQ(run_with("S 1 E 0 C 16", "</dev/null >stdout.txt 2>stderr.txt", "", "DISPLAY=:2917"), 0);
    const std::string err = without_system_warnings(read_file(dir_ / "stderr.txt"));
    EXPECT_EQ(err.rfind("pixtimer: DISPLAY=:2917: ", 0), 0u) << err;
    EXPECT_NE(err.find("; running headless\n"), std::string::npos) << err;
    EXPECT_EQ(count_of(err, "\n"), 1u) << err;
    EXPECT_NE(read_file(dir_ / "VideoLOG.txt.jsonl").find("\"backend\":\"headless\""), std::string::npos);
}

// Headless under every limit of the memory table: the run ends whole or says
// it ran out of memory, never a signal (the window and the terminal display
// have the same table in their own tests).
TEST_F(EndToEnd, HeadlessUnderMemoryLimits) {
    if (memory_limits::skip_reason != nullptr) GTEST_SKIP() << memory_limits::skip_reason;
    const auto outcomes = memory_limits::run_all(memory_limits::limits(PIXTIMER_BINARY), [&](long kb) {
        return memory_limits::run_direct(PIXTIMER_BINARY, dir_, kb, "PIXTIMER_DISPLAY=none");
    });
    for (const memory_limits::Outcome& o : outcomes) memory_limits::expect_clean_end(o);
    memory_limits::expect_both_ends(outcomes);
}

}  // namespace

namespace {

// A headless run with standard error on a pseudo-terminal of 100 columns
// (standard output a file, no input): its exit code and all it wrote there.
int run_with_stderr_on_a_terminal(const fs::path& dir, std::string* err) {
    const pseudo_terminal::Master terminal = pseudo_terminal::open_master();
    const int master = terminal.fd;
    if (master < 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int slave = pseudo_terminal::take_as_controlling_terminal(terminal, 100, 30);
        const int in = ::open("/dev/null", O_RDONLY);
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(slave, 2);
        setenv("PIXTIMER_DISPLAY", "none", 1);
        unsetenv("PIXTIMER_PROGRESS");
        execl(PIXTIMER_BINARY, PIXTIMER_BINARY, "S", "1", "E", "0", "C", "16", "R", "640", nullptr);
        _exit(127);
    }
    int status = 0;
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 50) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) err->append(buffer, static_cast<size_t>(n));
        }
        if (waitpid(pid, &status, WNOHANG) == pid) break;
    }
    for (char buffer[4096];;) {  // what is still in the terminal
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) break;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        err->append(buffer, static_cast<size_t>(n));
    }
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Headless, the progress goes to standard error and never to standard
// output: on a terminal one line rewritten in place and wiped before the
// report; into a file nothing, or one line per finished test when asked.
TEST_F(EndToEnd, HeadlessProgressOnStandardError) {
    unsetenv("PIXTIMER_PROGRESS");
    ASSERT_EQ(run("S 1 E 0 C 16 R 640"), 0);
    const std::string plain = read_file(dir_ / "stdout.txt");
    EXPECT_EQ(without_system_warnings(read_file(dir_ / "stderr.txt")), "") << "progress into a file unasked";

    std::string err;
    ASSERT_EQ(run_with_stderr_on_a_terminal(dir_, &err), 0) << err;
    err = without_system_warnings(err);
    // The rates differ from run to run (and a wide one widens its line): the
    // lines and their starts are the same.
    const auto starts = [](const std::string& text) {
        std::vector<std::string> heads;
        for (const std::string& line : report_format::lines_of(text)) heads.push_back(line.substr(0, 15));
        return heads;
    };
    EXPECT_EQ(starts(read_file(dir_ / "stdout.txt")), starts(plain)) << "standard output changed";
    EXPECT_EQ(read_file(dir_ / "stdout.txt").find('\x1b'), std::string::npos);
    EXPECT_NE(err.find("\r640 x 480 x 16  mode 1/1  pass 1/1  test 1/6  Putimage "), std::string::npos) << err;
    EXPECT_NE(err.find("test 6/6  Get/Put Image "), std::string::npos) << err;
    EXPECT_NE(err.find(" s left\x1b[K"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << "the line is rewritten, never ended";
    ASSERT_GE(err.size(), 4u);
    EXPECT_EQ(err.substr(err.size() - 4), "\r\x1b[K") << "wiped before the report";
    for (size_t at = err.find('\r'); at != std::string::npos; at = err.find('\r', at + 1)) {
        const size_t end = err.find("\x1b[K", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at - 1, 99u) << "longer than the terminal: " << err.substr(at, end - at);
    }

    setenv("PIXTIMER_PROGRESS", "tests", 1);
    const int code = run("S 1 E 0 C 16 R 640");
    unsetenv("PIXTIMER_PROGRESS");
    ASSERT_EQ(code, 0);
    EXPECT_EQ(starts(read_file(dir_ / "stdout.txt")), starts(plain));
    const std::vector<std::string> lines =
        report_format::lines_of(without_system_warnings(read_file(dir_ / "stderr.txt")));
    const char* labels[] = {"Putimage", "Ellipse", "Rectangle Fill", "Set Pixel", "Draw Line", "Get/Put Image"};
    ASSERT_EQ(lines.size(), 6u) << read_file(dir_ / "stderr.txt");
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string start =
            "640 x 480 x 16  mode 1/1  pass 1/1  test " + std::to_string(i + 1) + "/6  " + labels[i] + " ";
        EXPECT_EQ(lines[i].rfind(start, 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(" M pixels/s  about "), std::string::npos) << lines[i];
    }
}

// The pixel proof of a whole run of every mode, headless: every one of the
// 36 cells verified, no wrong pixels said on standard error (which may hold
// the system look's warnings).
TEST_F(EndToEnd, EveryCellOfAllSixModesIsVerified) {
    ASSERT_EQ(run("S 1 E 0 R 640 R 800 R 1024"), 0) << read_file(dir_ / "stderr.txt");
    EXPECT_EQ(without_system_warnings(read_file(dir_ / "stderr.txt")), "");
    const std::string record = read_file(dir_ / "VideoLOG.txt.jsonl");
    EXPECT_EQ(count_of(record, "\"proof\":{\"verified\":true,"), 36u) << record;
    EXPECT_EQ(count_of(record, "\"verified\":false"), 0u);
    EXPECT_EQ(count_of(record, "\"passed\":false"), 0u);
}

}  // namespace
