// The SDL2 window display under a private Xvfb server: the window of each mode,
// its pixels through the palette, keys typed into it, and its close button.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "control/driver.h"
#include "platform/display/display.h"
#include "platform/display/memory_limits.h"
#include "platform/display/status.h"
#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "platform/host/pseudo_terminal.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/exit.h"
#include "platform/runtime/keyboard.h"
#include "platform/runtime/random.h"
#include "private_server.h"
#include "report_format.h"
#include "seams.h"
#include "timed/timed_fixture.h"
#include "x_client.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

[[maybe_unused]] ::testing::Environment* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbServer);

// Runs a program to its end; its exit status.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string title_of(const gfx::ModeDescription& m) {
    return "PIXTIMER " + std::to_string(m.width) + " x " + std::to_string(m.height) + " x " + std::to_string(m.colours);
}

// The framebuffer as the screen must show it.
std::vector<uint32_t> expected_picture() {
    std::vector<uint32_t> out;
    for (uint8_t p : seams::screen_pixels()) out.push_back(gfx::palette()[p] & 0xFFFFFFu);
    return out;
}

// The log's mode lines, as their first three numbers ("640 480 16").
std::vector<std::string> logged_modes(const std::string& log) {
    std::vector<std::string> modes;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        int w, h, c;
        char rest;
        if (std::sscanf(log.substr(start, end - start).c_str(), "%d %d %d %c", &w, &h, &c, &rest) == 4)
            modes.push_back(std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(c));
        start = end + 1;
    }
    return modes;
}

// A whole file, empty when it cannot be read.
std::string read_whole(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Polls for something the display thread does on its own time.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms) {
    const auto end = steady::now() + limit;
    while (steady::now() < end) {
        if (condition()) return true;
        service_display(true);
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

// Standard input replaced for one test, put back afterwards.
class StdinSwap {
public:
    explicit StdinSwap(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    ~StdinSwap() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    StdinSwap(const StdinSwap&) = delete;
    StdinSwap& operator=(const StdinSwap&) = delete;

private:
    int saved_;
};

// An open pipe on standard input that never delivers a byte: the keys come
// from the window only, and wait_key does not see an end of input.
class SilentStdin {
public:
    SilentStdin() {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
        swap_ = std::make_unique<StdinSwap>(fds_[0]);
    }
    ~SilentStdin() {
        swap_.reset();
        close(fds_[0]);
        close(fds_[1]);
    }
    SilentStdin(const SilentStdin&) = delete;
    SilentStdin& operator=(const SilentStdin&) = delete;

private:
    int fds_[2];
    std::unique_ptr<StdinSwap> swap_;
};

class WindowDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (XvfbServer::display().empty()) GTEST_SKIP() << "Xvfb is not available";
        seams::reset();
        ASSERT_TRUE(sdl_display_available());
        seams::use_display(make_sdl_display());
        ASSERT_TRUE(x_.ok());
    }
    void TearDown() override { seams::reset(); }

    // Sets a mode and waits for its window; 0 when it never appears.
    unsigned long open(int16_t mode) {
        if (select_mode(mode) == 0) return 0;
        const std::string title = title_of(*gfx::find_mode(mode));
        const gfx::ModeDescription& m = *gfx::find_mode(mode);
        unsigned long w = 0;
        eventually([&] {
            int width = 0, height = 0;
            if ((w = x_.find(title)) == 0 || !x_.viewable(w)) return false;
            x_.size(w, &width, &height);
            return width == m.width && height == m.height;
        });
        return w;
    }

    // Runs xdotool against our server.
    int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return run(args);
    }

    XClient x_;
};

