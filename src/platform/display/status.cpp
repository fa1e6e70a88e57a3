// The run's status as the benchmark set it, and its texts for the displays.
#include "platform/display/status.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Drawing thread only: the displays get copies through gfx::present_screen.
struct {
    int32_t mode = 0;
    int32_t modes = 0;
    int32_t pass = 0;
    int32_t passes = 0;
    int32_t test_number = 0;
    int32_t tests = 0;
    char test[sizeof DisplayStatus::test] = {};
    int32_t run_seconds = 0;
    uint32_t test_start_ms = 0;
    // status_clear_test leaves this alone while it zeroes test_number, so a result noted after the
    // clear still gets its test's number.
    int32_t last_number = 0;  // of the test timed last
    char result_test[sizeof DisplayStatus::result_test] = {};
    int32_t result_number = 0;
    int32_t result_tests = 0;
    double result = 0;
    // Goes up even when label and rate repeat, so the statuses before and after a finished test
    // compare unequal.
    uint32_t results = 0;
    StatusWait wait = StatusWait::none;
    int32_t wait_seconds = 0;
    uint32_t wait_start_ms = 0;
    // Needed apart from rest_ms, because 0 ms is a real value; while this is false, current_status
    // leaves left_ms at -1.
    bool left_known = false;
    uint32_t rest_ms = 0;
    uint32_t step_ms = 0;
    uint32_t step_start_ms = 0;
    uint32_t step_key_ms = 0;  // key_ms() when the step started
    uint32_t key_ms = 0;       // of the key waits that ended
} noted;

// Until a clock is set, every reading is 0, so all durations come out as 0.
uint32_t no_clock() { return 0; }
// Not null at any time: status_use_clock puts no_clock in place of null, so the calls need no
// check.
uint32_t (*status_clock)() = no_clock;

// Milliseconds spent in key waits so far, the one going on included.
uint32_t key_ms_at(uint32_t now) {
    // Unsigned subtraction stays right when the millisecond count wraps: a start at 4294967290 and
    // a now of 10 give 16.
    return noted.key_ms + (noted.wait == StatusWait::key ? now - noted.wait_start_ms : 0);
}

// N comes from the destination array, so a longer label is cut to N - 1 characters and still ends
// in a zero. Null becomes the empty text, which stands for "no test" or "no result".
template <size_t N>
void copy_text(char (&to)[N], const char* from) {
    std::snprintf(to, N, "%s", from != nullptr ? from : "");
}

}  // namespace

// Start times already noted are not converted, so set the clock before the first test, wait or
// step.
void status_use_clock(uint32_t (*now_ms)()) { status_clock = now_ms != nullptr ? now_ms : no_clock; }

void status_set_mode_number(int32_t mode, int32_t modes) {
    noted.mode = mode;
    noted.modes = modes;
}

void status_set_pass(int32_t pass, int32_t passes) {
    noted.pass = pass;
    noted.passes = passes;
    noted.result_test[0] = '\0';  // a rate of the pass before is not this one's
}

void status_set_test(const char* label, int32_t run_seconds, int32_t number, int32_t tests) {
    copy_text(noted.test, label);
    noted.run_seconds = run_seconds;
    noted.test_number = noted.last_number = number;
    noted.tests = tests;
    noted.test_start_ms = status_clock();
}

void status_clear_test() {
    noted.test[0] = '\0';
    noted.run_seconds = 0;
    noted.test_number = 0;
}

void status_set_result(const char* label, double mpixels_per_second) {
    copy_text(noted.result_test, label);
    noted.result = mpixels_per_second;
    // The number is the one given to the latest status_set_test, so note a result before the next
    // test is set.
    noted.result_number = noted.last_number;
    noted.result_tests = noted.tests;
    ++noted.results;
}

bool status_begin_wait(StatusWait kind, int32_t seconds) {
    // Waits do not nest. A caller that gets false must not call status_end_wait, which would end
    // the outer wait.
    if (noted.wait != StatusWait::none || kind == StatusWait::none) return false;
    noted.wait = kind;
    noted.wait_seconds = seconds;
    noted.wait_start_ms = status_clock();
    return true;
}

void status_end_wait() {
    // Booked before the wait is set to none: from then on key_ms_at no longer adds the running
    // part, and the time would be lost.
    if (noted.wait == StatusWait::key) noted.key_ms += status_clock() - noted.wait_start_ms;
    noted.wait = StatusWait::none;
    noted.wait_seconds = 0;
}

