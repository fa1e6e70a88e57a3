// The reporters of a finished mode: each gets it in order, and one that cannot
// write ends the run once the reports that come after a failure are out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/mode_report.h"
#include "platform/runtime/exit.h"

namespace {

struct Heard {
    std::vector<std::string> said;
};

class FakeReporter : public ModeReporter {
public:
    FakeReporter(Heard& heard, std::string name, bool writes, bool after_a_failure = false)
        : heard_(heard), name_(std::move(name)), writes_(writes), after_a_failure_(after_a_failure) {}
    bool report_mode(const ModeReport& report) override {
        heard_.said.push_back(name_ + " pass " + std::to_string(report.pass));
        return writes_;
    }
    bool reports_after_a_failure() const override { return after_a_failure_; }
    [[noreturn]] void end_run() override {
        heard_.said.push_back(name_ + " ends the run");
        exit_program(1, name_.c_str());
    }

private:
    Heard& heard_;
    std::string name_;
    bool writes_, after_a_failure_;
};

std::vector<std::string> report_to(const std::vector<bool>& writes) {
    Heard heard;
    FakeReporter log(heard, "log", writes[0]);
    FakeReporter console(heard, "console", writes[1], true);
    FakeReporter record(heard, "record", writes[2]);
    ModeReporter* reporters[] = {&log, &console, &record};
    const ScreenMode mode;
    const TestResults results{};
    try {
        report_mode(reporters, {mode, 2, 3, results});
    } catch (const ProgramExit& e) {
        heard.said.push_back("exit " + std::to_string(e.code));
    }
    return heard.said;
}

TEST(ModeReport, EveryReporterInOrderAndAFailureEndsTheRunAfterTheConsole) {
    EXPECT_EQ(report_to({true, true, true}),
              (std::vector<std::string>{"log pass 2", "console pass 2", "record pass 2"}));
    // The log line failed: the console still reports, the record (which
    // follows the log line) hears nothing, then the log ends the run.
    EXPECT_EQ(report_to({false, true, true}),
              (std::vector<std::string>{"log pass 2", "console pass 2", "log ends the run", "exit 1"}));
    // Only the first failure ends the run.
    EXPECT_EQ(report_to({false, false, true}),
              (std::vector<std::string>{"log pass 2", "console pass 2", "log ends the run", "exit 1"}));
    EXPECT_EQ(report_to({true, true, false}), (std::vector<std::string>{"log pass 2", "console pass 2", "record pass 2",
                                                                        "record ends the run", "exit 1"}));
}

}  // namespace