// The pixel proof sees the same framebuffer in the window as headless: the
// timed tests of a mode, on the same virtual clock, leave the same digests
// after every check.
TEST_F(WindowDisplay, TheTimedTestsLeaveTheSameDigestsAsHeadless) {
    std::vector<std::string> digests[2];
    for (int windowed = 0; windowed < 2; ++windowed) {
        TimedCycle cycle =
            timed_fixture::enter_mode(mode_640x480x256, 0, windowed ? make_sdl_display() : make_headless_display());
        EXPECT_STREQ(current_display().name(), windowed ? "window" : "headless");
        cycle.proof.seed = 5;
        for (int t = 0; t < test_count; ++t) run_timed_test(cycle, static_cast<TestIndex>(t));
        for (const TestResult& r : cycle.results) {
            EXPECT_TRUE(r.proof.verified);
            std::string text = std::to_string(r.proof.final_check.found.value_or(0));
            for (const ProofCheck& c : r.proof.probes) text += " " + std::to_string(c.found.value_or(0));
            digests[windowed].push_back(text);
        }
    }
    EXPECT_EQ(digests[0], digests[1]);
}

TEST_F(WindowDisplay, EachModeShowsItsFramebufferThroughThePalette) {
    for (int16_t mode : {mode_640x480x16, mode_800x600x256, mode_1024x768x16}) {
        SCOPED_TRACE(mode);
        const gfx::ModeDescription& m = *gfx::find_mode(mode);
        const unsigned long w = open(mode);
        ASSERT_NE(w, 0u) << "no window titled " << title_of(m) << " at the mode's size";

        // Every colour of the mode in bands, a frame and a diagonal: any
        // channel swap, palette slip, stride or edge error shows.
        for (int c = 0; c < m.colours; ++c) {
            set_colour(static_cast<int16_t>(c));
            rectangle(draw_filled, static_cast<int16_t>(c * m.width / m.colours), 0,
                      static_cast<int16_t>((c + 1) * m.width / m.colours - 1), static_cast<int16_t>(m.height / 2));
        }
        set_colour(14);
        rectangle(draw_outline, 0, 0, static_cast<int16_t>(m.width - 1), static_cast<int16_t>(m.height - 1));
        move_pen(0, static_cast<int16_t>(m.height - 1));
        lineto(static_cast<int16_t>(m.width - 1), static_cast<int16_t>(m.height / 2));
        service_display(true);

        const std::vector<uint32_t> want = expected_picture();
        std::vector<uint32_t> got;
        EXPECT_TRUE(eventually([&] { return (got = x_.pixels(w, m.width, m.height)) == want; }))
            << "the window does not show the framebuffer";

        // A few rows changed (the window converts only those): the picture
        // is the framebuffer again, above, in and below them.
        set_colour(9);
        rectangle(draw_filled, 5, static_cast<int16_t>(m.height / 3), 40, static_cast<int16_t>(m.height / 3 + 2));
        service_display(true);
        const std::vector<uint32_t> changed = expected_picture();
        ASSERT_NE(changed, want);
        EXPECT_TRUE(eventually([&] { return x_.pixels(w, m.width, m.height) == changed; }))
            << "the window does not show the changed rows";

        // Changes in rows far apart, each handed over at once, faster than
        // the window may take them: none is lost.
        for (int i = 0; i < 6; ++i) {
            set_colour(static_cast<int16_t>(i + 1));
            const int y = i % 2 == 0 ? i : m.height - 1 - i;
            rectangle(draw_filled, static_cast<int16_t>(10 * i), static_cast<int16_t>(y),
                      static_cast<int16_t>(10 * i + 4), static_cast<int16_t>(y));
            service_display(true);
        }
        const std::vector<uint32_t> last = expected_picture();
        EXPECT_TRUE(eventually([&] { return x_.pixels(w, m.width, m.height) == last; }))
            << "the window lost rows changed in quick succession";
    }
    select_mode(mode_text_startup);
    EXPECT_TRUE(eventually([&] {
        const unsigned long w = x_.find(title_of(*gfx::find_mode(mode_1024x768x16)));
        return w == 0 || !x_.viewable(w);
    })) << "the window stays on screen in text mode";
}

