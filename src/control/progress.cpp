// The run's progress: its plan from the settings, corrected as it goes, and
// the calls that hand it to the displays' status.
#include "control/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/display/progress_line.h"
#include "platform/display/status.h"
#include "platform/runtime/clock.h"
#include "timed/timed_tests.h"

namespace {

// The opening screen's wait, the test screen's banner (six flashes of the
// background, 800 ms each) and the end of pass's scroll (100 steps of 30 ms).
constexpr int64_t opening_ms = 20000;
constexpr int64_t banner_ms = 6 * 800;
constexpr int64_t scroll_ms = 3000;

// The end of pass as planned: the pause, the banner's two pauses and its
// scroll after a 256-colour mode; after a key wait the pauses are of one
// second.
int64_t end_of_pass_ms(int32_t ending_delay, bool colours256) {
    if (ending_delay == 0) return 0;
    const int64_t pause = ending_delay > 0 ? int64_t{ending_delay} * 1000 : 1000;
    return colours256 ? 2 * pause + scroll_ms : pause;
}

size_t kind_index(ProgressModel::Step kind) { return static_cast<size_t>(kind); }

}  // namespace

std::vector<SelectedMode> selected_modes(const RunSettings& settings) {
    std::vector<SelectedMode> modes;
    for (const int32_t width : {640, 800, 1024}) {
        if (!settings.runs_resolution(width)) continue;
        if (settings.runs_colours(16)) modes.push_back({width, false});
        if (settings.runs_colours(256)) modes.push_back({width, true});
    }
    return modes;
}

ProgressModel::ProgressModel(const RunSettings& settings) {
    const std::vector<SelectedMode> modes = selected_modes(settings);
    modes_ = static_cast<int32_t>(modes.size());
    test_ms_ = int64_t{std::max(settings.run_seconds, 0)} * 1000;
    // Every test screen's banner waits too: the first after the opening
    // screen, each later one in the step before it, the end of the pass
    // before.
    const bool waits = settings.ending_delay != 0;
    const int64_t banner = waits ? banner_ms : 0;
    for (const SelectedMode& m : modes) {
        for (int32_t pass = 0; pass < settings.passes; ++pass) {
            if (plan_.empty())
                plan_.push_back({Step::opening, (waits ? opening_ms : 0) + banner});
            else
                plan_.back().ms += banner;
            for (int i = 0; i < test_count; ++i) plan_.push_back({Step::test, test_ms_});
            plan_.push_back({Step::end_of_pass, end_of_pass_ms(settings.ending_delay, m.colours256)});
        }
    }
}

int64_t ProgressModel::corrected(const Planned& p) const {
    const size_t k = kind_index(p.kind);
    const int64_t excess = excess_count_[k] > 0 ? excess_sum_[k] / excess_count_[k] : 0;
    return std::max<int64_t>(p.ms + excess, 0);
}

int64_t ProgressModel::left_ms(uint32_t now_ms, uint32_t key_ms) const {
    const int64_t into = static_cast<int64_t>(now_ms - start_ms_) - static_cast<int64_t>(key_ms - start_key_ms_);
    return estimate_.rest_ms + std::max<int64_t>(estimate_.step_ms - into, 0);
}

ProgressModel::Estimate ProgressModel::begin(Step kind, uint32_t now_ms, uint32_t key_ms) {
    const bool started = at_ > 0;
    const int64_t left_before = started ? left_ms(now_ms, key_ms) : 0;
    if (started && at_ <= plan_.size()) {
        const Planned& done = plan_[at_ - 1];
        const int64_t took = static_cast<int64_t>(now_ms - start_ms_) - static_cast<int64_t>(key_ms - start_key_ms_);
        excess_sum_[kind_index(done.kind)] += took - done.ms;
        ++excess_count_[kind_index(done.kind)];
    }
    // The next step of this kind; a step the plan does not have (a run that
    // goes another way than planned) is taken as done at once.
    size_t next = at_;
    while (next < plan_.size() && plan_[next].kind != kind) ++next;
    Estimate e;
    if (next < plan_.size()) {
        at_ = next + 1;
        e.step_ms = corrected(plan_[next]);
        for (size_t i = at_; i < plan_.size(); ++i) e.rest_ms += corrected(plan_[i]);
    } else {
        at_ = plan_.size() + 1;
    }
    if (started && e.rest_ms + e.step_ms > left_before + test_ms_) {
        const int64_t bound = left_before + test_ms_;
        e.step_ms = std::min(e.step_ms, bound);
        e.rest_ms = bound - e.step_ms;
    }
    estimate_ = e;
    start_ms_ = now_ms;
    start_key_ms_ = key_ms;
    return e;
}

void ProgressModel::end() {
    at_ = plan_.size() + 1;
    estimate_ = {};
}

int64_t ProgressModel::planned_ms() const {
    int64_t total = 0;
    for (const Planned& p : plan_) total += p.ms;
    return total;
}

// ---- the run's calls ----

namespace {

std::unique_ptr<ProgressModel> model;
bool test_lines = false;

uint32_t clamp_ms(int64_t ms) { return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, UINT32_MAX)); }

void begin(ProgressModel::Step kind) {
    if (!model) return;
    const ProgressModel::Estimate e = model->begin(kind, clock_peek_ms(), status_key_wait_ms());
    status_set_time_left(clamp_ms(e.rest_ms), clamp_ms(e.step_ms));
}

}  // namespace

const char* progress_choice_problem() {
    const char* problem = nullptr;
    progress_output(&problem);
    return problem;
}

void progress_start_run(const RunSettings& settings) {
    model = std::make_unique<ProgressModel>(settings);
    test_lines = progress_output(nullptr) == ProgressOutput::tests;
}

void progress_start_pass(int32_t mode, int32_t pass, int32_t passes) {
    status_set_mode_number(mode, model ? model->modes() : 0);
    status_set_pass(pass, passes);
}

void progress_opening(int32_t ending_delay) {
    begin(ProgressModel::Step::opening);
    // The screen's own wait: its pause is the countdown to the tests.
    if (ending_delay != 0) status_begin_wait(StatusWait::opening, 20);
}

void progress_opening_done() { status_end_wait(); }

void progress_test_starts(int32_t) { begin(ProgressModel::Step::test); }

void progress_test_done(const ScreenMode& mode, int32_t test, double mpixels_per_second) {
    status_set_result(timed_tests[test].report_label, mpixels_per_second);
    if (!test_lines) return;
    // Between two tests, nothing timed: one whole line, unbuffered.
    const std::string line = status_result_line(current_status(mode.width, mode.height, mode.colour_count)) + "\n";
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) test_lines = false;
}

void progress_end_of_pass() { begin(ProgressModel::Step::end_of_pass); }

void progress_end_run() {
    if (model) model->end();
    status_set_time_left(0, 0);
}
