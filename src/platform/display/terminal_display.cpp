// The terminal display: a thread of its own draws the screens into the terminal with libchafa from copies.
#include "platform/display/terminal_display.h"

#include <chafa.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/display_thread.h"
#include "platform/display/frame.h"
#include "platform/display/headroom.h"
#include "platform/host/terminal.h"

namespace terminal_display {

namespace {

using steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

// At most this many pictures a second reach the terminal: it shows the run, it
// is not a video.
constexpr auto picture_interval = 100ms;
// How long the display thread sleeps when nothing comes: it looks for a new
// size of the terminal and for a redraw after Ctrl-Z and fg.
constexpr auto idle_slice = 100ms;

// The room libchafa and GLib need (GLib ends the process when an allocation
// fails): its set-up takes little; a picture takes the screen in RGBA and
// chafa's own scaled copy of it, 4 bytes a pixel each, and its text.
constexpr size_t start_room = size_t{2} << 20;
size_t picture_room(int width, int height) {
    return size_t{2} * 4 * static_cast<size_t>(width) * static_cast<size_t>(height) + (size_t{2} << 20);
}

bool has(const char* text, const char* part) { return text != nullptr && std::strstr(text, part) != nullptr; }
bool is(const char* text, const char* value) { return text != nullptr && std::strcmp(text, value) == 0; }
bool starts(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Standard input is the terminal that fd writes to: what is typed there would
// be echoed onto the picture, and the answers to what is asked on one come on
// the other.
bool input_is_terminal_of(int fd) {
    struct stat in {
    }, out{};
    if (!isatty(STDIN_FILENO) || !isatty(fd)) return false;
    if (fstat(STDIN_FILENO, &in) != 0 || fstat(fd, &out) != 0) return false;
    return in.st_rdev == out.st_rdev;
}

// That for standard output, and the program runs in its foreground (in the
// background, changing its modes would stop the program).
bool input_is_output_terminal() { return input_is_terminal_of(STDOUT_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp(); }

}  // namespace

Capabilities capabilities_for(const char* term, const char* colorterm, const char* symbols) {
    Capabilities caps;
    const bool dumb = term == nullptr || term[0] == '\0' || is(term, "dumb");
    if (is(colorterm, "truecolor") || is(colorterm, "24bit") || has(term, "direct"))
        caps.colours = Colours::truecolor;
    else if (has(term, "256color"))
        caps.colours = Colours::indexed256;
    else if (!dumb && (has(term, "color") || starts(term, "xterm") || starts(term, "screen") || starts(term, "tmux") ||
                       starts(term, "rxvt") || starts(term, "linux") || starts(term, "vte") || starts(term, "putty") ||
                       starts(term, "konsole")))
        caps.colours = Colours::indexed16;
    else
        caps.colours = Colours::indexed8;

    // The console's fonts have the half blocks, not the sextants.
    caps.symbols = starts(term, "linux") || dumb ? Symbols::half : Symbols::sextant;
    bool pinned = true;
    if (is(symbols, "half"))
        caps.symbols = Symbols::half;
    else if (is(symbols, "block"))
        caps.symbols = Symbols::block;
    else if (is(symbols, "sextant"))
        caps.symbols = Symbols::sextant;
    else
        pinned = false;
    // A dumb terminal and the console answer no graphics query, and the
    // console would print the kitty one.
    caps.worth_asking = !pinned && !dumb && !starts(term, "linux");
    return caps;
}

Answers read_answers(std::string_view bytes) {
    Answers answers;
    bool kitty = false, sixel = false;
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\x1b' || at + 2 >= bytes.size()) continue;
        if (bytes[at + 1] == '_' && bytes[at + 2] == 'G') {
            const size_t end = bytes.find("\x1b\\", at + 3);
            if (end == std::string_view::npos) continue;
            const std::string_view body = bytes.substr(at + 3, end - at - 3);
            if (body.find("i=31") != std::string_view::npos && body.find(";OK") != std::string_view::npos) kitty = true;
            at = end;
        } else if (bytes[at + 1] == '[' && bytes[at + 2] == '?') {
            size_t end = at + 3;
            while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
                ++end;
            if (end < bytes.size() && bytes[end] == 'S') {
                // XTSMGRAPHICS: 2 (sixel geometry); 0 (success); width; height.
                int item = 0, status = -1, width = 0, height = 0;
                if (std::sscanf(std::string(bytes.substr(at + 3, end - at - 3)).c_str(), "%d;%d;%d;%d", &item, &status,
                                &width, &height) == 4 &&
                    item == 2 && status == 0 && width > 0 && height > 0) {
                    answers.sixel_width = width;
                    answers.sixel_height = height;
                }
                at = end;
                continue;
            }
            if (end >= bytes.size() || bytes[end] != 'c') continue;
            // The device attributes: 4 is sixel graphics.
            std::string_view list = bytes.substr(at + 3, end - at - 3);
            while (!list.empty()) {
                const size_t semi = list.find(';');
                if (list.substr(0, semi) == "4") sixel = true;
                list = semi == std::string_view::npos ? std::string_view{} : list.substr(semi + 1);
            }
            answers.complete = true;
            at = end;
        }
    }
    answers.graphics = kitty ? Graphics::kitty : sixel ? Graphics::sixel : Graphics::symbols;
    return answers;
}

Answers query_graphics(int out_fd, int timeout_ms) {
    if (!terminal::enter_raw()) return {};
    std::string got;
    Answers answers;
    if (write_all(out_fd, graphics_query)) {
        auto end = steady::now() + std::chrono::milliseconds(timeout_ms);
        bool extended = false;
        while (!answers.complete) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady::now()).count();
            if (left <= 0 && !got.empty() && !extended) {
                // The answers have begun to come: the rest of them, not keys.
                extended = true;
                end += 1s;
                left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady::now()).count();
            }
            if (left <= 0) break;
            pollfd fd{STDIN_FILENO, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
            answers = read_answers(got);
        }
    }
    // A late answer must not reach a key wait as keys.
    if (!answers.complete) tcflush(STDIN_FILENO, TCIFLUSH);
    terminal::leave_raw();
    return answers;
}

