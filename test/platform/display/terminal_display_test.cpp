// The terminal display on a pseudo-terminal of the test's: what it reads, where the picture goes, what it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/status.h"
#include "platform/display/terminal_display.h"
#include "platform/host/pseudo_terminal.h"
#include "platform/host/terminal.h"
#include "seams.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal_display;
using steady = std::chrono::steady_clock;

TEST(TerminalCapabilities, ColoursAndSymbolsFromTheEnvironment) {
    const struct {
        const char *term, *colorterm, *symbols;
        Colours colours;
        Symbols symbol_set;
        bool worth_asking;
    } cases[] = {
        {"xterm-256color", "truecolor", nullptr, Colours::truecolor, Symbols::sextant, true},
        {"screen", "24bit", nullptr, Colours::truecolor, Symbols::sextant, true},
        {"xterm-direct", nullptr, nullptr, Colours::truecolor, Symbols::sextant, true},
        {"xterm-256color", nullptr, nullptr, Colours::indexed256, Symbols::sextant, true},
        {"tmux-256color", "", nullptr, Colours::indexed256, Symbols::sextant, true},
        {"xterm", nullptr, nullptr, Colours::indexed16, Symbols::sextant, true},
        {"screen", nullptr, nullptr, Colours::indexed16, Symbols::sextant, true},
        {"linux", nullptr, nullptr, Colours::indexed16, Symbols::half, false},
        {"vt100", nullptr, nullptr, Colours::indexed8, Symbols::sextant, true},
        {"dumb", nullptr, nullptr, Colours::indexed8, Symbols::half, false},
        {nullptr, nullptr, nullptr, Colours::indexed8, Symbols::half, false},
        {"xterm-256color", "truecolor", "half", Colours::truecolor, Symbols::half, false},
        {"xterm", nullptr, "block", Colours::indexed16, Symbols::block, false},
        {"linux", nullptr, "sextant", Colours::indexed16, Symbols::sextant, false},
        {"xterm", nullptr, "braille", Colours::indexed16, Symbols::sextant, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + " " + (c.colorterm ? c.colorterm : "") + " " +
                     (c.symbols ? c.symbols : ""));
        const Capabilities caps = capabilities_for(c.term, c.colorterm, c.symbols);
        EXPECT_EQ(caps.colours, c.colours);
        EXPECT_EQ(caps.symbols, c.symbol_set);
        EXPECT_EQ(caps.worth_asking, c.worth_asking);
        EXPECT_EQ(caps.graphics, Graphics::symbols);
    }
}

