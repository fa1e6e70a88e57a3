// The run as a person watches it: where it stands and how long it has left.
// ProgressModel plans the run's steps from the settings (the opening screen,
// every mode and pass, the test screen's banner, six tests of the run
// seconds, the end-of-pass pauses)
// and corrects the plan by what the steps already done took; the progress_*
// calls feed it from the driver and the mode cycle and hand its estimate to
// the displays' status, and write a line per finished test on standard error
// when PIXTIMER_PROGRESS=tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/run_settings.h"
#include "platform/draw/screen_mode.h"

class ProgressModel {
public:
    enum class Step : uint8_t { opening, test, end_of_pass };

    // Milliseconds after the step that begins now, and the step's own.
    struct Estimate {
        int64_t rest_ms = 0;
        int64_t step_ms = 0;
        bool operator==(const Estimate&) const = default;
    };

    explicit ProgressModel(const RunSettings& settings);

    // The next step of this kind begins at now_ms; key_ms is the time spent
    // in key waits so far, which no step is charged for. The step before it
    // ends here, and what it took beyond its plan corrects the steps of its
    // kind still to come. A rise of the estimate is held to one test's run
    // seconds at a time.
    Estimate begin(Step kind, uint32_t now_ms, uint32_t key_ms);
    // The last step ended: nothing is left.
    void end();

    // The time left at now_ms for the estimate of the step in course.
    int64_t left_ms(uint32_t now_ms, uint32_t key_ms) const;

    // The whole run as planned from the settings alone.
    int64_t planned_ms() const;
    // The modes that the settings select (each runs its passes).
    int32_t modes() const { return modes_; }

private:
    struct Planned {
        Step kind;
        int64_t ms;
    };
    int64_t corrected(const Planned& p) const;

    std::vector<Planned> plan_;
    int32_t modes_ = 0;
    int64_t test_ms_ = 0;
    size_t at_ = 0;  // the step in course, from 1; 0 before the first
    uint32_t start_ms_ = 0;
    uint32_t start_key_ms_ = 0;
    Estimate estimate_;
    int64_t excess_sum_[3] = {};
    int64_t excess_count_[3] = {};
};

// The modes the settings select, in running order: (pixels across, 256 colours).
struct SelectedMode {
    int32_t width;
    bool colours256;
};
std::vector<SelectedMode> selected_modes(const RunSettings& settings);

// PIXTIMER_PROGRESS: "line" (the status on one line of standard error,
// rewritten in place, when no screen display shows the run), "tests" (a line
// per finished test), "none", or unset (a line when standard error is a
// terminal, else nothing). Null when its value is one of these, else the
// message for the user.
const char* progress_choice_problem();

// The run's calls, in order: at the start of the run; before each pass (mode
// from 1); before the first test screen of the run (the opening screen);
// before and after each test (test from 0); before the end of pass; at the
// end of the run.
void progress_start_run(const RunSettings& settings);
void progress_start_pass(int32_t mode, int32_t pass, int32_t passes);
void progress_opening(int32_t ending_delay);
void progress_opening_done();
void progress_test_starts(int32_t test);
void progress_test_done(const ScreenMode& mode, int32_t test, double mpixels_per_second);
void progress_end_of_pass();
void progress_end_run();