void status_set_time_left(uint32_t rest_ms, uint32_t step_ms) {
    noted.left_known = true;
    noted.rest_ms = rest_ms;
    noted.step_ms = step_ms;
    noted.step_start_ms = status_clock();
    // A key wait already running is counted in this baseline, so only key time after the step's
    // start is taken off the step.
    noted.step_key_ms = key_ms_at(noted.step_start_ms);
}

uint32_t status_key_wait_ms() { return key_ms_at(status_clock()); }

// The clock is kept outside noted and survives the reset.
void status_reset() { noted = {}; }

DisplayStatus current_status(int width, int height, int colours) {
    // Read once, so all durations in one status belong to the same moment.
    const uint32_t now = status_clock();
    DisplayStatus s;
    s.width = width;
    s.height = height;
    s.colours = colours;
    s.mode = noted.mode;
    s.modes = noted.modes;
    s.pass = noted.pass;
    s.passes = noted.passes;
    std::memcpy(s.test, noted.test, sizeof s.test);
    s.run_seconds = noted.run_seconds;
    // Between tests these fields keep their zeros; the old start time would otherwise go on
    // counting.
    if (s.test[0] != '\0') {
        s.elapsed_ms = now - noted.test_start_ms;
        s.test_number = noted.test_number;
        s.tests = noted.tests;
    }
    std::memcpy(s.result_test, noted.result_test, sizeof s.result_test);
    s.result = noted.result;
    s.result_number = noted.result_number;
    s.result_tests = noted.result_tests;
    s.results = noted.results;
    s.wait = noted.wait;
    if (s.wait != StatusWait::none) {
        s.wait_seconds = noted.wait_seconds;
        s.wait_elapsed_ms = now - noted.wait_start_ms;
    }
    // With rest_ms 60000 and step_ms 10000, 4000 ms into the step and 1000 of them in a key wait,
    // into_step is 3000 and left_ms 67000.
    if (noted.left_known) {
        // A key wait stops the count: nobody knows when the key comes.
        const uint32_t into_step = now - noted.step_start_ms - (key_ms_at(now) - noted.step_key_ms);
        // Compared before subtracting, since the unsigned difference would wrap when a step
        // overruns; left_ms then stays at rest_ms. The sum is made in 64 bits so that it cannot
        // overflow.
        s.left_ms = static_cast<int64_t>(noted.rest_ms) + (into_step < noted.step_ms ? noted.step_ms - into_step : 0);
    }
    return s;
}

namespace {

// Text beyond 127 characters is cut. The values go to snprintf unchecked, so their types must
// match the pattern; char arrays arrive as pointers.
std::string format(const char* pattern, auto... values) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string mode_text(const DisplayStatus& s) { return format("%d x %d x %d", s.width, s.height, s.colours); }

// Seconds still to wait, counted down: a wait of 20 s shows 20 at its start
// and 1 in its last second.
int32_t wait_left(const DisplayStatus& s) {
    const int32_t gone = static_cast<int32_t>(s.wait_elapsed_ms / 1000);
    // A wait that overruns shows 0: 20 s at 21500 ms would give -1.
    return std::max(s.wait_seconds - gone, 0);
}

// A part of the status line, with a shorter form for a narrow terminal; the
// higher its rank, the sooner it is left out when even the short forms are
// too long.
struct Part {
    std::string text;
    // Rank 0 is not left out, only cut at the end of the line.
    int rank;
    std::string short_text = {};
};

std::string rate_text(const DisplayStatus& s, bool narrow) {
    return format(narrow ? "%s %.2fM" : "%s %.2f M pixels/s", s.result_test, s.result);
}

// The order of the pushes is the order on the line; ranks only decide what goes first. An empty
// left.text means the time left is unknown.
std::vector<Part> line_parts(const DisplayStatus& s) {
    std::vector<Part> parts;
    Part left;
    if (s.left_ms >= 0) {
        left = {time_left_text(s.left_ms), 2};
        // Relies on each form of time_left_text starting with these 6 characters: "about 4 min
        // left" becomes "4 min left".
        left.short_text = left.text.substr(6);  // without "about "
    }
    if (s.wait == StatusWait::opening) {
        // Before the first test screen no mode is being timed yet.
        parts.push_back({"Warning: flashing repetitive patterns", 1, "Warning: flashing patterns"});
        parts.push_back({format("tests start in %d s", wait_left(s)), 0});
        if (!left.text.empty()) parts.push_back(left);
        return parts;
    }
    parts.push_back({mode_text(s), 1, format("%dx%dx%d", s.width, s.height, s.colours)});
    if (s.modes > 0) parts.push_back({format("mode %d/%d", s.mode, s.modes), 5});
    // A single pass tells less than one of several, so it goes sooner.
    if (s.passes > 0) parts.push_back({format("pass %d/%d", s.pass, s.passes), s.passes > 1 ? 3 : 4});
    const bool rate = s.result_test[0] != '\0';
    if (s.test[0] != '\0') {
        if (s.tests > 0) parts.push_back({format("test %d/%d", s.test_number, s.tests), 4});
        // Tenths cut, not rounded: the line never claims a second not yet gone.
        parts.push_back(
            {format("%s %u.%u/%d s", s.test, s.elapsed_ms / 1000, s.elapsed_ms / 100 % 10, s.run_seconds), 0});
        // The test before it, for a terminal too small to read its caption.
        if (rate) parts.push_back({rate_text(s, false), 3, rate_text(s, true)});
    } else if (rate) {
        // The result's own number, as test_number is 0 between tests.
        if (s.result_tests > 0) parts.push_back({format("test %d/%d", s.result_number, s.result_tests), 4});
        // With no wait the rate is the line's main news and must stay; during a wait it may go.
        parts.push_back({rate_text(s, false), s.wait == StatusWait::none ? 0 : 2, rate_text(s, true)});
    }
    if (s.wait == StatusWait::key) parts.push_back({"press any key", 0});
    if (s.wait == StatusWait::pause) parts.push_back({format("going on in %d s", wait_left(s)), 2});
    if (!left.text.empty()) parts.push_back(left);
    return parts;
}

std::string joined(const std::vector<Part>& parts, const char* separator) {
    std::string text;
    for (const Part& p : parts) {
        if (!text.empty()) text += separator;
        text += p.text;
    }
    return text;
}

}  // namespace