TEST(TerminalCapabilities, GraphicsFromTheTerminalsAnswers) {
    const struct {
        const char* name;
        std::string bytes;
        bool complete;
        Graphics graphics;
        int sixel_width = 0, sixel_height = 0;
    } cases[] = {
        {"nothing", "", false, Graphics::symbols},
        {"plain device attributes", "\x1b[?1;2c", true, Graphics::symbols},
        {"sixel among the attributes", "\x1b[?62;4;6;22c", true, Graphics::sixel},
        {"sixel last", "\x1b[?64;22;4c", true, Graphics::sixel},
        {"attribute 44 is not sixel", "\x1b[?62;44c", true, Graphics::symbols},
        {"kitty answers first", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, Graphics::kitty},
        {"kitty and sixel: kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", true, Graphics::kitty},
        {"kitty refuses the format", "\x1b_Gi=31;EINVAL:bad format\x1b\\\x1b[?62c", true, Graphics::symbols},
        {"kitty's answer cut short", "\x1b_Gi=31;OK", false, Graphics::symbols},
        {"device attributes cut short", "\x1b[?62;4", false, Graphics::symbols},
        {"a key typed before the answer", "x\x1b[A\x1b[?62;4c", true, Graphics::sixel},
        {"the largest sixel graphic", "\x1b[?2;0;1000;1000S\x1b[?62;4c", true, Graphics::sixel, 1000, 1000},
        {"a limit raised by the user", "\x1b[?2;0;2560;1600S\x1b[?63;4c", true, Graphics::sixel, 2560, 1600},
        {"the limit query refused", "\x1b[?2;3;0S\x1b[?62;4c", true, Graphics::sixel},
        {"another item's limit", "\x1b[?1;0;256S\x1b[?62;4c", true, Graphics::sixel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answers a = read_answers(c.bytes);
        EXPECT_EQ(a.complete, c.complete);
        EXPECT_EQ(a.graphics, c.graphics);
        EXPECT_EQ(a.sixel_width, c.sixel_width);
        EXPECT_EQ(a.sixel_height, c.sixel_height);
    }
}

// A sixel picture keeps within the largest graphic the terminal draws, the
// same shape, centred where the unlimited one was; one too small for that
// is no picture (symbols instead).
TEST(TerminalLayout, SixelGraphicKeepsWithinTheTerminalsLargest) {
    const Layout wide{142, 49, 9, 0, 49, 160};
    const struct {
        const char* name;
        int cell_width, cell_height, max_width, max_height;
        Layout layout;
    } cases[] = {
        {"within the limit", 6, 13, 1000, 1000, wide},
        {"too wide at an 8-point font", 8, 17, 1000, 1000, {125, 43, 17, 0, 43, 160}},
        {"too high", 6, 30, 1000, 1000, {96, 33, 32, 0, 33, 160}},
        {"a limit raised", 8, 17, 2000, 2000, wide},
        {"too small for a picture", 8, 17, 100, 100, {0, 0, 9, 0, 49, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout got = fit_graphic(wide, c.cell_width, c.cell_height, c.max_width, c.max_height);
        EXPECT_EQ(got, c.layout) << got.columns << " x " << got.rows << " at " << got.left;
        if (got.rows > 0) {
            EXPECT_LE(got.columns * c.cell_width, c.max_width);
            EXPECT_LE(got.rows * c.cell_height, c.max_height - 5);
        }
    }
}

TEST(TerminalLayout, PictureKeepsTheAspectAboveItsStatusLine) {
    const struct {
        const char* name;
        int columns, rows, width, height;
        double cell_aspect;
        Layout layout;
    } cases[] = {
        {"tall enough: the rows decide", 160, 50, 640, 480, 0.5, {131, 49, 14, 0, 49, 160}},
        {"narrow: the columns decide", 120, 60, 640, 480, 0.5, {120, 45, 0, 0, 45, 120}},
        {"80 x 24 at 1024 x 768", 80, 24, 1024, 768, 0.5, {61, 23, 9, 0, 23, 80}},
        {"square cells", 160, 50, 800, 600, 1.0, {65, 49, 47, 0, 49, 160}},
        {"the smallest picture", 40, 12, 640, 480, 0.5, {29, 11, 5, 0, 11, 40}},
        {"too narrow: the status line alone", 39, 50, 640, 480, 0.5, {0, 0, 0, 0, 0, 39}},
        {"too low: the status line alone", 160, 11, 640, 480, 0.5, {0, 0, 0, 0, 0, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout_for(c.columns, c.rows, c.width, c.height, c.cell_aspect), c.layout);
    }
}

// A pseudo-terminal: the test reads and answers on the master side, the
// display writes to the slave.
class Pty {
public:
    Pty(int columns, int rows) {
        const pseudo_terminal::Master terminal = pseudo_terminal::open_master();
        master_ = terminal.fd;
        if (master_ < 0) return;
        slave_ = pseudo_terminal::open_slave(terminal);
        resize(columns, rows);
        // The slave as a terminal passes bytes through unchanged.
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    ~Pty() {
        stop_reading();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    int master() const { return master_; }
    int slave() const { return slave_; }

    // The size in cells, and in pixels when the terminal tells them.
    void resize(int columns, int rows, int cell_width = 0, int cell_height = 0) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(columns);
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_xpixel = static_cast<unsigned short>(columns * cell_width);
        ws.ws_ypixel = static_cast<unsigned short>(rows * cell_height);
        ioctl(slave_, TIOCSWINSZ, &ws);
    }

    // Everything the display writes, collected by a thread of the test's.
    void start_reading() {
        reader_ = std::thread([this] {
            while (!stop_) {
                pollfd fd{master_, POLLIN, 0};
                if (poll(&fd, 1, 20) <= 0) continue;
                char buffer[65536];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n <= 0) continue;
                std::lock_guard lock(mutex_);
                out_.append(buffer, static_cast<size_t>(n));
            }
        });
    }
    void stop_reading() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
    }
    std::string out() {
        std::lock_guard lock(mutex_);
        return out_;
    }
    // Waits until the output from `from` on has this text; its position, or npos.
    // The display's thread runs at the lowest priority: on a loaded machine
    // a picture can take seconds.
    size_t wait_for(const std::string& text, size_t from = 0, std::chrono::milliseconds limit = 30000ms) {
        const auto end = steady::now() + limit;
        for (;;) {
            const std::string now = out();
            const size_t at = from <= now.size() ? now.find(text, from) : std::string::npos;
            if (at != std::string::npos || steady::now() > end) return at;
            std::this_thread::sleep_for(10ms);
        }
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string out_;
};

// Standard input on the pty's slave for one test, put back afterwards.
class StdinOn {
public:
    explicit StdinOn(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    ~StdinOn() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    StdinOn(const StdinOn&) = delete;
    StdinOn& operator=(const StdinOn&) = delete;

private:
    int saved_;
};

// The graphics query on a terminal that answers like this one (or never):
// its answer decides, the query bytes are exactly what was sent, and the
// terminal's modes are as they were afterwards.
TEST(TerminalQuery, AnswersDecideAndSilenceMeansSymbols) {
    const struct {
        const char* name;
        const char* answer;  // null: the terminal never answers
        Graphics graphics;
    } cases[] = {
        {"a sixel terminal", "\x1b[?62;4;22c", Graphics::sixel},
        {"a kitty terminal", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", Graphics::kitty},
        {"a terminal without graphics", "\x1b[?1;2c", Graphics::symbols},
        {"a terminal that answers nothing", nullptr, Graphics::symbols},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty(80, 24);
        ASSERT_TRUE(pty.ok());
        termios slave_modes{};
        tcgetattr(pty.slave(), &slave_modes);
        slave_modes.c_lflag |= ICANON | ECHO;  // a terminal as a shell leaves it
        tcsetattr(pty.slave(), TCSANOW, &slave_modes);
        StdinOn in(pty.slave());

        std::string asked;
        std::thread terminal([&] {
            const auto end = steady::now() + 2s;
            while (asked.size() < graphics_query.size() && steady::now() < end) {
                pollfd fd{pty.master(), POLLIN, 0};
                if (poll(&fd, 1, 20) <= 0) continue;
                char buffer[256];
                const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
                if (n > 0) asked.append(buffer, static_cast<size_t>(n));
            }
            if (c.answer != nullptr && ::write(pty.master(), c.answer, std::strlen(c.answer)) < 0) return;
        });
        const Graphics got = query_graphics(pty.slave(), 200).graphics;
        terminal.join();
        EXPECT_EQ(got, c.graphics);
        EXPECT_EQ(asked, graphics_query);
        termios after{};
        tcgetattr(pty.slave(), &after);
        EXPECT_EQ(after.c_lflag, slave_modes.c_lflag);
    }
}

DisplayStatus ellipse_status() {
    DisplayStatus s;
    s.width = 640;
    s.height = 480;
    s.colours = 16;
    s.pass = 1;
    s.passes = 1;
    std::snprintf(s.test, sizeof s.test, "Ellipse");
    s.run_seconds = 10;
    s.elapsed_ms = 3200;
    return s;
}

// A 640 x 480 screen of two halves, colour 1 above colour 14.
struct Screen {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 1);
    uint32_t palette[256] = {};
    Screen() {
        std::fill(pixels.begin() + 640 * 240, pixels.end(), uint8_t{14});
        palette[1] = 0x0000AA;
        palette[14] = 0xFFFF55;
    }
};

// Show enters the alternate screen and hides the cursor; a picture is the
// picture and the status line; a resize draws everything again at the new
// size, a terminal too small gets the status line alone; hide leaves the
// alternate screen with the cursor shown, and nothing follows.
TEST(TerminalDisplay, ShowPictureResizeHide) {
    Pty pty(100, 30);
    ASSERT_TRUE(pty.ok());
    pty.start_reading();
    Capabilities caps;
    caps.colours = Colours::truecolor;
    caps.symbols = Symbols::half;
    std::unique_ptr<Display> display = make_display(pty.slave(), caps);
    Screen screen;

    ASSERT_TRUE(display->show(640, 480, "PIXTIMER 640 x 480 x 16"));
    // The alternate screen, cleared, and an empty status line until the first picture.
    const std::string shown = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[0m\x1b[2J\x1b[30;1H\x1b[0m\x1b[K";
    ASSERT_EQ(pty.wait_for(shown), 0u) << pty.out();

    const size_t before_picture = shown.size();
    display->set_status(ellipse_status());
    display->present(screen.pixels.data(), 640, 480, 640, screen.palette);
    const std::string line = "640 x 480 x 16  pass 1/1  Ellipse 3.2/10 s";
    // 100 x 30: 29 rows of 77 columns from column 11, the status line on row 30.
    ASSERT_NE(pty.wait_for("\x1b[30;1H\x1b[0m" + line + "\x1b[K", before_picture), std::string::npos) << pty.out();
    std::string picture = pty.out().substr(before_picture);
    EXPECT_EQ(picture.rfind("\x1b[H", 0), 0u) << "a picture starts from the cursor's home";
    EXPECT_NE(picture.find("\x1b[1;12H"), std::string::npos) << "the first row at its place";
    EXPECT_NE(picture.find("\x1b[29;12H"), std::string::npos) << "the last row at its place";
    EXPECT_EQ(picture.find("\x1b[30;12H"), std::string::npos) << "a picture row over the status line";
    EXPECT_NE(picture.find("0;0;170"), std::string::npos) << "colour 1 not in the picture";
    EXPECT_NE(picture.find("255;255;85"), std::string::npos) << "colour 14 not in the picture";

    pty.resize(30, 10);
    const size_t before_resize = pty.out().size();
    const std::string cut = "640x480x16  Ellipse 3.2/10 s";  // fitted to 29 columns
    ASSERT_NE(pty.wait_for("\x1b[1;1H\x1b[0m" + cut + "\x1b[K", before_resize), std::string::npos)
        << pty.out().substr(before_resize);
    std::string small = pty.out().substr(before_resize);
    EXPECT_NE(small.find("\x1b[2J"), std::string::npos) << "a new size draws the screen again from clear";
    display->present(screen.pixels.data(), 640, 480, 640, screen.palette);
    std::this_thread::sleep_for(300ms);
    small = pty.out().substr(before_resize);
    EXPECT_EQ(small.find("\xe2\x96"), std::string::npos) << "block symbols on a terminal too small for them";

    display->hide();
    const std::string leave = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";
    ASSERT_NE(pty.wait_for(leave, before_resize), std::string::npos);
    std::this_thread::sleep_for(100ms);
    const std::string all = pty.out();
    EXPECT_EQ(all.substr(all.size() - leave.size()), leave) << "written after the alternate screen was left";
    display->present(screen.pixels.data(), 640, 480, 640, screen.palette);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(pty.out(), all) << "written to the terminal after hide";
}

// The modes of standard input's terminal while a display shows on it: no
// echo and no line editing from show to hide, Ctrl-C and Ctrl-Z kept; a key
// wait's raw mode inside changes nothing; a key typed meanwhile is not echoed
// and waits to be read. Hide, or the restore of a way out, puts the modes back
// as they were; a display on another terminal than standard input leaves them
// alone.
TEST(TerminalDisplay, QuietFromShowToHideWithKeyWaitsInside) {
    const auto lflag = [](int fd) {
        termios t{};
        tcgetattr(fd, &t);
        return t.c_lflag;
    };
    const auto quiet = [&](int fd) { return pseudo_terminal::quiet(lflag(fd)); };
    Capabilities caps;
    caps.symbols = Symbols::half;
    for (const bool by_restore : {false, true}) {
        SCOPED_TRACE(by_restore ? "put back by a way out's restore" : "put back by hide");
        Pty pty(100, 30);
        ASSERT_TRUE(pty.ok());
        termios before{};
        tcgetattr(pty.slave(), &before);
        before.c_lflag |= ICANON | ECHO | ISIG;  // a terminal as a shell leaves it
        tcsetattr(pty.slave(), TCSANOW, &before);
        pty.start_reading();
        StdinOn in(pty.slave());
        std::unique_ptr<Display> display = make_display(pty.slave(), caps);
        ASSERT_TRUE(display->show(640, 480, "PIXTIMER 640 x 480 x 16"));
        EXPECT_TRUE(quiet(pty.slave()));
        ASSERT_TRUE(terminal::enter_raw());  // a key wait
        terminal::leave_raw();
        EXPECT_TRUE(quiet(pty.slave())) << "a key wait inside the picture's time ended it";
        ASSERT_EQ(::write(pty.master(), "QZ", 2), 2);
        char typed[2] = {};
        pollfd ready{pty.slave(), POLLIN, 0};
        EXPECT_EQ(poll(&ready, 1, 1000), 1) << "the typed keys cannot be read one by one";
        if (ready.revents & POLLIN) {
            EXPECT_EQ(::read(pty.slave(), typed, 2), 2);
            EXPECT_EQ(std::string(typed, 2), "QZ");
        }
        // The keys were taken in, so an echo of them is on its way out.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(pty.out().find("QZ"), std::string::npos) << "echoed";
        if (by_restore) {
            // Its undo of the screen goes to standard output: the pty's here.
            const int out = dup(STDOUT_FILENO);
            dup2(pty.slave(), STDOUT_FILENO);
            terminal::restore();
            dup2(out, STDOUT_FILENO);
            close(out);
        }
        display->hide();
        termios after{};
        tcgetattr(pty.slave(), &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
        EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
    }
    {
        SCOPED_TRACE("a display on another terminal");
        Pty pty(100, 30), other(80, 24);
        ASSERT_TRUE(pty.ok() && other.ok());
        pty.start_reading();
        const tcflag_t other_before = lflag(other.slave());
        StdinOn in(other.slave());
        std::unique_ptr<Display> display = make_display(pty.slave(), caps);
        ASSERT_TRUE(display->show(640, 480, "PIXTIMER 640 x 480 x 16"));
        EXPECT_EQ(lflag(other.slave()), other_before);
        display->hide();
    }
}

}  // namespace

namespace {

// Sixel and kitty graphics where the terminal has them and tells its cells'
// size in pixels (without it a picture could run off the screen: symbols);
// kitty's images go with the alternate screen.
TEST(TerminalDisplay, PixelGraphicsNeedTheCellsSizeInPixels) {
    const struct {
        const char* name;
        Graphics graphics;
        int cell_width, cell_height;
        const char* picture;                    // what the picture starts with
        const char* hidden;                     // what hide writes before leaving
        int sixel_width = 0, sixel_height = 0;  // the largest graphic, when told
    } cases[] = {
        {"sixel", Graphics::sixel, 10, 20, "\x1bP", "\x18\x1b[0m"},
        {"kitty", Graphics::kitty, 10, 20, "\x1b_Ga=T,q=2,f=32,", "\x18\x1b_Ga=d,q=2\x1b\\"},
        {"sixel, no pixel size", Graphics::sixel, 0, 0, "\x1b[0m\x1b[", "\x18\x1b[0m"},
        {"sixel within the terminal's largest", Graphics::sixel, 10, 20, "\x1bP", "\x18\x1b[0m", 400, 300},
        {"sixel, the largest too small: symbols", Graphics::sixel, 10, 20, "\x1b[0m\x1b[", "\x18\x1b[0m", 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty(100, 30);
        ASSERT_TRUE(pty.ok());
        pty.resize(100, 30, c.cell_width, c.cell_height);
        pty.start_reading();
        Capabilities caps;
        caps.colours = Colours::truecolor;
        caps.graphics = c.graphics;
        caps.sixel_width = c.sixel_width;
        caps.sixel_height = c.sixel_height;
        std::unique_ptr<Display> display = make_display(pty.slave(), caps);
        Screen screen;
        ASSERT_TRUE(display->show(640, 480, "PIXTIMER 640 x 480 x 16"));
        display->set_status(ellipse_status());
        display->present(screen.pixels.data(), 640, 480, 640, screen.palette);
        const size_t status = pty.wait_for("Ellipse 3.2/10 s");
        ASSERT_NE(status, std::string::npos) << pty.out();
        const std::string out = pty.out().substr(0, status);
        const size_t picture = out.find(c.picture);
        ASSERT_NE(picture, std::string::npos) << "no picture";
        EXPECT_NE(out.rfind("H", picture), std::string::npos) << "the picture not placed";
        if (c.sixel_width == 0) {
            EXPECT_NE(out.find(std::string("\x1b[1;12H") + c.picture), std::string::npos)
                << "no picture at the top left cell of its place";
        }
        // The sixel's raster attributes: its size in pixels, within the largest.
        const size_t raster = out.find("\"1;1;", picture);
        if (c.graphics == Graphics::sixel && std::string(c.picture) == "\x1bP") {
            ASSERT_NE(raster, std::string::npos);
            int width = 0, height = 0;
            ASSERT_EQ(std::sscanf(out.c_str() + raster, "\"1;1;%d;%d", &width, &height), 2);
            EXPECT_LE(width, c.sixel_width > 0 ? c.sixel_width : default_sixel_limit);
            EXPECT_LE(height, c.sixel_height > 0 ? c.sixel_height : default_sixel_limit);
            EXPECT_GT(width, 100);
        }
        display->hide();
        EXPECT_NE(pty.wait_for(std::string(c.hidden), status), std::string::npos);
    }
}

// The display's room for libchafa refused where each part needs it (seams:
// as when a memory limit is reached): at the start the display is not made;
// at a show the show fails for want of memory with the terminal as it was;
// between pictures nothing is drawn until the room is back. Nothing crashes,
// and the terminal leaves the alternate screen as often as it entered it.
TEST(TerminalDisplay, WithoutItsRoomFailsCleanly) {
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const std::string enter = "\x1b[?1049h", leave = "\x1b[?1049l";
    Capabilities caps;
    caps.colours = Colours::truecolor;
    caps.symbols = Symbols::half;
    Screen screen;
    {
        SCOPED_TRACE("at the start");
        Pty pty(100, 30);
        ASSERT_TRUE(pty.ok());
        pty.start_reading();
        seams::starve_display_room(1);
        EXPECT_THROW(make_display(pty.slave(), caps), std::bad_alloc);
        seams::starve_display_room(0);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(pty.out(), "");
    }
    {
        SCOPED_TRACE("at a show");
        Pty pty(100, 30);
        ASSERT_TRUE(pty.ok());
        pty.start_reading();
        std::unique_ptr<Display> display = make_display(pty.slave(), caps);
        seams::starve_display_room(1);
        EXPECT_THROW(display->show(640, 480, "PIXTIMER 640 x 480 x 16"), std::bad_alloc);
        seams::starve_display_room(0);
        display->hide();
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(count(pty.out(), enter), count(pty.out(), leave)) << pty.out();
        // The room back, the next show works.
        ASSERT_TRUE(display->show(640, 480, "PIXTIMER 640 x 480 x 16"));
        ASSERT_NE(pty.wait_for(enter), std::string::npos);
        display->hide();
        ASSERT_NE(pty.wait_for(leave, pty.out().rfind(enter)), std::string::npos) << pty.out();
    }
    {
        SCOPED_TRACE("between pictures");
        Pty pty(100, 30);
        ASSERT_TRUE(pty.ok());
        pty.start_reading();
        std::unique_ptr<Display> display = make_display(pty.slave(), caps);
        ASSERT_TRUE(display->show(640, 480, "PIXTIMER 640 x 480 x 16"));
        ASSERT_NE(pty.wait_for(enter), std::string::npos);
        // The room held since the last picture is the next picture's; after
        // it, none can be held again.
        seams::starve_display_room(1);
        display->set_status(ellipse_status());
        display->present(screen.pixels.data(), 640, 480, 640, screen.palette);
        ASSERT_NE(pty.wait_for("Ellipse 3.2/10 s"), std::string::npos) << pty.out();
        DisplayStatus later = ellipse_status();
        later.elapsed_ms = 4500;
        display->set_status(later);
        for (int i = 0; i < 4; ++i) {
            display->present(screen.pixels.data(), 640, 480, 640, screen.palette);
            std::this_thread::sleep_for(150ms);
        }
        const size_t starved = pty.out().size();
        EXPECT_EQ(pty.out().find("Ellipse 4.5/10 s"), std::string::npos) << "drawn without its room";
        seams::starve_display_room(0);
        display->present(screen.pixels.data(), 640, 480, 640, screen.palette);
        EXPECT_NE(pty.wait_for("Ellipse 4.5/10 s", starved), std::string::npos) << "not drawn once the room is back";
        display->hide();
        ASSERT_NE(pty.wait_for(leave), std::string::npos) << pty.out();
    }
}

}  // namespace
