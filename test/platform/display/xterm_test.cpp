// The terminal display in a real emulator: xterm under the tests' own Xvfb,
// in its default mode (symbols) and in its sixel mode, at 80 x 24 and 160 x 50
// cells, and with a largest graphic smaller than the picture would be. A
// screenshot of each, once the opening screen is over, shows the test screen
// in its colours, never a blank screen (each is kept as xterm-<case>.ppm).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "private_server.h"
#include "x_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

[[maybe_unused]] ::testing::Environment* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbServer);

bool have_xterm() { return std::system("command -v xterm >/dev/null 2>&1") == 0; }

// Colours of the standard palette the test screen of 640 x 480 x 16 is
// drawn in, and how many of them cover a share of a screenshot: a blank
// screen, or one of the status line alone, has one or two.
int palette_colours_shown(const std::vector<uint32_t>& pixels) {
    static constexpr uint32_t palette[] = {0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55};
    int shown = 0;
    for (const uint32_t colour : palette) {
        size_t near = 0;
        for (const uint32_t p : pixels) {
            int off = 0;
            for (int shift : {16, 8, 0})
                off = std::max(
                    off, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)));
            if (off <= 24) ++near;
        }
        if (near * 500 >= pixels.size()) ++shown;  // 0.2 % of the window
    }
    return shown;
}

void write_ppm(const fs::path& path, const std::vector<uint32_t>& pixels, int width, int height) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (const uint32_t p : pixels) {
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(rgb, 3);
    }
}

struct Case {
    const char* name;
    int columns, rows;
    bool sixel;
    const char* max_graphic;  // xterm's maxGraphicSize, or null for its default
};

class Xterm : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (XvfbServer::display().empty()) GTEST_SKIP() << "no Xvfb";
        if (!have_xterm()) GTEST_SKIP() << "xterm is not installed";
        std::string pattern = (fs::temp_directory_path() / "pixtimer_xterm_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    fs::path dir_;
    pid_t pid_ = -1;
};

TEST_P(Xterm, ScreenshotShowsThePicture) {
    const Case& c = GetParam();
    const std::string title = std::string("pixtimer-xterm-") + c.name;
    std::ofstream(dir_ / "run.sh") << "#!/bin/sh\ncd '" << dir_.string()
                                   << "' && exec env -u DISPLAY -u COLORTERM -u PIXTIMER_TERMINAL_SYMBOLS "
                                      "PIXTIMER_DISPLAY=terminal '" PIXTIMER_BINARY "' S 1 E -1 C 16 R 640\n";
    fs::permissions(dir_ / "run.sh", fs::perms::owner_all);
    std::vector<std::string> args = {"xterm",
                                     "-T",
                                     title,
                                     "-geometry",
                                     std::to_string(c.columns) + "x" + std::to_string(c.rows),
                                     "-fa",
                                     "DejaVu Sans Mono",
                                     "-fs",
                                     "8",
                                     "-tn",
                                     "xterm-256color"};
    if (c.sixel) {
        for (const char* a : {"-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256"}) args.push_back(a);
    }
    if (c.max_graphic != nullptr) {
        args.push_back("-xrm");
        args.push_back(std::string("XTerm*maxGraphicSize: ") + c.max_graphic);
    }
    args.push_back("-e");
    args.push_back((dir_ / "run.sh").string());
    pid_ = fork();
    if (pid_ == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("xterm", argv.data());
        _exit(127);
    }
    ASSERT_GT(pid_, 0);

    XClient x;
    ASSERT_TRUE(x.ok());
    // After the opening screen (20 s): the tests of a second each, then the
    // key wait, where the screen stands still.
    unsigned long window = 0;
    int width = 0, height = 0, shown = 0;
    std::vector<uint32_t> pixels;
    const auto end = steady::now() + 120s;
    const auto wait_from = steady::now() + 30s;
    while (steady::now() < end) {
        std::this_thread::sleep_for(1s);
        if (window == 0) window = x.find(title);
        if (window == 0 || steady::now() < wait_from) continue;
        x.size(window, &width, &height);
        pixels = x.pixels(window, width, height);
        shown = palette_colours_shown(pixels);
        if (shown >= 4) break;
    }
    ASSERT_NE(window, 0u) << "no xterm window";
    if (!pixels.empty()) write_ppm(fs::path(std::string("xterm-") + c.name + ".ppm"), pixels, width, height);
    EXPECT_GE(shown, 4) << "the picture does not show (screenshot in xterm-" << c.name << ".ppm)";
}

INSTANTIATE_TEST_SUITE_P(DefaultAndSixel, Xterm,
                         ::testing::Values(Case{"symbols-80x24", 80, 24, false, nullptr},
                                           Case{"symbols-160x50", 160, 50, false, nullptr},
                                           Case{"sixel-80x24", 80, 24, true, nullptr},
                                           Case{"sixel-160x50", 160, 50, true, nullptr},
                                           Case{"sixel-160x50-largest-480x360", 160, 50, true, "480x360"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