std::string status_line(const DisplayStatus& s, int width) {
    std::vector<Part> parts = line_parts(s);
    std::string line = joined(parts, "  ");
    if (width <= 0) return line;
    const auto limit = static_cast<size_t>(width);
    if (line.size() > limit) {
        // All parts with a short form change together, before any part is dropped.
        for (Part& p : parts)
            if (!p.short_text.empty()) p.text = p.short_text;
        line = joined(parts, "  ");
    }
    while (line.size() > limit) {
        // Among equal ranks the first is found, so "pass 1/1" goes before "test 2/6", both of rank
        // 4.
        const auto most =
            std::max_element(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.rank < b.rank; });
        if (most == parts.end() || most->rank == 0) break;
        parts.erase(most);
        line = joined(parts, "  ");
    }
    if (line.size() > limit) line.resize(limit);
    return line;
}

// Emptying the test in a copy makes line_parts take its branch for a finished test, and clearing
// the wait gives the plain line without a countdown or key prompt. No width is passed, so nothing
// is shortened.
std::string status_result_line(const DisplayStatus& s) {
    DisplayStatus finished = s;
    finished.test[0] = '\0';
    finished.wait = StatusWait::none;
    return status_line(finished);
}

std::string status_title(const DisplayStatus& s) {
    std::string title = "PIXTIMER";
    // The bare name is 8 characters long, so the first part follows a space and later ones a dash.
    const auto add = [&](const std::string& part) { title += (title.size() > 8 ? " - " : " ") + part; };
    if (s.wait == StatusWait::opening) {
        add(format("tests start in %d s", wait_left(s)));
    } else {
        add(mode_text(s));
        if (s.modes > 1) add(format("mode %d/%d", s.mode, s.modes));
        if (s.passes > 1) add(format("pass %d/%d", s.pass, s.passes));
        if (s.test[0] != '\0') {
            const std::string seconds = format("%s %u/%d s", s.test, s.elapsed_ms / 1000, s.run_seconds);
            add(s.tests > 0 ? format("test %d/%d ", s.test_number, s.tests) + seconds : seconds);
        }
        if (s.wait == StatusWait::key) add("press any key");
    }
    if (s.left_ms >= 0) add(time_left_text(s.left_ms));
    if (title.size() > title_limit) title.resize(title_limit);
    return title;
}

std::string time_left_text(int64_t left_ms) {
    // Rounded up, so 1 ms still shows 1 s; a negative time counts as 0.
    const int64_t seconds = (std::max<int64_t>(left_ms, 0) + 999) / 1000;
    if (seconds < 60) return format("about %lld s left", static_cast<long long>(seconds));
    // Rounded to the nearest minute: 89 s gives 1, 90 s gives 2. From 3570 s on this reaches 60,
    // and the text becomes "about 1 h 00 min left".
    const int64_t minutes = (seconds + 30) / 60;
    if (minutes < 60) return format("about %lld min left", static_cast<long long>(minutes));
    return format("about %lld h %02lld min left", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
}