TEST_F(WindowDisplay, KeysTypedIntoTheWindowReachWaitKey) {
    SilentStdin stdin_open;
    const unsigned long w = open(mode_640x480x16);
    ASSERT_NE(w, 0u);
    const struct {
        const char* key;
        std::vector<int> codes;
    } keys[] = {
        {"a", {'a'}},     {"shift+a", {'A'}}, {"7", {'7'}},      {"space", {' '}},    {"question", {'?'}},
        {"Return", {13}}, {"KP_Enter", {13}}, {"Escape", {27}},  {"BackSpace", {8}},  {"Tab", {9}},
        {"Up", {0, 72}},  {"Down", {0, 80}},  {"Left", {0, 75}}, {"Right", {0, 77}},  {"Home", {0, 71}},
        {"End", {0, 79}}, {"Prior", {0, 73}}, {"Next", {0, 81}}, {"Insert", {0, 82}}, {"Delete", {0, 83}},
        {"F1", {0, 59}},  {"F5", {0, 63}},    {"F10", {0, 68}},  {"ctrl+a", {1}},
    };
    std::vector<std::string> args = {"windowfocus", "--sync", std::to_string(w), "key", "--delay", "10"};
    std::vector<int> want;
    for (const auto& k : keys) {
        args.push_back(k.key);
        want.insert(want.end(), k.codes.begin(), k.codes.end());
    }
    ASSERT_EQ(xdotool(args), 0);
    std::vector<int> got;
    for (size_t i = 0; i < want.size(); ++i) got.push_back(wait_key());
    EXPECT_EQ(got, want);
}

// The run's status follows the mode in the title: the pass when there are
// several, the test being timed and its whole seconds on the clock.
TEST_F(WindowDisplay, TitleCarriesTheRunStatus) {
    seams::use_virtual_clock(0);
    const unsigned long w = open(mode_640x480x16);
    ASSERT_NE(w, 0u);
    status_set_pass(2, 3);
    status_set_test("Ellipse", 10);
    sleep_seconds(3);  // on the virtual clock
    EXPECT_TRUE(eventually([&] { return x_.title(w) == "PIXTIMER 640 x 480 x 16 - pass 2/3 - Ellipse 3/10 s"; }))
        << x_.title(w);
    status_clear_test();
    EXPECT_TRUE(eventually([&] { return x_.title(w) == "PIXTIMER 640 x 480 x 16 - pass 2/3"; })) << x_.title(w);
}

// The close button ends the run from a timed loop, a sleep and a key wait,
// and so does Ctrl-C typed into the window:
// text mode back, one line on the console, exit code 130, and the terminal
// as it was (here a pseudo-terminal on standard input).
TEST_F(WindowDisplay, CloseButtonEndsTheRunFromEveryKindOfWait) {
    const pseudo_terminal::Master pty = pseudo_terminal::open_master();
    const int master = pty.fd;
    ASSERT_GE(master, 0);
    const int slave = pseudo_terminal::open_slave(pty);
    ASSERT_GE(slave, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    StdinSwap terminal(slave);

    const struct {
        const char* name;
        void (*wait)();
    } waits[] = {
        {"timed loop",
         [] {
             const uint32_t start = clock_ms();
             while (clock_ms() - start < 20000) {
                 set_colour(static_cast<int16_t>(random15()));
                 setpixel(static_cast<int16_t>(random15() % 640), static_cast<int16_t>(random15() % 480));
             }
         }},
        {"sleep_seconds", [] { sleep_seconds(20); }},
        {"delay_ms", [] { delay_ms(20000); }},
        {"wait_key", [] { wait_key(); }},
        {"Ctrl-C typed into the window", [] { sleep_seconds(20); }},
    };
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.name);
        seams::reset();
        seams::use_display(make_sdl_display());
        seams::capture_console();
        const unsigned long w = open(mode_640x480x16);
        ASSERT_NE(w, 0u);
        if (&wait == &waits[std::size(waits) - 1])
            ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", std::to_string(w), "key", "ctrl+c"}), 0);
        else
            x_.press_close(w);
        int code = -1;
        try {
            wait.wait();
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 130) << "the wait was not ended by the close button";
        EXPECT_EQ(gfx::current_mode(), nullptr) << "graphics mode not left";
        EXPECT_EQ(seams::console_text(), "\n Window closed: run stopped\n");
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    }
    close(slave);
    close(master);
}

