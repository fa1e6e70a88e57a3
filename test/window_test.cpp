// The SDL2 window display under a private Xvfb server: the window of each mode,
// its pixels through the palette, keys typed into it, and its close button.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "adapter.h"
#include "display.h"
#include "graphics.h"
#include "runtime.h"
#include "seams.h"
#include "x_client.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// A private X server for the whole test program, so no window ever reaches a
// developer's desktop and typed keys go only to our window.
class XvfbServer : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server ends with this test program, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    static const std::string& display() { return display_; }

private:
    pid_t pid_ = -1;
    static inline std::string display_;
};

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
    return "PIXTIMER " + std::to_string(m.width) + " x " + std::to_string(m.height) + " x " +
           std::to_string(m.colours);
}

// The framebuffer as the screen must show it.
std::vector<uint32_t> expected_picture() {
    const gfx::ModeDescription* m = gfx::current_mode();
    std::vector<uint32_t> out;
    const uint8_t* fb = seams::framebuffer();
    for (int i = 0; i < m->width * m->height; ++i) out.push_back(gfx::palette()[fb[i]] & 0xFFFFFFu);
    return out;
}

// Polls for something the display thread does on its own time.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms) {
    const auto end = steady::now() + limit;
    while (steady::now() < end) {
        if (condition()) return true;
        display_tick(true);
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
        display_tick(true);

        const std::vector<uint32_t> want = expected_picture();
        std::vector<uint32_t> got;
        EXPECT_TRUE(eventually([&] { return (got = x_.pixels(w, m.width, m.height)) == want; }))
            << "the window does not show the framebuffer";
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
        {"a", {'a'}},         {"shift+a", {'A'}},    {"7", {'7'}},        {"space", {' '}},
        {"question", {'?'}},  {"Return", {13}},      {"KP_Enter", {13}},  {"Escape", {27}},
        {"BackSpace", {8}},   {"Tab", {9}},          {"Up", {0, 72}},     {"Down", {0, 80}},
        {"Left", {0, 75}},    {"Right", {0, 77}},    {"Home", {0, 71}},   {"End", {0, 79}},
        {"Prior", {0, 73}},   {"Next", {0, 81}},     {"Insert", {0, 82}}, {"Delete", {0, 83}},
        {"F1", {0, 59}},      {"F5", {0, 63}},       {"F10", {0, 68}},    {"ctrl+a", {1}},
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

// The close button ends the run from a timed loop, a sleep and a key wait:
// text mode back, one line on the console, exit code 130, and the terminal
// as it was (here a pseudo-terminal on standard input).
TEST_F(WindowDisplay, CloseButtonEndsTheRunFromEveryKindOfWait) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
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
    };
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.name);
        seams::reset();
        seams::use_display(make_sdl_display());
        seams::capture_console();
        const unsigned long w = open(mode_640x480x16);
        ASSERT_NE(w, 0u);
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

}  // namespace