Layout layout_for(int columns, int rows, int width, int height, double cell_aspect) {
    Layout layout;
    layout.status_width = std::max(columns, 0);
    if (columns < min_columns || rows < min_rows || width <= 0 || height <= 0) return layout;
    if (!(cell_aspect > 0.05 && cell_aspect < 20)) cell_aspect = 0.5;
    // Cells are about twice as high as wide: the screen's aspect in cells is
    // its pixel aspect over the cells' aspect.
    const double aspect = static_cast<double>(width) / static_cast<double>(height) / cell_aspect;
    const int picture_rows = rows - 1;  // the status line under the picture
    int c = static_cast<int>(picture_rows * aspect + 0.5);
    int r = picture_rows;
    if (c > columns) {
        c = columns;
        r = std::min(picture_rows, static_cast<int>(columns / aspect + 0.5));
    }
    layout.columns = std::max(c, 1);
    layout.rows = std::max(r, 1);
    layout.left = (columns - layout.columns) / 2;
    layout.top = 0;
    layout.status_row = layout.top + layout.rows;
    return layout;
}

Layout fit_graphic(const Layout& layout, int cell_width, int cell_height, int max_width, int max_height) {
    if (layout.columns <= 0 || layout.rows <= 0 || cell_width <= 0 || cell_height <= 0) return layout;
    // Sixel graphics come in bands of six pixels: the last band may run over.
    const double across = static_cast<double>(max_width) / (layout.columns * cell_width);
    const double down = static_cast<double>(max_height - 5) / (layout.rows * cell_height);
    const double scale = std::min(across, down);
    if (scale >= 1) return layout;
    Layout fitted = layout;
    fitted.columns = static_cast<int>(layout.columns * scale);
    fitted.rows = static_cast<int>(layout.rows * scale);
    if (fitted.columns < min_columns / 2 || fitted.rows < min_rows / 2) {
        fitted.columns = fitted.rows = 0;
        return fitted;
    }
    fitted.left = layout.left + (layout.columns - fitted.columns) / 2;
    fitted.status_row = fitted.top + fitted.rows;
    return fitted;
}

namespace {

using display_frame::Frame;

// What the terminal screen changed: undone on every way out, made again
// after Ctrl-Z and fg. CAN first ends any sequence cut short by a signal.
constexpr char enter_screen[] = "\x1b[?1049h\x1b[?25l";
constexpr char leave_screen[] = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char leave_screen_kitty[] = "\x18\x1b_Ga=d,q=2\x1b\\\x1b[0m\x1b[?25h\x1b[?1049l";
// Deletes the kitty images on the screen, and their data.
constexpr char kitty_delete[] = "\x1b_Ga=d,d=A,q=2\x1b\\";

ChafaCanvasMode canvas_mode(Colours colours) {
    switch (colours) {
        case Colours::truecolor: return CHAFA_CANVAS_MODE_TRUECOLOR;
        case Colours::indexed256: return CHAFA_CANVAS_MODE_INDEXED_256;
        case Colours::indexed16: return CHAFA_CANVAS_MODE_INDEXED_16;
        case Colours::indexed8: break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_8;
}

std::string cursor_to(int row, int column) {
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
    return text;
}

class TerminalDisplay final : public Display {
public:
    // Throws std::bad_alloc when the room chafa needs cannot be had, and
    // std::system_error when the display's thread cannot be started.
    TerminalDisplay(int out, const Capabilities& caps) : out_(out), caps_(caps) {
        if (!room_.hold(start_room)) throw std::bad_alloc();
        room_.release();
        // One thread: chafa's own workers would run beside the timed loop.
        chafa_set_n_threads(1);
        // Every sequence chafa knows; the colours and graphics in use are ours to choose.
        term_info_ = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
        // No answers from kitty: they would reach the key waits as keys.
        chafa_term_info_set_seq(term_info_, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1,
                                "\x1b_Ga=T,q=2,f=%1,s=%2,v=%3,c=%4,r=%5,m=1\x1b\\", nullptr);
        symbols_ = chafa_symbol_map_new();
        switch (caps_.symbols) {
            case Symbols::half: chafa_symbol_map_add_by_tags(symbols_, CHAFA_SYMBOL_TAG_VHALF); break;
            case Symbols::block:
                chafa_symbol_map_add_by_tags(
                    symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
                break;
            case Symbols::sextant:
                chafa_symbol_map_add_by_tags(
                    symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SEXTANT |
                                                           CHAFA_SYMBOL_TAG_SPACE));
                break;
        }
        chafa_symbol_map_remove_by_tags(
            symbols_,
            static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BAD | CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_INVERTED));
        undo_ = caps_.graphics == Graphics::kitty ? leave_screen_kitty : leave_screen;
        try {
            if (!room_.hold(picture_room(0, 0))) throw std::bad_alloc();
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            chafa_symbol_map_unref(symbols_);
            chafa_term_info_unref(term_info_);
            throw;
        }
    }

    ~TerminalDisplay() override {
        hide();
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
        if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
        chafa_symbol_map_unref(symbols_);
        chafa_term_info_unref(term_info_);
    }

    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    const char* name() const override { return "terminal"; }

    // What the picture of this size needs is had before the display thread
    // is asked: the copies of the screen here, the picture's room for the
    // thread. Memory that cannot be had throws std::bad_alloc, as it would
    // headless; the terminal is then as before.
    bool show(int width, int height, const char*) override {
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        back_.pixels.reserve(pixels);
        {
            std::lock_guard lock(mutex_);
            pending_.pixels.reserve(pixels);
            if (!show_room_.hold(picture_room(width, height))) throw std::bad_alloc();
            out_of_memory_ = false;
        }
        // What the console printed lands on its own screen first.
        std::fflush(stdout);
        // No echo from here on: a key typed during a test would be drawn
        // over the picture, and stay there, as only changed cells are drawn.
        if (!quiet_ && input_is_terminal_of(out_)) quiet_ = terminal::enter_quiet();
        ask(Request::show, width, height);
        last_copy_ = {};
        std::lock_guard lock(mutex_);
        show_room_.release();
        if (out_of_memory_) {
            leave_quiet();
            throw std::bad_alloc();
        }
        return true;
    }

    void hide() override {
        if (shown_.load(std::memory_order_relaxed)) ask(Request::hide, 0, 0);
        leave_quiet();
    }

    void set_status(const DisplayStatus& status) override {
        std::lock_guard lock(mutex_);
        status_ = status;
    }

    void present(const uint8_t* pixels, int width, int height, int pitch, const uint32_t* palette) override {
        if (!shown_.load(std::memory_order_relaxed) || width <= 0 || height <= 0) return;
        const auto now = steady::now();
        if (now - last_copy_ < picture_interval) return;
        last_copy_ = now;
        // Copy outside the lock; the lock only swaps buffers.
        back_.take(pixels, width, height, pitch, palette);
        {
            std::lock_guard lock(mutex_);
            std::swap(back_, pending_);
            frame_waiting_ = true;
        }
        wake_.notify_one();
    }

    bool next_key(int*) override { return false; }
    bool close_requested() override { return false; }

private:
    enum class Request { none, show, hide };

    // The terminal's modes back, once the picture is gone.
    void leave_quiet() {
        if (quiet_) terminal::leave_quiet();
        quiet_ = false;
    }

    // Hands a show or hide to the display thread and waits until it is done:
    // once it returns, the terminal is as the request leaves it.
    void ask(Request kind, int width, int height) {
        std::unique_lock lock(mutex_);
        request_ = kind;
        request_width_ = width;
        request_height_ = height;
        const unsigned serial = ++request_serial_;
        wake_.notify_all();
        answered_.wait(lock, [&] { return answered_serial_ == serial; });
    }

    // ---- display thread ----

    void run() {
        begin_display_thread();

        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait_for(lock, idle_slice,
                           [this] { return quit_ || served_serial_ != request_serial_ || frame_waiting_; });
            if (quit_) break;
            if (served_serial_ != request_serial_) {
                const unsigned serial = request_serial_;
                const Request kind = request_;
                const int width = request_width_, height = request_height_;
                frame_waiting_ = false;  // a frame of the old mode is never shown in the new one
                lock.unlock();
                serve_within_room(kind, width, height);
                lock.lock();
                served_serial_ = answered_serial_ = serial;
                answered_.notify_all();
                continue;
            }
            if (!shown_.load(std::memory_order_relaxed)) continue;
            const bool new_frame = frame_waiting_;
            if (new_frame) {
                std::swap(front_, pending_);
                frame_waiting_ = false;
            }
            const DisplayStatus status = status_;
            lock.unlock();
            draw_within_room(new_frame, status);
            lock.lock();
        }
    }

    // chafa is called only with the room let go of, and the room is held
    // again after. Out of memory in our own part of a picture loses that
    // picture only (the next one draws the whole screen).
    template <class Call>
    void with_room_released(Call&& call) {
        room_.release();
        try {
            call();
        } catch (const std::bad_alloc&) {
            full_ = true;
        }
        room_.hold(room_bytes_);
    }

    // While the drawing thread has taken the room, nothing is drawn.
    void draw_within_room(bool new_frame, const DisplayStatus& status) {
        if (!room_.held() && !room_.hold(room_bytes_)) {
            full_ = true;
            return;
        }
        with_room_released([&] { draw(new_frame, status); });
    }

    // A show has its copies and the room of its pictures, or fails for want
    // of memory with the terminal as it was; a hide writes its bytes whatever
    // the memory, so the terminal is always put back.
    void serve_within_room(Request kind, int width, int height) {
        if (kind != Request::show) {
            serve(kind, width, height);
            return;
        }
        bool had = true;
        try {
            const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
            front_.pixels.reserve(pixels);
            drawn_.pixels.reserve(pixels);
        } catch (const std::bad_alloc&) {
            had = false;
        }
        room_.release();
        {
            std::lock_guard lock(mutex_);
            show_room_.release();
        }
        room_bytes_ = picture_room(width, height);
        if (had && room_.hold(room_bytes_)) {
            with_room_released([&] { serve(Request::show, width, height); });
            if (room_.held()) return;
        }
        serve(Request::hide, 0, 0);
        std::lock_guard lock(mutex_);
        out_of_memory_ = true;
    }

    void serve(Request kind, int width, int height) {
        if (kind == Request::show) {
            if (!shown_.load(std::memory_order_relaxed)) {
                // Named before it is made, so a signal in between still undoes it.
                terminal::set_screen_change(undo_, enter_screen);
                put(enter_screen);
            }
            mode_width_ = width;
            mode_height_ = height;
            front_.width = 0;
            full_ = true;
            shown_.store(true, std::memory_order_relaxed);
            draw(false, DisplayStatus{});
        } else if (kind == Request::hide && shown_.load(std::memory_order_relaxed)) {
            shown_.store(false, std::memory_order_relaxed);
            put(undo_);
            terminal::clear_screen_change();
        }
    }

    void put(std::string_view bytes) {
        if (!broken_ && !write_all(out_, bytes)) broken_ = true;  // the terminal went away: write no more
    }

    // The terminal's size in cells, and a cell's width over its height.
    void measure(int* columns, int* rows, double* cell_aspect, int* cell_width, int* cell_height) const {
        winsize ws{};
        if (ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
            ws.ws_col = 80;
            ws.ws_row = 24;
            ws.ws_xpixel = ws.ws_ypixel = 0;
        }
        *columns = ws.ws_col;
        *rows = ws.ws_row;
        *cell_width = ws.ws_xpixel / ws.ws_col;
        *cell_height = ws.ws_ypixel / ws.ws_row;
        *cell_aspect = *cell_width > 0 && *cell_height > 0 ? static_cast<double>(*cell_width) / *cell_height : 0.5;
    }

    // One picture: the frame (when there is a new one, or the whole screen
    // must be drawn again) and the status line, in one write.
    void draw(bool new_frame, const DisplayStatus& status) {
        int columns, rows, cell_width, cell_height;
        double cell_aspect;
        measure(&columns, &rows, &cell_aspect, &cell_width, &cell_height);
        bool pixels = caps_.graphics != Graphics::symbols && cell_width > 0 && cell_height > 0;
        Layout layout = layout_for(columns, rows, mode_width_, mode_height_, pixels ? cell_aspect : 0.5);
        if (pixels && caps_.graphics == Graphics::sixel) {
            // A sixel graphic larger than the terminal draws shows nothing.
            const Layout fitted = fit_graphic(layout, cell_width, cell_height,
                                              caps_.sixel_width > 0 ? caps_.sixel_width : default_sixel_limit,
                                              caps_.sixel_height > 0 ? caps_.sixel_height : default_sixel_limit);
            if (fitted.rows > 0 || layout.rows == 0)
                layout = fitted;
            else
                pixels = false, layout = layout_for(columns, rows, mode_width_, mode_height_, 0.5);
        }
        const bool redraw = terminal::take_redraw_request();  // after Ctrl-Z and fg
        const bool full =
            redraw || full_ || layout != layout_ || columns != columns_ || rows != rows_ || pixels != pixels_;
        // One column short of the edge, so that no terminal wraps it.
        const int line_width = std::max(layout.status_width - 1, 0);
        const std::string line = status.width > 0 && line_width > 0 ? status_line(status, line_width) : std::string{};
        if (!new_frame && !full && line == line_) return;

        std::string out = "\x1b[H";
        const size_t home = out.size();
        if (full) {
            out += "\x1b[0m\x1b[2J";
            if (caps_.graphics == Graphics::kitty) out += kitty_delete;
            rows_text_.clear();
            drawn_.width = 0;
        }
        const bool frame_fits = front_.width == mode_width_ && front_.height == mode_height_ && front_.width > 0;
        if (layout.rows > 0 && frame_fits && (new_frame || full)) {
            if (pixels)
                picture_pixels(layout, cell_width, cell_height, full, &out);
            else
                picture_symbols(layout, &out);
        }
        if (full || line != line_) {
            out += cursor_to(layout.status_row, 0) + "\x1b[0m" + line + "\x1b[K";
            line_ = line;
        }
        // A frame whose cells are all as drawn writes nothing.
        if (out.size() > home) put(out);
        full_ = false;
        layout_ = layout;
        columns_ = columns;
        rows_ = rows;
        pixels_ = pixels;
    }

    // A canvas of this size and kind, made again when either changes.
    ChafaCanvas* canvas_for(int columns, int rows, bool pixels, int cell_width, int cell_height) {
        if (canvas_ != nullptr && columns == canvas_columns_ && rows == canvas_rows_ && pixels == canvas_pixels_ &&
            cell_width == canvas_cell_width_ && cell_height == canvas_cell_height_)
            return canvas_;
        if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, columns, rows);
        chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_AVERAGE);
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        // The screen's own colours, not enhanced ones.
        chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
        if (pixels) {
            chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
            chafa_canvas_config_set_pixel_mode(
                config, caps_.graphics == Graphics::kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
            chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
        } else {
            chafa_canvas_config_set_canvas_mode(config, canvas_mode(caps_.colours));
            chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
            chafa_canvas_config_set_symbol_map(config, symbols_);
            // Each row stands alone (it starts from plain attributes), so
            // unchanged rows can be left out.
            chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
        }
        canvas_ = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
        canvas_columns_ = columns;
        canvas_rows_ = rows;
        canvas_pixels_ = pixels;
        canvas_cell_width_ = cell_width;
        canvas_cell_height_ = cell_height;
        return canvas_;
    }

    // The palette as RGBA8 words in memory order.
    std::array<uint32_t, 256> rgba_palette() const {
        std::array<uint32_t, 256> rgba{};
        for (size_t i = 0; i < rgba.size(); ++i) {
            const uint32_t c = front_.palette[i];
            uint8_t bytes[4] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                                255};
            std::memcpy(&rgba[i], bytes, 4);
        }
        return rgba;
    }

    // Symbols: the screen sampled at samples_per_cell points per cell each
    // way and drawn by chafa one row of cells at a time; a row whose screen
    // rows did not change since the last picture is neither drawn nor written
    // again (a timed test changes one panel).
    void picture_symbols(const Layout& layout, std::string* out) {
        ChafaCanvas* canvas = canvas_for(layout.columns, 1, false, 0, 0);
        const int sw = layout.columns * samples_per_cell, sh = layout.rows * samples_per_cell;
        const size_t width = static_cast<size_t>(front_.width);
        const bool same_screen =
            drawn_.width == front_.width && drawn_.height == front_.height && drawn_.palette == front_.palette;
        const auto palette = rgba_palette();
        xs_.resize(static_cast<size_t>(sw));
        for (int x = 0; x < sw; ++x) xs_[static_cast<size_t>(x)] = sample_at(x, sw, front_.width);
        rgba_.resize(static_cast<size_t>(sw) * samples_per_cell);
        rows_text_.resize(static_cast<size_t>(layout.rows));
        for (int r = 0; r < layout.rows; ++r) {
            std::string& drawn_row = rows_text_[static_cast<size_t>(r)];
            const uint8_t* from[samples_per_cell];
            bool changed = !same_screen || drawn_row.empty();
            for (int k = 0; k < samples_per_cell; ++k) {
                const size_t y = static_cast<size_t>(sample_at(r * samples_per_cell + k, sh, front_.height));
                from[k] = front_.pixels.data() + y * width;
                if (!changed && std::memcmp(from[k], drawn_.pixels.data() + y * width, width) != 0) changed = true;
            }
            if (!changed) continue;
            for (int k = 0; k < samples_per_cell; ++k) {
                uint32_t* to = rgba_.data() + static_cast<size_t>(k) * static_cast<size_t>(sw);
                for (int x = 0; x < sw; ++x) to[x] = palette[from[k][xs_[static_cast<size_t>(x)]]];
            }
            chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                         reinterpret_cast<const guint8*>(rgba_.data()), sw, samples_per_cell, sw * 4);
            GString* text = chafa_canvas_print(canvas, term_info_);
            std::string_view row(text->str, text->len);
            if (!row.empty() && row.back() == '\n') row.remove_suffix(1);
            if (row != drawn_row) {
                *out += cursor_to(layout.top + r, layout.left);
                out->append(row);
                drawn_row.assign(row);
            }
            g_string_free(text, TRUE);
        }
        drawn_ = front_;
    }

    // Sixel or kitty graphics: chafa scales the screen into the cells' pixels;
    // a screen that did not change is not sent again.
    void picture_pixels(const Layout& layout, int cell_width, int cell_height, bool full, std::string* out) {
        if (!full && drawn_.width == front_.width && drawn_.height == front_.height && drawn_.pixels == front_.pixels &&
            drawn_.palette == front_.palette)
            return;
        ChafaCanvas* canvas = canvas_for(layout.columns, layout.rows, true, cell_width, cell_height);
        const auto palette = rgba_palette();
        rgba_.resize(front_.pixels.size());
        for (size_t i = 0; i < front_.pixels.size(); ++i) rgba_[i] = palette[front_.pixels[i]];
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                     reinterpret_cast<const guint8*>(rgba_.data()), front_.width, front_.height,
                                     front_.width * 4);
        GString* text = chafa_canvas_print(canvas, term_info_);
        if (caps_.graphics == Graphics::kitty && !full) *out += kitty_delete;
        *out += cursor_to(layout.top, layout.left);
        out->append(text->str, text->len);
        g_string_free(text, TRUE);
        drawn_ = front_;
    }

    const int out_;
    const Capabilities caps_;
    const char* undo_ = leave_screen;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable answered_;
    // Under mutex_:
    bool quit_ = false;
    Request request_ = Request::none;
    int request_width_ = 0;
    int request_height_ = 0;
    unsigned request_serial_ = 0;
    unsigned served_serial_ = 0;
    unsigned answered_serial_ = 0;
    Frame pending_;
    bool frame_waiting_ = false;
    DisplayStatus status_;

    std::atomic<bool> shown_{false};
    bool out_of_memory_ = false;            // under mutex_: the last show could not have its memory
    display_headroom::Headroom show_room_;  // under mutex_: held by show, let go of for the picture

    // The display thread's, once it has started; the constructor's before.
    display_headroom::Headroom room_;
    size_t room_bytes_ = picture_room(0, 0);  // display thread

    // Drawing thread only:
    bool quiet_ = false;  // the terminal's modes changed for the picture
    Frame back_;
    steady::time_point last_copy_{};

    // Display thread only:
    Frame front_;
    Frame drawn_;  // the screen of the last picture
    int mode_width_ = 0;
    int mode_height_ = 0;
    bool full_ = false;
    bool broken_ = false;
    Layout layout_;
    int columns_ = 0;
    int rows_ = 0;
    bool pixels_ = false;
    std::string line_;
    std::vector<std::string> rows_text_;
    std::vector<int> xs_;
    std::vector<uint32_t> rgba_;
    ChafaTermInfo* term_info_ = nullptr;
    ChafaSymbolMap* symbols_ = nullptr;
    ChafaCanvas* canvas_ = nullptr;
    int canvas_columns_ = 0;
    int canvas_rows_ = 0;
    bool canvas_pixels_ = false;
    int canvas_cell_width_ = 0;
    int canvas_cell_height_ = 0;

    std::thread thread_;  // last: starts when everything above is built
};

}  // namespace

std::unique_ptr<Display> make_display(int out_fd, const Capabilities& caps) {
    return std::make_unique<TerminalDisplay>(out_fd, caps);
}

}  // namespace terminal_display

const char* terminal_display_unavailable(bool forced) {
    if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
    // A dumb terminal cannot place a picture; it gets one only when asked for.
    const char* term = std::getenv("TERM");
    if (!forced && (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0))
        return "the terminal is dumb (TERM)";
    return nullptr;
}

std::unique_ptr<Display> make_terminal_display() {
    using namespace terminal_display;
    Capabilities caps =
        capabilities_for(std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("PIXTIMER_TERMINAL_SYMBOLS"));
    if (caps.worth_asking && terminal_display::input_is_output_terminal()) {
        const Answers answers = query_graphics(STDOUT_FILENO, 200);
        caps.graphics = answers.graphics;
        caps.sixel_width = answers.sixel_width;
        caps.sixel_height = answers.sixel_height;
    }
    return make_display(STDOUT_FILENO, caps);
}