// E -1, the whole program in this process on the virtual clock (the opening
// screen's 20 seconds take no time): the end of the pass waits for a key in
// the window, the mode's report for a key in the terminal (the window is
// hidden by then). The test thread only looks at the X server and types.
TEST_F(WindowDisplay, KeyPausesTakeTheWindowsKeysAndTheTerminals) {
    seams::use_virtual_clock(250);
    seams::capture_console();
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    StdinSwap terminal(keys[0]);
    char dir[] = "/tmp/pixtimer_keys_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string log = std::string(dir) + "/log.txt";
    std::vector<std::string> words = {"pixtimer", "S", "1", "E", "-1", "R", "640", "C", "16", "L", log};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    std::atomic<bool> done{false};
    int code = -2;
    std::thread runner([&] {
        try {
            code = pixtimer_main(static_cast<int>(words.size()), argv.data());
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        done = true;
    });
    const auto until = [&](auto condition) {
        const auto end = steady::now() + 60s;
        while (!condition() && !done && steady::now() < end) std::this_thread::sleep_for(20ms);
        return condition();
    };
    // The prompt: the banner white across its middle row, the background grey.
    unsigned long w = 0;
    const bool prompted = until([&] {
        if ((w = x_.find("PIXTIMER 640 x 480 x 16")) == 0 || !x_.viewable(w)) return false;
        const std::vector<uint32_t> shot = x_.pixels(w, 640, 480);
        return shot.size() == 640u * 480u && shot[640 + 1] == 0x555555u && shot[234 * 640 + 50] == 0xFFFFFFu;
    });
    EXPECT_TRUE(prompted) << "no key prompt on the banner";
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(done) << "the pass did not wait for the key";

    if (prompted) {
        EXPECT_EQ(xdotool({"windowfocus", "--sync", std::to_string(w), "key", "space"}), 0);
    }
    EXPECT_TRUE(until([&] { return !x_.viewable(w); })) << "the window stayed after the key";
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(done) << "the report did not wait for the key";
    EXPECT_EQ(write(keys[1], "x", 1), 1);
    runner.join();
    close(keys[1]);
    close(keys[0]);

    EXPECT_EQ(code, 0);
    EXPECT_NE(seams::console_text().find("\nPress any key (Pause for key input mode only)\n"), std::string::npos);
    EXPECT_EQ(logged_modes(read_whole(log)), std::vector<std::string>{"640 480 16"});
    std::remove(log.c_str());
    std::remove((log + ".jsonl").c_str());
    rmdir(dir);
}

TEST(WindowDisplayChoice, NoReachableDisplayMeansHeadlessAndTheWindowRefusesEveryMode) {
    seams::reset();
    const char* display = getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    EXPECT_FALSE(sdl_display_available());

    seams::use_display(make_sdl_display());
    EXPECT_EQ(select_mode(mode_640x480x16), 0);
    EXPECT_EQ(gfx::current_mode(), nullptr);
    seams::reset();
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

#ifdef PIXTIMER_BINARY

// The real program in a scratch directory: standard input a pipe that stays
// open (the test types into it), standard output into a file, standard error
// into another.
class Program {
public:
    Program(std::vector<std::string> args, bool with_display) : Program(std::move(args), with_display, "") {}

    // On this X display rather than the test program's.
    Program(std::vector<std::string> args, bool with_display, const std::string& display) {
        char dir[] = "/tmp/pixtimer_window_XXXXXX";
        if (mkdtemp(dir) != nullptr) dir_ = dir;
        int fds[2];
        if (dir_.empty() || pipe(fds) != 0) return;
        args.insert(args.begin(), PIXTIMER_BINARY);
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            if (!with_display) unsetenv("DISPLAY");
            if (with_display && !display.empty()) setenv("DISPLAY", display.c_str(), 1);
            dup2(fds[0], STDIN_FILENO);
            close(fds[0]);
            close(fds[1]);
            const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[0]);
        input_ = fds[1];
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) close(input_);
        if (!dir_.empty()) {
            for (const char* f : {"out.txt", "err.txt", "VideoLOG.txt", "VideoLOG.txt.jsonl"}) {
                std::remove((dir_ + "/" + f).c_str());
            }
            rmdir(dir_.c_str());
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }

    void type(const std::string& bytes) {
        if (write(input_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "cannot type into the program";
    }

    // The exit code (-1 for a signal or a program that is still running after a minute).
    int wait() {
        const auto end = steady::now() + 60s;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (steady::now() > end) return -1;
            std::this_thread::sleep_for(20ms);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool running() {
        if (exited_) return false;
        return waitpid(pid_, &status_, WNOHANG) == 0 || !(exited_ = true);
    }

    std::string output() const { return read_file("out.txt"); }
    std::string log() const { return read_file("VideoLOG.txt"); }

private:
    std::string read_file(const char* name) const {
        std::string text;
        if (FILE* f = std::fopen((dir_ + "/" + name).c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

    std::string dir_;
    pid_t pid_ = -1;
    int input_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

constexpr uint32_t ega[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A screenshot of a 640 x 480 window.
struct Shot {
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)]; }
    bool taken() const { return pixels.size() == 640u * 480u; }

    // The banner's stripes: colour j from 44 + 35 j on, across its middle row.
    bool striped() const {
        if (!taken()) return false;
        for (int j = 0; j < 16; ++j)
            if (at(44 + 35 * j + 17, 234) != ega[j]) return false;
        return true;
    }
};

class WindowProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (XvfbServer::display().empty()) GTEST_SKIP() << "Xvfb is not available";
        ASSERT_TRUE(x_.ok());
    }

    // The window of this mode once it is on the screen, 0 if it never comes.
    unsigned long window(const std::string& title, Program& program) {
        unsigned long w = 0;
        const auto end = steady::now() + 60s;
        while (steady::now() < end && program.running()) {
            if ((w = x_.find(title)) != 0 && x_.viewable(w)) return w;
            std::this_thread::sleep_for(20ms);
        }
        return 0;
    }

    // Screenshots until one passes the test (or a minute has gone).
    template <typename Condition>
    Shot shot_when(unsigned long w, Program& program, Condition condition) {
        Shot shot;
        const auto end = steady::now() + 60s;
        while (steady::now() < end && program.running()) {
            shot.pixels = x_.pixels(w, 640, 480);
            if (condition(shot)) return shot;
            std::this_thread::sleep_for(20ms);
        }
        return shot;
    }

    XClient x_;
};

// The report and the log of a windowed run are those of a headless one (the
// end-to-end tests read the headless run's): both modes, six result lines
// each.
TEST_F(WindowProgram, RunsToTheEndInTheWindowAsHeadless) {
    Program windowed({"S", "1", "E", "0"}, true);
    ASSERT_TRUE(windowed.started());
    EXPECT_NE(window("PIXTIMER 640 x 480 x 16", windowed), 0u) << "no window during the windowed run";
    EXPECT_EQ(windowed.wait(), 0) << windowed.output();

    EXPECT_EQ(logged_modes(windowed.log()), (std::vector<std::string>{"640 480 16", "640 480 256"}));
    const std::vector<std::string> lines = report_format::lines_of(windowed.output());
    ASSERT_EQ(lines.size(), 21u) << windowed.output();  // the echo, then nine lines per mode
    EXPECT_EQ(lines[4], "Pixels 640 x 480 x 16 Colors 4 bits/pixel");
    EXPECT_TRUE(report_format::is_report(lines, 6));
    EXPECT_EQ(lines[13], "Pixels 640 x 480 x 256 Colors 8 bits/pixel");
    EXPECT_TRUE(report_format::is_report(lines, 15));
}

// In the middle of a run the window shows the test screen: dark grey around
// the panels, each panel framed in bands of brown, dark and light grey, the
// banner striped in the 16 colours. Then the close button ends the run in
// the second mode, with the first mode's log line kept.
TEST_F(WindowProgram, ShowsTheTestScreenAndItsCloseButtonEndsTheRun) {
    Program program({"S", "1", "E", "0"}, true);
    ASSERT_TRUE(program.started());
    const unsigned long w16 = window("PIXTIMER 640 x 480 x 16", program);
    ASSERT_NE(w16, 0u) << program.output();
    const Shot shot = shot_when(w16, program, [](const Shot& s) { return s.striped(); });
    ASSERT_TRUE(shot.striped()) << "the banner never showed its stripes";

    for (auto [x, y] : {std::pair{1, 1}, {639, 0}, {0, 479}, {639, 479}, {320, 200}, {10, 240}, {420, 420}})
        EXPECT_EQ(shot.at(x, y), ega[8]) << "background at " << x << "," << y;
    const struct {
        const char* panel;
        int left, top, right, bottom;
    } panels[] = {
        {"putimage", 30, 30, 190, 150},  {"title", 215, 30, 425, 144},    {"setpixel", 450, 30, 610, 150},
        {"banner", 30, 210, 610, 258},   {"rectfill", 30, 282, 190, 402}, {"lineto", 450, 282, 610, 402},
        {"ellipse", 243, 274, 397, 402},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.panel);
        const int mid_x = (p.left + p.right) / 2, mid_y = (p.top + p.bottom) / 2;
        for (int k = 0; k < 12; ++k) {
            const uint32_t band = k == 11 ? ega[7] : ega[(k % 3 == 0) ? 6 : (k % 3 == 1) ? 8 : 7];
            EXPECT_EQ(shot.at(p.left + k, mid_y), band) << "left band " << k;
            EXPECT_EQ(shot.at(p.right - k, mid_y), band) << "right band " << k;
            EXPECT_EQ(shot.at(mid_x, p.top + k), band) << "top band " << k;
            EXPECT_EQ(shot.at(mid_x, p.bottom - k), band) << "bottom band " << k;
        }
        EXPECT_EQ(shot.at(p.left - 1, mid_y), ega[8]) << "outside the frame";
    }

    const unsigned long w256 = window("PIXTIMER 640 x 480 x 256", program);
    ASSERT_NE(w256, 0u) << program.output();
    x_.press_close(w256);
    EXPECT_EQ(program.wait(), 130) << program.output();
    const std::string out = program.output();
    EXPECT_NE(out.find("Pixels 640 x 480 x 16"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - std::strlen(" Window closed: run stopped\n")), " Window closed: run stopped\n");
    EXPECT_EQ(logged_modes(program.log()), std::vector<std::string>{"640 480 16"});
    EXPECT_EQ(program.log().substr(program.log().size() - 2), "\r\n") << "the log's last line is unfinished";
}

// The window destroyed or the X server gone, at moments spread over the run:
// the run ends as the close button ends it, in text mode with a line saying
// the display was lost and an exit code of its own, the log whole, no
// crash and no hang.
TEST_F(WindowProgram, LostDisplayEndsTheRunCleanly) {
    const char* const ways[] = {"the server killed", "xdotool windowkill", "xdotool windowclose"};
    for (int round = 0; round < 6; ++round) {
        const std::string way = ways[round % 3];
        SCOPED_TRACE(way + ", round " + std::to_string(round));
        PrivateServer server;
        ASSERT_FALSE(server.display().empty());
        Program program({"S", "1", "E", "0", "C", "16"}, true, server.display());
        ASSERT_TRUE(program.started());
        const std::string xdotool = "DISPLAY=" + server.display() + " timeout 30 xdotool search ";
        const std::string title = " --name 'PIXTIMER 640 x 480 x 16' >/dev/null";
        ASSERT_EQ(run({"sh", "-c", xdotool + "--sync --onlyvisible" + title}), 0) << program.output();
        // From the test screen's first moments to the middle of the tests.
        std::this_thread::sleep_for(std::chrono::milliseconds(250 * round));
        if (round % 3 == 0) {
            server.stop();
        } else {
            run({"sh", "-c", xdotool + title + (round % 3 == 1 ? " windowkill" : " windowclose")});
        }
        EXPECT_EQ(program.wait(), exit_display_lost) << program.output();
        const std::string out = program.output();
        EXPECT_NE(out.find("\n Display lost: run stopped\n"), std::string::npos) << out;
        const std::string log = program.log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << "a torn last line";
    }
}

#endif

// The window hidden and shown again at the same mode (the screen unchanged
// meanwhile) shows the whole screen again, not only the rows that changed.
TEST_F(WindowDisplay, ShownAgainShowsTheWholeScreen) {
    const gfx::ModeDescription& m = *gfx::find_mode(mode_640x480x16);
    unsigned long w = open(mode_640x480x16);
    ASSERT_NE(w, 0u);
    for (int c = 1; c < 16; ++c) {
        set_colour(static_cast<int16_t>(c));
        ellipse(draw_filled, static_cast<int16_t>(40 * c - 30), static_cast<int16_t>(30 * c - 20),
                static_cast<int16_t>(40 * c + 30), static_cast<int16_t>(30 * c + 20));
    }
    service_display(true);
    const std::vector<uint32_t> want = expected_picture();
    EXPECT_TRUE(eventually([&] { return x_.pixels(w, m.width, m.height) == want; }));

    std::unique_ptr<Display> window = seams::use_display(make_headless_display());  // hides the window
    EXPECT_TRUE(eventually([&] { return !x_.viewable(w); }));
    seams::use_display(std::move(window));
    ASSERT_TRUE(current_display().show(m.width, m.height, title_of(m).c_str()));
    service_display(true);
    EXPECT_TRUE(eventually([&] { return x_.viewable(w) && x_.pixels(w, m.width, m.height) == want; }))
        << "the window shown again does not show the screen";
}

// A window opened over ours and closed again: the part it covered shows the
// picture again, which the window had kept (it is not drawn anew). The
// pointer crossing the window changes nothing.
TEST_F(WindowDisplay, CoveredAndUncoveredShowsThePictureAgain) {
    const gfx::ModeDescription& m = *gfx::find_mode(mode_640x480x256);
    const unsigned long w = open(mode_640x480x256);
    ASSERT_NE(w, 0u);
    for (int c = 0; c < 64; ++c) {
        set_colour(static_cast<int16_t>(c * 4 + 1));
        rectangle(draw_filled, static_cast<int16_t>(c * 10), static_cast<int16_t>(c * 7),
                  static_cast<int16_t>(c * 10 + 9), static_cast<int16_t>(m.height - 1));
    }
    service_display(true);
    const std::vector<uint32_t> want = expected_picture();
    ASSERT_TRUE(eventually([&] { return x_.pixels(w, m.width, m.height) == want; }));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        xdotool({"mousemove", "--window", std::to_string(w), "20", "20"});
        xdotool({"mousemove", "1270", "1010"});
        x_.cover(w, m.width - 40 * i, m.height / (i + 1));
        EXPECT_TRUE(eventually([&] { return x_.pixels(w, m.width, m.height) == want; }))
            << "the uncovered part does not show the picture";
    }
}

// With every thread of the process on one core, whatever the window does is
// taken from the timed loop: it is handed a screen about 20 times a second in
// place of 60. The choice is made at each show, from the cores in use then.
TEST_F(WindowDisplay, FewerFramesOnOneCore) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "this process has one core";
    ASSERT_NE(select_mode(mode_640x480x16), 0);
    EXPECT_EQ(current_display().frame_interval(), 16ms);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    // Every core back however the test ends, or the tests after it run on one.
    struct AllCoresBack {
        const cpu_set_t& all;
        ~AllCoresBack() { sched_setaffinity(0, sizeof all, &all); }
    } back{all};
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned long w = open(mode_800x600x256);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(current_display().frame_interval(), 50ms);
    // Every screen still reaches the window: a forced hand-over goes at once.
    set_colour(12);
    rectangle(draw_filled, 100, 100, 300, 200);
    service_display(true);
    const std::vector<uint32_t> want = expected_picture();
    EXPECT_TRUE(eventually([&] { return x_.pixels(w, 800, 600) == want; }));
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    ASSERT_NE(select_mode(mode_640x480x16), 0);
    EXPECT_EQ(current_display().frame_interval(), 16ms);
    select_mode(mode_text_startup);
}

// Windows opened and closed over and over: no X error on the way down (a
// wake-up sent from the drawing thread once raced the window's teardown).
TEST_F(WindowDisplay, OpensAndClosesOverAndOverWithoutAnXError) {
    for (int i = 0; i < 30; ++i) {
        seams::use_display(make_headless_display());  // SDL is one per process: the old window goes first
        seams::use_display(make_sdl_display());
        ASSERT_NE(select_mode(i % 2 == 0 ? mode_640x480x16 : mode_800x600x256), 0) << i;
        set_colour(static_cast<int16_t>(i));
        rectangle(draw_filled, 0, 0, 100, 100);
        service_display(true);
        EXPECT_FALSE(current_display().lost()) << i;
        select_mode(mode_text_startup);
        EXPECT_FALSE(current_display().lost()) << i;
    }
}

// The window's room for SDL refused where each part needs it (seams: as when
// a memory limit is reached): at the start no window is offered and the
// reason says memory; at a show the mode fails for want of memory, as
// headless would; between slices the run's requests are still answered.
TEST(WindowMemory, WithoutItsRoomFailsCleanly) {
    if (XvfbServer::display().empty()) GTEST_SKIP() << "Xvfb is not available";
    seams::reset();
    seams::starve_display_room(1);
    EXPECT_STREQ(sdl_display_problem(), "not enough memory for the window");
    seams::starve_display_room(0);
    ASSERT_TRUE(sdl_display_available());
    seams::use_display(make_sdl_display());

    seams::starve_display_room(1);
    EXPECT_THROW(select_mode(mode_640x480x16), std::bad_alloc);
    seams::starve_display_room(0);
    ASSERT_NE(select_mode(mode_640x480x16), 0) << "the room back, the mode is set";

    seams::starve_display_room(1);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(select_mode(mode_text_startup), 1);
    EXPECT_THROW(select_mode(mode_640x480x256), std::bad_alloc);
    seams::starve_display_room(0);
    ASSERT_NE(select_mode(mode_640x480x256), 0);
    select_mode(mode_text_startup);
    seams::reset();
}

// The window under every limit of the memory table (the private Xvfb as its
// desktop): the run ends whole, falls back to headless saying why, or says it
// ran out of memory as headless would, never a signal.
TEST(WindowMemory, UnderMemoryLimits) {
    if (memory_limits::skip_reason != nullptr) GTEST_SKIP() << memory_limits::skip_reason;
    if (XvfbServer::display().empty()) GTEST_SKIP() << "Xvfb is not available";
    std::string pattern = (std::filesystem::temp_directory_path() / "pixtimer_window_memory_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const auto outcomes = memory_limits::run_all(memory_limits::limits(PIXTIMER_BINARY), [&](long kb) {
        return memory_limits::run_direct(PIXTIMER_BINARY, dir, kb, "DISPLAY=" + XvfbServer::display());
    });
    size_t windowed = 0;
    for (const memory_limits::Outcome& o : outcomes) {
        memory_limits::expect_clean_end(o);
        windowed += o.record.find("\"backend\":\"window\"") != std::string::npos;
    }
    memory_limits::expect_both_ends(outcomes);
    EXPECT_GT(windowed, 0u) << "no run had its window";
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace