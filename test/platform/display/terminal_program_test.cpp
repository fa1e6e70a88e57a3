// The real program with the terminal display: in tmux panes of a fixed size, on a silent pseudo-terminal, piped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/mode_cycle.h"
#include "pane_cells.h"
#include "platform/display/memory_limits.h"
#include "platform/display/terminal_display.h"
#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "platform/host/on_terminal.h"
#include "platform/host/pseudo_terminal.h"
#include "report_format.h"
#include "screens/panels.h"
#include "screens/timing_screen.h"
#include "seams.h"
#include "timed/timed_tests.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Standard output of a shell command.
std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
        pclose(p);
    }
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 90s) {
    const auto end = steady::now() + limit;
    while (!condition()) {
        if (steady::now() > end) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// A scratch directory, removed with everything in it.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "pixtimer_terminal_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// An interactive shell in a detached tmux pane of a fixed size, on a tmux
// server of its own (its socket in the scratch directory), so no developer's
// tmux is touched. The program runs from ./run.sh, headless of any window.
class Pane {
public:
    Pane(int columns, int rows) {
        const fs::path rc = scratch_.dir() / "bashrc";
        std::ofstream(rc) << "PS1='$ '\n";
        tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
             " -s run 'bash --noprofile --rcfile " + rc.string() + " -i'");
        tmux("set-option -g status off");
        eventually([&] { return prompt_back(); }, 10s);
    }
    ~Pane() { tmux("kill-server"); }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    const fs::path& dir() const { return scratch_.dir(); }

    // run.sh: the program with these variables and arguments.
    void program(const std::string& variables, const std::string& args) {
        std::ofstream(dir() / "run.sh") << "#!/bin/sh\nexec env -u DISPLAY -u WAYLAND_DISPLAY -u PIXTIMER_DISPLAY "
                                        << variables << " '" << PIXTIMER_BINARY << "' " << args << "\n";
        fs::permissions(dir() / "run.sh", fs::perms::owner_all);
    }

    // Types a command line into the shell.
    void type(const std::string& line) {
        tmux("send-keys -t run -l '" + line + "'");
        tmux("send-keys -t run Enter");
    }
    void keys(const std::string& keys) { tmux("send-keys -t run " + keys); }

    std::string text() { return tmux("capture-pane -p -t run"); }
    std::string escapes() { return tmux("capture-pane -p -e -N -t run"); }
    std::string format(const std::string& f) {
        std::string value = tmux("display-message -p -t run '" + f + "'");
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }
    // The alternate screen is off and the cursor shows.
    bool screen_as_before() { return format("#{alternate_on} #{cursor_flag}") == "0 1"; }

    // The row of the pane that starts with this text, or none.
    std::optional<std::string> row_starting(const std::string& start) {
        for (const std::string& row : lines_of(text()))
            if (row.rfind(start, 0) == 0) return row;
        return std::nullopt;
    }

    // The row of the pane that holds this text, or none.
    std::optional<std::string> row_with(const std::string& part) {
        for (const std::string& row : lines_of(text()))
            if (row.find(part) != std::string::npos) return row;
        return std::nullopt;
    }

    // The end-of-pass key wait of 640 x 480 x 16, as its status line says for
    // as long as it lasts; the last picture is at most a tenth of a second
    // behind.
    bool reached_key_wait() {
        if (!eventually([&] { return row_with("press any key").value_or("").rfind("640", 0) == 0; })) return false;
        std::this_thread::sleep_for(500ms);
        return true;
    }

    // Sets up the shell: the working directory and the terminal modes before the run.
    void prepare() {
        type("cd " + dir().string() + " && stty -a > before.txt && echo ready");
        eventually([&] { return row_starting("ready").has_value(); }, 10s);
    }
    // The shell's prompt is back, below everything else.
    bool prompt_back() {
        const std::vector<std::string> rows = lines_of(text());
        for (auto r = rows.rbegin(); r != rows.rend(); ++r)
            if (!r->empty()) return *r == "$";
        return false;
    }
    // After a run that a signal ended (which ends a list of commands too):
    // its exit code and the modes, compared with those before.
    void finish() {
        eventually([&] { return prompt_back(); }, 30s);
        type("echo $? > code.txt; stty -a > after.txt");
    }
    bool finished() { return fs::exists(dir() / "after.txt") && !read_file(dir() / "after.txt").empty(); }
    int code() { return std::atoi(read_file(dir() / "code.txt").c_str()); }
    bool modes_as_before() { return read_file(dir() / "before.txt") == read_file(dir() / "after.txt"); }

private:
    std::string tmux(const std::string& args) {
        return output_of("tmux -S " + (scratch_.dir() / "tmux.socket").string() + " " + args + " 2>/dev/null");
    }

    Scratch scratch_;
};

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

using pane_cells::Cell;

// A pane's cells; a palette colour is not what a test asks for (-2).
std::vector<std::vector<Cell>> parse_cells(const std::string& capture) {
    return pane_cells::parse(capture, [](int) { return -2; });
}

// A cell's colours as the upper and lower half of a half-block picture.
bool halves(const Cell& cell, int* top, int* bottom) {
    switch (cell.ch) {
        case U'\u2580': *top = cell.fg, *bottom = cell.bg; break;  // upper half block
        case U'\u2584': *top = cell.bg, *bottom = cell.fg; break;  // lower half block
        case U'\u2588': *top = *bottom = cell.fg; break;
        case U' ': *top = *bottom = cell.bg; break;
        default: return false;
    }
    return *top >= 0 && *bottom >= 0;
}

// The screen of 640 x 480 x 16 at the end-of-pass key wait, made in-process on
// the virtual clock, and which of its pixels every run shows the same: the
// frames of the seven panels and the whole title panel, where no test draws
// (the rates and the random parts differ from run to run).
struct ExpectedScreen {
    std::vector<uint8_t> pixels;
    std::vector<bool> fixed;
    std::vector<uint32_t> palette;
};

ExpectedScreen expected_key_wait_screen() {
    seams::reset();
    seams::use_virtual_clock(300);
    seams::capture_console();
    seams::script_keys({});
    ExpectedScreen expected;
    EXPECT_NE(select_mode(mode_640x480x16), 0);
    RunSettings settings;
    settings.run_seconds = 1;
    settings.ending_delay = -1;
    const ScreenMode mode = capture_screen_mode();
    TimedCycle cycle = timed_cycle(mode, settings, {batch_presets(640), false});
    cycle.pattern = build_test_screen(mode, settings.ending_delay, false);
    const std::vector<uint8_t> built = seams::screen_pixels();
    for (const TimedTest& test : timed_tests) test.run(cycle);
    seams::on_wait([&](const seams::Wait& wait) {
        if (wait.kind == seams::Wait::key && expected.pixels.empty()) expected.pixels = seams::screen_pixels();
    });
    show_end_of_pass(cycle);
    expected.palette.assign(gfx::palette(), gfx::palette() + 256);

    const TestScreenPanels panels = test_screen_panels(mode);
    expected.fixed.assign(640 * 480, false);
    // The outer rectangles, and what the tests draw in (nothing in the title).
    std::vector<Panel> parts{{"title", panels.title, Rect{1, 1, 0, 0}}};
    parts.insert(parts.end(), panels.panels.begin(), panels.panels.end());
    for (const Panel& part : parts) {
        const Rect inner = part.inside;
        for (int32_t y = part.outer.top; y <= part.outer.bottom; ++y)
            for (int32_t x = part.outer.left; x <= part.outer.right; ++x) {
                const bool inside = x >= inner.left && x <= inner.right && y >= inner.top && y <= inner.bottom;
                const size_t at = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
                // A caption that reaches into a frame is left out too.
                if (!inside && expected.pixels.size() == built.size() && expected.pixels[at] == built[at])
                    expected.fixed[at] = true;
            }
    }
    seams::reset();
    return expected;
}

// Every cell of the half-block picture whose samples all fall on fixed pixels
// shows their averages: upper half, lower half. The mismatches, described.
std::vector<std::string> compare_picture(const std::vector<std::vector<Cell>>& cells, const ExpectedScreen& e,
                                         int columns, int rows, int* checked) {
    using terminal_display::sample_at;
    using terminal_display::samples_per_cell;
    const terminal_display::Layout layout = terminal_display::layout_for(columns, rows, 640, 480, 0.5);
    const int sw = layout.columns * samples_per_cell, sh = layout.rows * samples_per_cell;
    std::vector<std::string> wrong;
    *checked = 0;
    for (int r = 0; r < layout.rows; ++r) {
        for (int c = 0; c < layout.columns; ++c) {
            long sum[2][3] = {};
            bool all_fixed = true;
            for (int y = r * samples_per_cell; y < (r + 1) * samples_per_cell && all_fixed; ++y)
                for (int x = c * samples_per_cell; x < (c + 1) * samples_per_cell; ++x) {
                    const size_t at =
                        static_cast<size_t>(sample_at(y, sh, 480)) * 640 + static_cast<size_t>(sample_at(x, sw, 640));
                    if (!e.fixed[at]) {
                        all_fixed = false;
                        break;
                    }
                    const uint32_t rgb = e.palette[e.pixels[at]];
                    const int half = (y - r * samples_per_cell) * 2 / samples_per_cell;
                    for (int k = 0; k < 3; ++k) sum[half][k] += (rgb >> (16 - 8 * k)) & 0xFF;
                }
            if (!all_fixed) continue;
            ++*checked;
            const size_t row = static_cast<size_t>(layout.top + r), column = static_cast<size_t>(layout.left + c);
            int got[2] = {-1, -1};
            if (row >= cells.size() || column >= cells[row].size() || !halves(cells[row][column], &got[0], &got[1])) {
                wrong.push_back("cell " + std::to_string(column) + "," + std::to_string(row) + ": not a half block");
                continue;
            }
            const int per_half = samples_per_cell * samples_per_cell / 2;
            for (int half = 0; half < 2; ++half)
                for (int k = 0; k < 3; ++k) {
                    const long want = sum[half][k] / per_half;
                    const long have = (got[half] >> (16 - 8 * k)) & 0xFF;
                    if (std::labs(want - have) > 2) {
                        char text[160];
                        std::snprintf(text, sizeof text, "cell %zu,%zu %s: %06x, want channel %d = %ld", column, row,
                                      half == 0 ? "top" : "bottom", static_cast<unsigned>(got[half]), k, want);
                        wrong.push_back(text);
                        half = 2;
                        break;
                    }
                }
        }
    }
    return wrong;
}

class TerminalProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    }
};

constexpr char half_blocks[] = "COLORTERM=truecolor PIXTIMER_TERMINAL_SYMBOLS=half";

// The default choice without a desktop: the screens in the terminal. At the
// end-of-pass key wait the panel frames and the title panel are in their
// colours at their cells; then the report prints on the terminal's own screen
// and the terminal is as it was.
TEST_F(TerminalProgram, ScreensInThePaneThenTheReportAndTheTerminalAsBefore) {
    const ExpectedScreen expected = expected_key_wait_screen();
    ASSERT_EQ(expected.pixels.size(), 640u * 480u);
    Pane pane(160, 50);
    pane.program(half_blocks, "S 1 E -1 C 16 R 640");
    pane.prepare();
    pane.type("./run.sh; echo $? > code.txt; stty -a > after.txt");

    ASSERT_TRUE(pane.reached_key_wait()) << pane.text();
    EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "1 0") << "not on the alternate screen, cursor hidden";
    const std::vector<std::vector<Cell>> cells = parse_cells(pane.escapes());
    ASSERT_EQ(cells.size(), 50u);
    EXPECT_EQ(pane.text().find("COMMAND"), std::string::npos) << "the console shows through the picture";
    int checked = 0;
    const std::vector<std::string> wrong = compare_picture(cells, expected, 160, 50, &checked);
    EXPECT_GT(checked, 1000) << "too few cells of the frames and the title panel to check";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells wrong, the first: " << wrong.front();

    pane.keys("Enter");  // the end of the pass
    ASSERT_TRUE(eventually([&] { return pane.row_starting("Press any key (Pause").has_value(); })) << pane.text();
    EXPECT_TRUE(pane.screen_as_before()) << "the report is not on the terminal's own screen";
    const std::string report = pane.text();
    EXPECT_NE(report.find(" COMMAND Secs 1, Ending -1, Color 16, Res 640,"), std::string::npos) << report;
    EXPECT_NE(report.find("Pixels 640 x 480 x 16 Colors 4 bits/pixel"), std::string::npos) << report;
    for (const TimedTest& test : timed_tests) EXPECT_TRUE(pane.row_starting(test.report_label).has_value()) << report;
    pane.keys("Enter");
    ASSERT_TRUE(eventually([&] { return pane.finished(); }));
    EXPECT_EQ(pane.code(), 0);
    EXPECT_TRUE(pane.modes_as_before());
    EXPECT_TRUE(pane.screen_as_before());
}

// Every line of the log is whole: the header's texts, or mode lines that parse.
void expect_whole_log(const fs::path& log, size_t mode_lines) {
    const std::string text = read_file(log);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the log's last line is unfinished";
    size_t modes = 0;
    for (const std::string& line : report_format::lines_of(text)) {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[first]))) continue;
        EXPECT_TRUE(report_format::is_log_line(line)) << line;
        ++modes;
    }
    EXPECT_EQ(modes, mode_lines) << text;
}

// Ctrl-C in a timed test of the second mode, and (below) at a key wait after
// Ctrl-Z and fg: the alternate screen left, the cursor shown, the modes as
// before, the finished lines of the log whole. Ctrl-Z shows the terminal's own
// screen and fg the picture again. Two tests, so that they run side by side.
TEST_F(TerminalProgram, CtrlCInATimedTest) {
    {
        Pane pane(160, 50);
        pane.program(half_blocks, "S 1 E 0 R 640");
        pane.prepare();
        pane.type("./run.sh");
        // Any test of the second mode: six seconds, not the one of a single test.
        ASSERT_TRUE(eventually([&] {
            return pane.row_starting("640 x 480 x 256  mode 2/2  pass 1/1  test ").has_value();
        })) << pane.text();
        pane.keys("C-c");
        pane.finish();
        ASSERT_TRUE(eventually([&] { return pane.finished(); }, 30s)) << pane.text();
        EXPECT_EQ(pane.code(), 130);
        EXPECT_TRUE(pane.modes_as_before());
        EXPECT_TRUE(pane.screen_as_before());
        EXPECT_TRUE(pane.row_starting(" Stopped by SIGINT: run stopped").has_value()) << pane.text();
        expect_whole_log(pane.dir() / "VideoLOG.txt", 1);
    }
}

TEST_F(TerminalProgram, CtrlCAtAKeyWaitAfterCtrlZAndFg) {
    {
        const ExpectedScreen expected = expected_key_wait_screen();
        Pane pane(160, 50);
        pane.program(half_blocks, "S 1 E -1 C 16 R 640");
        pane.prepare();
        pane.type("./run.sh");
        ASSERT_TRUE(pane.reached_key_wait()) << pane.text();
        pane.keys("C-z");
        ASSERT_TRUE(eventually([&] { return pane.row_starting("[1]+  Stopped").has_value(); }, 10s)) << pane.text();
        EXPECT_TRUE(pane.screen_as_before()) << "stopped on the alternate screen";
        pane.type("fg");
        ASSERT_TRUE(eventually([&] { return pane.format("#{alternate_on} #{cursor_flag}") == "1 0"; }, 10s));
        ASSERT_TRUE(eventually([&] { return pane.row_with("press any key").has_value(); }, 10s))
            << "no picture again after fg\n"
            << pane.text();
        std::this_thread::sleep_for(500ms);
        int checked = 0;
        const std::vector<std::string> wrong =
            compare_picture(parse_cells(pane.escapes()), expected, 160, 50, &checked);
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells wrong after fg, the first: " << wrong.front();
        pane.keys("C-c");
        pane.finish();
        ASSERT_TRUE(eventually([&] { return pane.finished(); }, 10s));
        EXPECT_EQ(pane.code(), 130);
        EXPECT_TRUE(pane.modes_as_before());
        EXPECT_TRUE(pane.screen_as_before());
        expect_whole_log(pane.dir() / "VideoLOG.txt", 0);
    }
}

// Keys typed while a test runs: none is echoed onto the picture (which only
// redraws the cells it changed, so an echo would stay), nor moves its cursor;
// every row above the status line holds the picture's symbols alone, and the
// terminal's modes are as before once the run ends.
TEST_F(TerminalProgram, TypedKeysNeverLandOnThePicture) {
    Pane pane(160, 50);
    pane.program(half_blocks, "S 2 E 0 C 16 R 640");
    pane.prepare();
    pane.type("./run.sh; echo $? > code.txt; stty -a > after.txt");
    const std::string testing = "640 x 480 x 16  mode 1/1  pass 1/1  test ";
    // Test 2, 3 or 4 of two seconds each, so that the picture stays for the second and a half below; not one
    // test alone, whose status line a display thread slowed by a loaded machine may never draw.
    ASSERT_TRUE(eventually([&] {
        for (const char* test : {"2/6", "3/6", "4/6"})
            if (pane.row_starting(testing + test).has_value()) return true;
        return false;
    })) << pane.text();
    // Printable keys, an arrow key, the line editor's erase and kill, Enter.
    pane.keys("-l 'QZQZ 1234'");
    pane.keys("Left BSpace C-u C-w Enter");
    std::this_thread::sleep_for(1500ms);  // a picture a tenth of a second: many since
    const std::vector<std::string> rows = lines_of(pane.text());
    const std::vector<std::vector<Cell>> cells = parse_cells(pane.escapes());
    ASSERT_EQ(rows.size(), 50u) << pane.text();
    EXPECT_EQ(pane.text().find("QZ"), std::string::npos) << pane.text();
    EXPECT_EQ(pane.text().find("^["), std::string::npos) << pane.text();
    const terminal_display::Layout layout = terminal_display::layout_for(160, 50, 640, 480, 0.5);
    for (size_t r = 0; r < static_cast<size_t>(layout.status_row); ++r) {
        const bool symbols_alone = std::all_of(cells[r].begin(), cells[r].end(), [](const Cell& cell) {
            return cell.ch == U' ' || cell.ch == U'\u2580' || cell.ch == U'\u2584' || cell.ch == U'\u2588';
        });
        EXPECT_TRUE(symbols_alone) << "a stray character on row " << r << ": " << rows[r];
    }
    EXPECT_EQ(rows[static_cast<size_t>(layout.status_row)].rfind(testing, 0), 0u)
        << "the status line is not where it was: " << rows[static_cast<size_t>(layout.status_row)];
    ASSERT_TRUE(eventually([&] { return pane.finished(); })) << pane.text();
    EXPECT_EQ(pane.code(), 0);
    EXPECT_TRUE(pane.modes_as_before());
    EXPECT_TRUE(pane.screen_as_before());
}

// A pane too small for a picture shows the status line alone, fitted to the
// width and never wrapped, down to 20 x 5.
TEST_F(TerminalProgram, SmallPaneShowsTheStatusLineAlone) {
    Pane pane(20, 5);
    pane.program(half_blocks, "S 1 E 0 C 16 R 640");
    pane.prepare();
    pane.type("./run.sh; echo $? > code.txt; stty -a > after.txt");
    // A test's seconds, with the mode while they still fit beside it.
    ASSERT_TRUE(eventually([&] { return pane.row_with("/1 s").has_value(); })) << pane.text();
    const std::vector<std::string> rows = lines_of(pane.text());
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[0].find("/1 s"), std::string::npos) << rows[0];
    EXPECT_LE(rows[0].size(), 19u) << "the status line one column short of the edge: " << rows[0];
    for (size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].find_first_not_of(' '), std::string::npos) << rows[r];
    ASSERT_TRUE(eventually([&] { return pane.finished(); }));
    EXPECT_EQ(pane.code(), 0);
    EXPECT_TRUE(pane.modes_as_before());
    EXPECT_TRUE(pane.screen_as_before());
}

// The terminal display under every limit of the memory table, in a tmux
// pane: the run ends whole, falls back to headless saying why, or says it ran
// out of memory as headless would, never a signal; and the terminal is as it
// was (the main screen, the cursor shown, the same modes).
TEST_F(TerminalProgram, UnderMemoryLimits) {
    if (memory_limits::skip_reason != nullptr) GTEST_SKIP() << memory_limits::skip_reason;
    size_t pictured = 0;
    std::mutex checks;
    const auto outcomes = memory_limits::run_all(memory_limits::limits(PIXTIMER_BINARY), [&](long kb) {
        Pane pane(160, 50);
        pane.program(half_blocks, "S 1 E 0 C 16 R 640");
        pane.prepare();
        pane.type("(ulimit -v " + std::to_string(kb) +
                  "; ./run.sh 2>err.txt); echo $? > code.txt; stty -a > after.txt");
        memory_limits::Outcome o;
        o.limit_kb = kb;
        if (!eventually([&] { return pane.finished(); }, 180s)) return o;  // a loaded machine is slow
        const int code = pane.code();
        o.status = code >= 128 ? code - 128 : code << 8;  // as waitpid gives it: killed by code - 128, or exited
        o.console = pane.text();
        o.err = read_file(pane.dir() / "err.txt");
        o.log = read_file(pane.dir() / "VideoLOG.txt");
        o.record = read_file(pane.dir() / "VideoLOG.txt.jsonl");
        std::lock_guard lock(checks);
        EXPECT_TRUE(pane.modes_as_before()) << "ulimit -v " << kb;
        EXPECT_TRUE(pane.screen_as_before()) << "ulimit -v " << kb;
        pictured += o.record.find("\"backend\":\"terminal\"") != std::string::npos;
        return o;
    });
    for (const memory_limits::Outcome& o : outcomes) memory_limits::expect_clean_end(o);
    memory_limits::expect_both_ends(outcomes);
    EXPECT_GT(pictured, 0u) << "no run had the terminal display";
}

// At 80 x 24, where the captions under the panels cannot be read: the status
// line counts the opening screen down with its warning, and at the key wait
// says that a key is awaited and gives the last test's rate.
TEST_F(TerminalProgram, StatusLineSaysTheCountdownTheKeyWaitAndTheRate) {
    Pane pane(80, 24);
    pane.program(half_blocks, "S 1 E -1 C 16 R 640");
    pane.prepare();
    pane.type("./run.sh; echo $? > code.txt; stty -a > after.txt");
    ASSERT_TRUE(eventually([&] {
        return pane.row_starting("Warning: flashing repetitive patterns  tests start in ").has_value();
    })) << pane.text();
    ASSERT_TRUE(pane.reached_key_wait()) << pane.text();
    const std::string row = pane.row_with("press any key").value_or("");
    EXPECT_LE(row.size(), 79u) << row;
    const size_t rate = row.find("test 6/6  Get/Put Image ");
    ASSERT_NE(rate, std::string::npos) << row;
    const std::string number = row.substr(rate + 24, row.find("M  press any key") - rate - 24);
    EXPECT_GT(std::atof(number.c_str()), 0.0) << row;
    pane.keys("Enter");
    ASSERT_TRUE(eventually([&] { return pane.row_starting("Press any key (Pause").has_value(); })) << pane.text();
    pane.keys("Enter");
    ASSERT_TRUE(eventually([&] { return pane.finished(); }));
    EXPECT_EQ(pane.code(), 0);
    EXPECT_TRUE(pane.modes_as_before());
}

// The rates masked (each number with a decimal point, and the spaces that pad
// it to its width, become #): what differs from run to run.
std::string masked(const std::string& console) {
    std::string out;
    for (size_t i = 0; i < console.size();) {
        size_t end = i;
        while (end < console.size() && std::isdigit(static_cast<unsigned char>(console[end]))) ++end;
        if (end > i && end + 1 < console.size() && console[end] == '.' &&
            std::isdigit(static_cast<unsigned char>(console[end + 1]))) {
            for (++end; end < console.size() && std::isdigit(static_cast<unsigned char>(console[end]));) ++end;
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += '#';
        } else {
            out.append(console, i, end > i ? end - i : 1);
            if (end == i) end = i + 1;
        }
        i = end;
    }
    return out;
}

// Output to a file with a terminal at hand: the console bytes are those of a
// headless run, and nothing of the terminal display is among them.
TEST_F(TerminalProgram, PipedOutputIsTheHeadlessConsole) {
    Pane pane(160, 50);
    pane.program("COLORTERM=truecolor", "S 1 E 0 C 16 R 640");
    pane.prepare();
    pane.type("./run.sh > terminal.txt; echo $? > code.txt; stty -a > after.txt");
    const std::string headless =
        output_of("cd " + pane.dir().string() + " && env -u DISPLAY -u WAYLAND_DISPLAY PIXTIMER_DISPLAY=none '" +
                  PIXTIMER_BINARY + "' S 1 E 0 C 16 R 640 </dev/null");
    ASSERT_TRUE(eventually([&] { return pane.finished(); }));
    EXPECT_EQ(pane.code(), 0);
    const std::string piped = read_file(pane.dir() / "terminal.txt");
    EXPECT_EQ(piped.find('\x1b'), std::string::npos) << "escapes in the piped output";
    EXPECT_EQ(masked(piped), masked(headless));
    EXPECT_NE(piped.find("Get/Put Image"), std::string::npos) << piped;
    EXPECT_TRUE(pane.screen_as_before());
}

// In a child just forked: the program as the session on the pseudo-terminal
// slave_name (120 x 40), in dir, with the terminal display on TERM term and
// none of the variables that choose for it, one pass with E end.
[[noreturn]] void exec_on_terminal(const pseudo_terminal::Master& terminal, const fs::path& dir, const char* term,
                                   const char* end) {
    const int slave = pseudo_terminal::take_as_controlling_terminal(terminal, 120, 40);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", term, 1);
    setenv("PIXTIMER_DISPLAY", "terminal", 1);
    for (const char* name : {"COLORTERM", "PIXTIMER_TERMINAL_SYMBOLS", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
    execl(PIXTIMER_BINARY, PIXTIMER_BINARY, "S", "1", "E", end, "C", "16", "R", "640", nullptr);
    _exit(127);
}

// A pseudo-terminal of the test's own that never answers: the program asks
// (unless TERM is dumb), waits no longer than its time-out, and draws in
// symbols; its own run ends as usual.
TEST(SilentTerminal, GetsSymbolsAndNeverHangs) {
    const struct {
        const char* term;
        bool asks;
        const char* symbol;  // a symbol the picture uses
    } cases[] = {
        {"xterm-256color", true, "\x1b[38;5;"},
        {"dumb", false, "\xe2\x96"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        Scratch scratch;
        const pseudo_terminal::Master terminal = pseudo_terminal::open_master();
        const int master = terminal.fd;
        ASSERT_GE(master, 0);
        const pid_t pid = fork();
        if (pid == 0) exec_on_terminal(terminal, scratch.dir(), c.term, "0");
        ASSERT_GT(pid, 0);
        std::string out;
        int status = 0;
        const auto end = steady::now() + 60s;
        bool ended = false;
        while (steady::now() < end) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 50) > 0) {
                char buffer[65536];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) out.append(buffer, static_cast<size_t>(n));
            }
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(master);
        ASSERT_TRUE(ended) << "the run did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out.substr(0, 2000);
        EXPECT_EQ(out.find(std::string(terminal_display::graphics_query)) != std::string::npos, c.asks);
        const size_t enter = out.find("\x1b[?1049h"), leave = out.rfind("\x1b[?1049l");
        ASSERT_NE(enter, std::string::npos);
        ASSERT_NE(leave, std::string::npos);
        EXPECT_NE(out.substr(enter, leave - enter).find(c.symbol), std::string::npos) << "no picture";
        EXPECT_NE(out.find("Get/Put Image", leave), std::string::npos) << "the report is not after the picture";
    }
}

}  // namespace

namespace {

// One E -1 run on a pseudo-terminal of the test's own that answers the
// graphics query delay_ms after it is asked (kitty's refusal, the largest
// sixel graphic, the device attributes). Nobody types until the run has
// stood at a key wait for a second and a half.
struct AnsweredRun {
    int delay_ms = 0;
    bool first_wait_held = false;   // the end-of-pass key wait
    bool second_wait_held = false;  // the console's key wait after the report
    int code = -1;
    std::string out;
};

void run_answering_late(AnsweredRun& run) {
    Scratch scratch;
    const pseudo_terminal::Master terminal = pseudo_terminal::open_master();
    const int master = terminal.fd;
    if (master < 0) return;
    const pid_t pid = fork();
    if (pid == 0) exec_on_terminal(terminal, scratch.dir(), "xterm-256color", "-1");
    if (pid < 0) return;
    const std::string answer = "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?2;0;1000;1000S\x1b[?62;4c";
    steady::time_point asked{}, waiting{};  // the epoch: not yet
    bool answered = false;
    int stage = 0;  // 0: to the first wait, 1: to the second, 2: to the end
    int status = 0;
    const auto end = steady::now() + 120s;
    while (steady::now() < end) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 20) > 0) {
            char buffer[65536];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) run.out.append(buffer, static_cast<size_t>(n));
        }
        const auto now = steady::now();
        if (asked == steady::time_point{} &&
            run.out.find(std::string(terminal_display::graphics_query)) != std::string::npos)
            asked = now;
        if (asked != steady::time_point{} && !answered && now >= asked + std::chrono::milliseconds(run.delay_ms)) {
            answered = ::write(master, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        const char* at_wait = stage == 0 ? "press any key" : "Press any key (Pause";
        if (stage < 2 && waiting == steady::time_point{} && run.out.find(at_wait) != std::string::npos) waiting = now;
        if (waiting != steady::time_point{} && now - waiting > 1500ms) {
            // Still there, and nothing after the wait came.
            const bool held = run.out.find(stage == 0 ? "Pixels 640 x 480" : "\x1b[?1049h", run.out.find(at_wait)) ==
                              std::string::npos;
            (stage == 0 ? run.first_wait_held : run.second_wait_held) = held;
            if (::write(master, "\r", 1) != 1) break;
            waiting = {};
            ++stage;
        }
    }
    if (run.code < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
}

// A terminal's answer to the start-up query that comes late (after the
// display's wait, over a slow link) is never taken for key presses: every
// run stands at both of its key waits until a key is typed. The four run side
// by side.
TEST(LateAnswer, NeverTakenForKeys) {
    std::vector<AnsweredRun> runs(4);
    for (size_t i = 0; i < runs.size(); ++i) runs[i].delay_ms = std::vector<int>{0, 150, 250, 1000}[i];
    std::vector<std::thread> threads;
    for (AnsweredRun& run : runs) threads.emplace_back([&run] { run_answering_late(run); });
    for (std::thread& t : threads) t.join();
    for (const AnsweredRun& run : runs) {
        SCOPED_TRACE("answered after " + std::to_string(run.delay_ms) + " ms");
        EXPECT_TRUE(run.first_wait_held) << "the end-of-pass key wait ended by itself";
        EXPECT_TRUE(run.second_wait_held) << "the report's key wait ended by itself";
        EXPECT_EQ(run.code, 0) << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    }
}

}  // namespace

namespace {

using on_terminal::OnTerminal;

// The terminal display on a pseudo-terminal of the test's own, symbols
// pinned (so nothing is asked of the terminal at start).
const std::string shown_in_the_terminal = "PIXTIMER_DISPLAY=terminal TERM=xterm PIXTIMER_TERMINAL_SYMBOLS=half";

// Every way out while the terminal display shows the run: from the picture on
// the terminal is quiet (no echo, no line editing, Ctrl-C and Ctrl-Z still
// signals), and at the end its modes are as they were. Keys typed during a
// test are not echoed, and answer the key waits that follow, as they always
// did. The ways run side by side.
TEST(TerminalModes, EveryWayOutOfThePicturePutsTheModesBack) {
    const struct Case {
        const char* name;
        const char* args;
        void (*act)(OnTerminal&);  // once a test runs
        int code;
    } cases[] = {
        {"the run's end", "S 2 E 0 C 16 R 640", [](OnTerminal& p) { p.type("QZ"); }, 0},
        {"keys typed during a test answer the key waits", "S 2 E -1 C 16 R 640", [](OnTerminal& p) { p.type("QZ"); },
         0},
        {"Ctrl-C", "S 2 E 0 C 16 R 640", [](OnTerminal& p) { p.type("\x03"); }, 128 + SIGINT},
        {"SIGTERM", "S 2 E 0 C 16 R 640", [](OnTerminal& p) { kill(p.job(), SIGTERM); }, 128 + SIGTERM},
        {"a second SIGINT at once", "S 2 E 0 C 16 R 640",
         [](OnTerminal& p) {
             kill(p.job(), SIGINT);
             kill(p.job(), SIGINT);
         },
         128 + SIGINT},
        {"a fault", "S 2 E 0 C 16 R 640", [](OnTerminal& p) { kill(p.job(), SIGSEGV); },
         on_terminal::fault_exit_code != 0 ? on_terminal::fault_exit_code : 128 + SIGSEGV},
        {"Ctrl-Z, continued, then Ctrl-C", "S 2 E 0 C 16 R 640",
         [](OnTerminal& p) {
             p.type("\x1a");
             ASSERT_TRUE(p.eventually([&] { return p.state() == 'T'; })) << "not stopped";
             on_terminal::expect_same_modes(p.initial(), p.modes());
             kill(p.job(), SIGCONT);
             EXPECT_TRUE(p.eventually([&] { return p.quiet(); })) << "not quiet again when continued";
             p.type("\x03");
         },
         128 + SIGINT},
    };
    std::vector<std::thread> runs;
    for (const Case& c : cases) {
        runs.emplace_back([&c] {
            SCOPED_TRACE(c.name);
            OnTerminal program(c.args, shown_in_the_terminal);
            ASSERT_TRUE(program.started());
            ASSERT_TRUE(program.eventually([&] { return program.printed("\x1b[?1049h"); }, 60s)) << "no picture";
            EXPECT_TRUE(program.quiet()) << "the picture shows with the terminal echoing";
            // Test 2, 3 or 4 of two seconds each, so that the run still has four seconds to go when it is
            // acted on; not one test alone, whose status line a display thread slowed by a loaded machine may
            // never draw.
            const auto past_the_first_test = [&] {
                for (const char* test : {"test 2/6", "test 3/6", "test 4/6"})
                    if (program.printed(test)) return true;
                return false;
            };
            ASSERT_TRUE(program.eventually(past_the_first_test, 60s)) << "no test ran: " << program.tail();
            EXPECT_TRUE(program.quiet());
            c.act(program);
            EXPECT_EQ(program.wait(120s), c.code) << program.tail();
            on_terminal::expect_same_modes(program.initial(), program.modes());
            EXPECT_EQ(program.output().find("QZ"), std::string::npos) << "a typed key echoed";
        });
    }
    for (std::thread& run : runs) run.join();
}

}  // namespace
