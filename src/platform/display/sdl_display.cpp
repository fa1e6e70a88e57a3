// The SDL2 window display: a thread of its own owns SDL (the window, its
// renderer and texture, the events); the drawing thread only hands it copies.
#include <SDL.h>
#include <sched.h>
#ifdef PIXTIMER_HAVE_X11
// Xlib's Display would clash with ours, and its Status and Bool macros with
// any later name.
#define Display X11Display
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#undef Display
#undef Status
#undef Bool
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/display/display.h"
#include "platform/display/display_thread.h"
#include "platform/display/frame.h"
#include "platform/display/headroom.h"
#include "platform/display/key_codes.h"

namespace {

// How often a request's wait looks whether the display was lost meanwhile.
constexpr Uint32 wait_slice_ms = 10;

// The room SDL and Xlib are measured to need (VmSize around each step, and
// the limits under Xvfb where a smaller room still let Xlib fail): bringing
// SDL up, connecting and loading Xlib's locale take about 1 MB, and up to
// 4 MB more in passing; a window of a mode takes its framebuffer and its
// texture, 4 bytes a pixel each; a slice of events and a present take
// little. Each is held with a margin.
constexpr size_t start_room = size_t{8} << 20;
constexpr size_t slice_room = size_t{2} << 20;
size_t window_room(int width, int height) {
    return size_t{2} * 4 * static_cast<size_t>(width) * static_cast<size_t>(height) + (size_t{2} << 20);
}

// The display thread wakes for each frame and each request, and looks at its
// events at least this often. On one core its every wake-up is taken from the
// timed loop: waking every 10 ms besides the frames, the kernel had 1.8 % of
// the process's samples on one core (rectangles at 1024 x 768), 1.45 % so.
constexpr Uint32 poll_ms = 20;

// The frame interval when the process has one core (see frame_interval).
constexpr std::chrono::milliseconds one_core_interval{50};

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// A window needs a desktop to open on: an X or Wayland display, or a video
// driver the user chose for SDL. Without one SDL is not even started.
bool desktop_reachable() { return named("DISPLAY") || named("WAYLAND_DISPLAY") || named("SDL_VIDEODRIVER"); }

// SDL drivers that reach no screen, or that would take over the console the
// report is read on.
bool usable_driver(const char* name) {
    if (name == nullptr) return false;
    for (const char* none : {"dummy", "offscreen", "kmsdrm", "evdev"})
        if (std::strcmp(name, none) == 0) return false;
    return true;
}

// 0 for a key that is not an extended key, else its PC scan code.
int extended_scan(SDL_Keycode sym, Uint16 mod) {
    static constexpr struct {
        SDL_Keycode sym;
        int scan;
    } named[] = {
        {SDLK_UP, keys::up},          {SDLK_DOWN, keys::down},
        {SDLK_LEFT, keys::left},      {SDLK_RIGHT, keys::right},
        {SDLK_HOME, keys::home},      {SDLK_END, keys::end},
        {SDLK_PAGEUP, keys::page_up}, {SDLK_PAGEDOWN, keys::page_down},
        {SDLK_INSERT, keys::insert},  {SDLK_DELETE, keys::del},
        {SDLK_F1, keys::f1},          {SDLK_F2, keys::f2},
        {SDLK_F3, keys::f3},          {SDLK_F4, keys::f4},
        {SDLK_F5, keys::f5},          {SDLK_F6, keys::f6},
        {SDLK_F7, keys::f7},          {SDLK_F8, keys::f8},
        {SDLK_F9, keys::f9},          {SDLK_F10, keys::f10},
    };
    // Without Num Lock the keypad moves the cursor; with it, it types digits
    // (as text input).
    static constexpr struct {
        SDL_Keycode sym;
        int scan;
    } keypad[] = {
        {SDLK_KP_8, keys::up},       {SDLK_KP_2, keys::down},      {SDLK_KP_4, keys::left},
        {SDLK_KP_6, keys::right},    {SDLK_KP_7, keys::home},      {SDLK_KP_1, keys::end},
        {SDLK_KP_9, keys::page_up},  {SDLK_KP_3, keys::page_down}, {SDLK_KP_0, keys::insert},
        {SDLK_KP_PERIOD, keys::del},
    };
    for (const auto& k : named)
        if (k.sym == sym) return k.scan;
    if (mod & KMOD_NUM) return 0;
    for (const auto& k : keypad)
        if (k.sym == sym) return k.scan;
    return 0;
}

// The code of a key that gives no text input (printable keys come as text,
// which follows the keyboard layout and Shift); 0 for any other key.
int control_code(SDL_Keycode sym, Uint16 mod) {
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return keys::enter;
        case SDLK_ESCAPE: return keys::escape;
        case SDLK_BACKSPACE: return keys::backspace;
        case SDLK_TAB: return keys::tab;
        default: break;
    }
    if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) return static_cast<int>(sym - SDLK_a) + 1;
    return 0;
}

std::atomic<bool> sdl_in_use{false};

using display_frame::Band;
using display_frame::Frame;
using display_frame::ScreenCopy;
using display_headroom::Headroom;

class SdlDisplay final : public Display {
public:
    // Throws std::bad_alloc when the room SDL needs to start cannot be had,
    // and std::system_error when its thread cannot be started.
    SdlDisplay() {
        if (!room_.hold(start_room)) throw std::bad_alloc();
        thread_ = std::thread([this] { run(); });
        // A connection that fails while SDL starts parks the thread in Xlib:
        // the wait looks at it every slice.
        std::unique_lock lock(mutex_);
        while (!answered_.wait_for(lock, std::chrono::milliseconds(wait_slice_ms),
                                   [this] { return started_ || lost_.load(); })) {
        }
    }

    ~SdlDisplay() override {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        // A display thread that lost its X server is parked for good inside
        // Xlib; nothing of SDL may be touched again. One that only lost its
        // window shuts SDL down as usual.
        if (parked_.load())
            thread_.detach();
        else
            thread_.join();
    }

    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    // SDL came up on a driver that reaches a screen.
    bool ready() {
        std::lock_guard lock(mutex_);
        return sdl_ok_;
    }

    // SDL came up, but too little memory was left for a window beside it;
    // or its connection failed for want of memory.
    bool starved() {
        std::lock_guard lock(mutex_);
        return starved_ || starved_connection_.load();
    }

    const char* name() const override { return "window"; }

    // Written once before the constructor returns, read-only after.
    const char* driver() const override { return driver_name_.empty() ? nullptr : driver_name_.c_str(); }

    // What the window of this size needs is had before the display thread
    // is asked: the copies of the screen here, the window's room for the
    // thread. Memory that cannot be had throws std::bad_alloc, as it would
    // headless.
    bool show(int width, int height, const char* title) override {
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        back_.pixels.reserve(pixels);
        screen_.reserve(pixels);
        // The window starts blank: the first frame hands over every row.
        screen_.forget();
        owed_ = {};
        cpu_set_t cores;
        frame_interval_ = sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) == 1
                              ? one_core_interval
                              : std::chrono::milliseconds(16);
        {
            std::lock_guard lock(mutex_);
            pending_.pixels.reserve(pixels);
            if (!window_room_.hold(window_room(width, height))) throw std::bad_alloc();
            out_of_memory_ = false;
        }
        const bool shown = ask(Request{Request::show, width, height, title != nullptr ? title : "PIXTIMER"});
        std::lock_guard lock(mutex_);
        window_room_.release();
        if (out_of_memory_) throw std::bad_alloc();
        return shown;
    }

    void hide() override { ask(Request{Request::hide, 0, 0, {}}); }

    // With a core to spare the window shows about 60 frames a second; when
    // every thread of the process shares one core, whatever the window does
    // is taken from the timed loop, and it shows about 20.
    std::chrono::milliseconds frame_interval() const override { return frame_interval_; }

    void present(const uint8_t* pixels, int width, int height, int pitch, const uint32_t* palette) override {
        // Xlib lost its connection for want of memory: the run ends as
        // headless ends out of memory.
        if (starved_connection_.load(std::memory_order_relaxed)) throw std::bad_alloc();
        if (!shown_.load(std::memory_order_relaxed) || lost_.load(std::memory_order_relaxed) || width <= 0 ||
            height <= 0)
            return;
        // Only the rows that changed since the last frame go to the display
        // thread, and none at all when none did: with every core busy, the
        // window's thread is not even woken for a screen that stays the same.
        if (resend_.exchange(false, std::memory_order_relaxed)) screen_.forget();
        const Band changed = screen_.update(pixels, width, height, pitch, palette);
        bool taken;
        {
            std::lock_guard lock(mutex_);
            taken = !frame_waiting_;
        }
        // A frame not yet taken is replaced by this one, which holds its rows
        // too.
        owed_ = taken ? changed : display_frame::unite(owed_, changed);
        if (owed_.rows == 0) return;
        // Copy outside the lock; the lock only swaps buffers.
        back_.take_rows(screen_.frame(), owed_);
        {
            std::lock_guard lock(mutex_);
            std::swap(back_, pending_);
            frame_waiting_ = true;
        }
        wake_.notify_one();
    }

    bool next_key(int* code) override {
        std::lock_guard lock(mutex_);
        if (keys_.empty()) return false;
        *code = keys_.front();
        keys_.pop_front();
        return true;
    }

    bool close_requested() override { return close_.load(std::memory_order_relaxed); }

    bool lost() override {
        return lost_.load(std::memory_order_relaxed) && !starved_connection_.load(std::memory_order_relaxed);
    }

    // The run's status after the mode in the window's title, at most once a
    // second; the display thread sets it (retitle).
    void set_status(const DisplayStatus& status) override {
        const auto now = std::chrono::steady_clock::now();
        if (now - titled_at_ < std::chrono::seconds(1)) return;
        titled_at_ = now;
        std::string title = status_title(status);
        std::lock_guard lock(mutex_);
        if (title != title_) title_ = std::move(title), title_waiting_ = true;
    }

private:
    void retitle() {
        std::string title;
        {
            std::lock_guard lock(mutex_);
            if (!title_waiting_) return;
            title_waiting_ = false;
            title = title_;
        }
        if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
    }
    std::string title_;                                  // under mutex_
    bool title_waiting_ = false;                         // under mutex_
    std::chrono::steady_clock::time_point titled_at_{};  // drawing thread only

    struct Request {
        enum Kind { none, show, hide } kind = none;
        int width = 0;
        int height = 0;
        std::string title;
    };

    // Hands a request to the display thread and waits for its answer (a lost
    // display answers nothing: a show fails, a hide is done).
    bool ask(Request request) {
        std::unique_lock lock(mutex_);
        if (!sdl_ok_ || lost_.load()) return request.kind != Request::show;
        request_ = std::move(request);
        const unsigned serial = ++request_serial_;
        wake_.notify_one();
        // A lost display's thread is parked in Xlib and notifies nothing: the
        // wait looks at it every slice.
        while (!answered_.wait_for(lock, std::chrono::milliseconds(wait_slice_ms),
                                   [&] { return answered_serial_ == serial || lost_.load(); })) {
        }
        if (answered_serial_ != serial) return request.kind != Request::show;
        return answer_;
    }

#ifdef PIXTIMER_HAVE_X11
    // Xlib's own handlers end the program from the display thread (exit()
    // with the drawing thread still running); ours mark the display lost and
    // let the drawing thread end the run.
    static int on_x_error(X11Display*, XErrorEvent* error) {
        SdlDisplay* d = active_;
        if (d != nullptr && d->x_window_.load() != 0 && error->resourceid == d->x_window_.load() &&
            (error->error_code == BadWindow || error->error_code == BadDrawable))
            d->mark_lost();
        return 0;
    }

    [[noreturn]] static int on_x_io_error(X11Display*) {
        const bool starved = errno == ENOMEM;
        if (SdlDisplay* d = active_) {
            d->parked_.store(true);
            if (starved) d->starved_connection_.store(true);
            d->mark_lost();
        }
        // The connection is gone and Xlib may not be returned to: this thread
        // sleeps until the process ends.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }

    // Before SDL starts (its connection may fail for want of memory), and
    // again after, in case SDL put handlers of its own in their place.
    void watch_x_errors(bool started) {
        if (started && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return;
        active_ = this;
        XSetErrorHandler(on_x_error);
        XSetIOErrorHandler(on_x_io_error);
    }

    void note_x_window() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
            x_window_.store(info.info.x11.window);
    }

    inline static SdlDisplay* active_ = nullptr;
    std::atomic<unsigned long> x_window_{0};
#else
    void watch_x_errors(bool) {}
    void note_x_window() {}
#endif

    // Only an atomic store: the thread that calls it may be parked for good,
    // and the drawing thread must not wait for it to let go of anything.
    void mark_lost() { lost_.store(true); }

    // ---- display thread ----

    void run() {
        // When the cores are short, the timed loop goes first: a frame that
        // comes while it runs waits for the end of its time slice instead of
        // taking the core at once. SDL's own threads start from here, and
        // take on its signal mask.
        begin_display_thread();
#ifdef __SANITIZE_ADDRESS__
        // What SDL and the libraries it loads keep until the end is theirs:
        // the leak checker ignores what this thread allocates.
        __lsan_disable();
#endif
        serve();
#ifdef __SANITIZE_ADDRESS__
        __lsan_enable();
#endif
    }

    void serve() {
        // From here SDL is called: its hints are copies it makes too.
        room_.release();
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the terminal's
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // The software renderer draws into the window's own framebuffer: no
        // OpenGL context is made to probe for a faster one, so no GL driver
        // threads run beside the timed loop.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // An X display and no Wayland one: go straight to X, so that SDL does not
        // probe for a Wayland socket and complain on the terminal. A driver the
        // user names in SDL_VIDEODRIVER still wins over this hint.
        if (named("DISPLAY") && !named("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // SDL is one per process: a second display would share its events.
        bool ok = !sdl_in_use.exchange(true);
        bool starved = false;
        if (ok) {
            watch_x_errors(false);
            ok = SDL_Init(SDL_INIT_VIDEO) == 0 && usable_driver(SDL_GetCurrentVideoDriver());
            // What SDL took to start must leave room for its slices.
            starved = ok && !room_.hold(slice_room);
            ok = ok && !starved;
            if (!ok) {
                SDL_Quit();
                sdl_in_use = false;
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (ok) driver_name_ = SDL_GetCurrentVideoDriver();
            started_ = true;
            sdl_ok_ = ok;
            starved_ = starved;
        }
        answered_.notify_all();
        if (!ok) return;
        watch_x_errors(true);

        for (;;) {
            // SDL is called only with its room let go of, and the room is
            // held again after. While the drawing thread has taken it, SDL is
            // not called: a request is answered without it.
            if (!room_.held() && !room_.hold(slice_room)) {
                if (!answer_without_room()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(wait_slice_ms));
                continue;
            }
            room_.release();
            // Polled, not waited for: SDL's wait sends itself a wake-up event
            // through a second X connection, which raced the window's
            // teardown (BadWindow from X_SendEvent after the run).
            SDL_Event event;
            while (SDL_PollEvent(&event)) handle(event);
            if (lost_.load()) break;
            if (!serve_request()) break;
            take_frame();
            retitle();
            if (dirty_) render();
            room_.hold(slice_room);
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(poll_ms),
                           [this] { return frame_waiting_ || quit_ || request_serial_ != served_serial_; });
        }
        if (lost_.load()) {
            // The window is gone from under SDL: its teardown would only
            // raise more X errors. Nothing of it is touched again.
            std::unique_lock lock(mutex_);
            sdl_ok_ = false;
            return;
        }
        destroy_window();
        {
            std::lock_guard lock(mutex_);
            sdl_ok_ = false;
        }
        SDL_Quit();
        sdl_in_use = false;
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT: close_.store(true, std::memory_order_relaxed); break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: close_.store(true, std::memory_order_relaxed); break;
                    // The picture is whole where SDL keeps it: it goes to the
                    // screen again.
                    case SDL_WINDOWEVENT_EXPOSED: dirty_ = exposed_ = true; break;
                    // The pointer or the focus came or went, or the window
                    // moved: nothing to draw (what a move uncovers comes
                    // exposed). A desktop sends these whenever the mouse
                    // crosses the window or another window opens over it.
                    case SDL_WINDOWEVENT_ENTER:
                    case SDL_WINDOWEVENT_LEAVE:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_TAKE_FOCUS:
                    case SDL_WINDOWEVENT_MOVED: break;
                    default: dirty_ = clear_ = true;  // shown, resized, restored: draw again
                }
                break;
            case SDL_KEYDOWN: {
                const SDL_Keycode sym = event.key.keysym.sym;
                const Uint16 mod = event.key.keysym.mod;
                if (const int scan = extended_scan(sym, mod)) {
                    push_keys({0, scan});
                } else if (const int code = control_code(sym, mod)) {
                    if (code == keys::ctrl_c)
                        close_.store(true, std::memory_order_relaxed);  // as in the terminal
                    else
                        push_keys({code});
                }
                break;
            }
            case SDL_TEXTINPUT:
                for (const char* c = event.text.text; *c != '\0'; ++c) {
                    const auto byte = static_cast<unsigned char>(*c);
                    if (byte >= 32 && byte < 127) push_keys({byte});  // ASCII only
                }
                break;
            default: break;
        }
    }

    void push_keys(std::initializer_list<int> codes) {
        std::lock_guard lock(mutex_);
        keys_.insert(keys_.end(), codes);
    }

    // Carries out a waiting show or hide; false when the display must end.
    bool serve_request() {
        Request request;
        unsigned serial;
        if (hide_owed_) {
            close_window();
            hide_owed_ = false;
        }
        {
            std::lock_guard lock(mutex_);
            if (quit_) return false;
            if (served_serial_ == request_serial_) return true;
            serial = request_serial_;
            request = request_;
        }
        bool result = true;
        if (request.kind == Request::show) {
            result = open_within_room(request.width, request.height, request.title.c_str());
        } else if (request.kind == Request::hide) {
            close_window();
        }
        hide_owed_ = false;
        shown_.store(request.kind == Request::show && result, std::memory_order_relaxed);
        served_serial_ = serial;
        {
            std::lock_guard lock(mutex_);
            answered_serial_ = serial;
            answer_ = result;
            // A frame of the old mode is never shown in the new one.
            frame_waiting_ = false;
        }
        answered_.notify_all();
        return true;
    }

    // The window opened with the room the drawing thread held for it; when
    // what it took leaves too little for the slices after, it is closed
    // again and the show fails for want of memory.
    bool open_within_room(int width, int height, const char* title) {
        bool copy_ok = true;
        try {
            const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
            front_.pixels.reserve(pixels);
        } catch (const std::bad_alloc&) {
            copy_ok = false;
        }
        {
            std::lock_guard lock(mutex_);
            window_room_.release();
        }
        bool opened = copy_ok && open(width, height, title);
        if (!copy_ok || !room_.hold(slice_room)) {
            if (opened) destroy_window();
            opened = false;
            std::lock_guard lock(mutex_);
            out_of_memory_ = true;
        }
        return opened;
    }

    // A request served with no room for SDL: a show fails for want of
    // memory; a hide is done as far as the run can tell (nothing more is
    // shown), the window itself hidden once the room is back. False when the
    // display must end.
    bool answer_without_room() {
        std::lock_guard lock(mutex_);
        if (quit_) return false;
        if (answered_serial_ == request_serial_) return true;
        if (request_.kind == Request::show) {
            out_of_memory_ = true;
            answer_ = false;
        } else {
            answer_ = true;
        }
        shown_.store(false, std::memory_order_relaxed);
        dirty_ = false;
        hide_owed_ = window_ != nullptr;
        answered_serial_ = served_serial_ = request_serial_;
        answered_.notify_all();
        return true;
    }

    // Shows the window at the mode's size, with a texture of that size; the
    // user may resize it, and the picture scales with its aspect kept.
    bool open(int width, int height, const char* title) {
        if (window_ == nullptr) {
            window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
            if (window_ == nullptr) return false;
            note_x_window();
            // A plain blit: no GPU driver threads of their own beside the
            // timed loop (SDL_RENDER_DRIVER still chooses another).
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
            if (renderer_ == nullptr) {
                destroy_window();
                return false;
            }
            SDL_RendererInfo info{};
            software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        } else {
            SDL_SetWindowTitle(window_, title);
            SDL_RestoreWindow(window_);
            int old_width, old_height;
            SDL_GetWindowSize(window_, &old_width, &old_height);
            if (old_width != width || old_height != height) {
                // A new size is centred again, so that a larger mode stays on the screen.
                SDL_SetWindowSize(window_, width, height);
                SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            }
        }
        if (texture_ == nullptr || texture_width_ != width || texture_height_ != height) {
            if (texture_ != nullptr) SDL_DestroyTexture(texture_);
            texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
            if (texture_ == nullptr) {
                destroy_window();
                return false;
            }
            texture_width_ = width;
            texture_height_ = height;
        }
        if (SDL_RenderSetLogicalSize(renderer_, width, height) != 0) {
            destroy_window();
            return false;
        }
        blank_texture();
        SDL_ShowWindow(window_);
        SDL_StartTextInput();
        dirty_ = clear_ = true;
        render();
        return true;
    }

    // Back to text mode: the window goes out of sight, ready for the next mode.
    void close_window() {
        if (window_ != nullptr) SDL_HideWindow(window_);
        dirty_ = false;
    }

    void destroy_window() {
#ifdef PIXTIMER_HAVE_X11
        x_window_.store(0);
#endif
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        texture_width_ = texture_height_ = 0;
    }

    void blank_texture() {
        void* data;
        int pitch;
        if (SDL_LockTexture(texture_, nullptr, &data, &pitch) != 0) return;
        for (int y = 0; y < texture_height_; ++y)
            std::memset(static_cast<uint8_t*>(data) + static_cast<size_t>(y) * static_cast<size_t>(pitch), 0,
                        static_cast<size_t>(texture_width_) * 4);
        SDL_UnlockTexture(texture_);
    }

    // The newest frame's rows, converted through its palette into the
    // texture: the drawing thread hands over only the band of rows that
    // changed (a timed test redraws one panel). With every core busy this
    // thread's time is the timed loop's.
    void take_frame() {
        {
            std::lock_guard lock(mutex_);
            if (!frame_waiting_) return;
            std::swap(front_, pending_);
            frame_waiting_ = false;
        }
        const int rows = front_.rows();
        if (rows == 0) return;
        // A band that cannot be shown: the next frame brings every row.
        if (texture_ == nullptr || window_ == nullptr || front_.width != texture_width_ ||
            front_.height != texture_height_ || front_.top + rows > front_.height) {
            resend_.store(true, std::memory_order_relaxed);
            return;
        }
        // Converted straight into the texture's own rows.
        const SDL_Rect band{0, front_.top, front_.width, rows};
        void* data;
        int pitch;
        if (SDL_LockTexture(texture_, &band, &data, &pitch) != 0) {
            resend_.store(true, std::memory_order_relaxed);
            return;
        }
        const uint8_t* src = front_.pixels.data();
        for (int y = 0; y < rows; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data) + static_cast<ptrdiff_t>(y) * pitch);
            for (int x = 0; x < front_.width; ++x) dst[x] = 0xFF000000u | front_.palette[*src++];
        }
        SDL_UnlockTexture(texture_);
        // The rows to copy to the window: this band, with any not yet copied.
        const Band rows_owed = display_frame::unite({band_.y, band_.h}, {band.y, band.h});
        band_ = {0, rows_owed.top, band.w, rows_owed.rows};
        dirty_ = true;
    }

    void render() {
        dirty_ = false;
        if (renderer_ == nullptr || texture_ == nullptr || !shown_.load(std::memory_order_relaxed)) return;
        // The software renderer keeps its picture between frames, and the
        // texture covers the same place each time: the borders around it are
        // cleared only after the window changed, and at the mode's own size
        // only the changed rows are copied.
        int out_width = 0, out_height = 0;
        const bool same_size = SDL_GetRendererOutputSize(renderer_, &out_width, &out_height) == 0 &&
                               out_width == texture_width_ && out_height == texture_height_;
        const bool keep = software_ && !clear_;
        if (!keep) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            clear_ = false;
        }
        const bool exposed = exposed_;
        exposed_ = false;
        if (keep && same_size) {
            // The software renderer draws into the window's surface, which
            // keeps the picture: only the changed rows are copied there, and
            // only they go to the X server, unless the window was exposed.
            const SDL_Rect band = band_;
            band_ = {};
            if (band.h == 0 || SDL_RenderCopy(renderer_, texture_, &band, &band) == 0) {
                if (exposed || band.h == 0) {
                    SDL_RenderPresent(renderer_);
                    return;
                }
                if (SDL_RenderFlush(renderer_) == 0 && SDL_UpdateWindowSurfaceRects(window_, &band, 1) == 0) return;
            }
        }
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        band_ = {};
        SDL_RenderPresent(renderer_);
    }

    std::mutex mutex_;
    std::condition_variable answered_;
    std::condition_variable wake_;  // a frame or a request for the display thread
    // Under mutex_:
    bool started_ = false;
    bool starved_ = false;
    bool out_of_memory_ = false;  // the last show could not have its memory
    Headroom window_room_;        // held by show, let go of by the display thread to open the window
    std::string driver_name_;
    bool sdl_ok_ = false;
    bool quit_ = false;
    Request request_;
    unsigned request_serial_ = 0;
    unsigned answered_serial_ = 0;
    bool answer_ = false;
    Frame pending_;
    bool frame_waiting_ = false;
    std::deque<int> keys_;

    std::atomic<bool> close_{false};
    std::atomic<bool> lost_{false};
    std::atomic<bool> parked_{false};              // the display thread waits in Xlib for the end
    std::atomic<bool> starved_connection_{false};  // and it was memory that Xlib lacked
    std::atomic<bool> shown_{false};

    std::atomic<bool> resend_{false};  // the display thread dropped a band: hand over every row

    // Drawing thread only:
    Frame back_;
    ScreenCopy screen_;  // the screen as last presented
    std::chrono::milliseconds frame_interval_{16};
    Band owed_;  // the rows of the last frame handed over

    // The display thread's, once it has started; the constructor's before.
    Headroom room_;

    // Display thread only:
    Frame front_;
    unsigned served_serial_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    bool dirty_ = false;
    bool clear_ = false;      // the window changed: clear around the picture
    bool exposed_ = false;    // the window must go to the screen whole
    SDL_Rect band_{};         // rows of the texture not yet copied to the window (h 0: none)
    bool software_ = false;   // SDL's software renderer, which keeps its picture
    bool hide_owed_ = false;  // hidden for the run while SDL had no room

    std::thread thread_;  // last: starts when everything above is built
};

// The display that answered the probe, kept for make_sdl_display so SDL is
// brought up once, on its own thread.
std::unique_ptr<SdlDisplay> probed;

}  // namespace

const char* sdl_display_problem() {
    if (!desktop_reachable()) return "no desktop to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
    static char problem[160];
    try {
        if (!probed) probed = std::make_unique<SdlDisplay>();
    } catch (const std::bad_alloc&) {
        return "not enough memory for the window";
    } catch (const std::system_error& e) {
        std::snprintf(problem, sizeof problem, "the window's thread could not be started: %s", e.what());
        return problem;
    }
    if (probed->ready()) return nullptr;
    const bool starved = probed->starved();
    probed.reset();
    return starved ? "not enough memory for the window" : "the window could not be opened on this desktop";
}

bool sdl_display_available() { return sdl_display_problem() == nullptr; }

std::unique_ptr<Display> make_sdl_display() {
    if (probed) return std::move(probed);
    return std::make_unique<SdlDisplay>();
}
