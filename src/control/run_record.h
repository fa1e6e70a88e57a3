// The run record: machine-readable objects appended beside the results log
// (<log>.jsonl, one JSON object per line): one for the run, one after each
// mode line of the log, one for the end of the run. The format is in
// docs/run-record.md. The record is an addition to the log: when it cannot
// be written standard error says so once and the run goes on.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "control/append_file.h"
#include "control/mode_report.h"
#include "control/proof_record.h"
#include "control/run_settings.h"
#include "platform/draw/screen_mode.h"
#include "platform/host/system_look.h"
#include "timed/timed_tests.h"

class RunRecord : public ModeReporter {
public:
    // Opens <log name>.jsonl beside the log; on failure, or when the log is
    // not a regular file (a device has no place beside it), says so on
    // standard error and stays closed.
    void open(const std::string& log_name);
    bool is_open() const;

    // The run's object: its start, command line, settings, machine, build,
    // display and the pixel proof's seed. The start time is the run's date
    // stamp's.
    void write_run(std::time_t start, const char* date_stamp, int argc, char** argv, const RunSettings& settings,
                   uint32_t proof_seed);

    // The look at the system before the run, for the run's object (null
    // when never set).
    void set_system_look(const SystemLook& look) { system_ = look; }

    // One mode and pass, after its log line. A record that cannot be
    // written never ends the run.
    bool report_mode(const ModeReport& report) override;

    // How the run ended: complete (code 0 and no reason), stopped (a signal,
    // the window), or failed with the reason the console gave.
    void write_end(int exit_code, const char* reason);

    void close();

    // The text of a JSON string: quotes, backslashes and control bytes
    // escaped; a byte that is not part of UTF-8 stands for the character of
    // its value (\xff as U+00FF).
    static std::string json_string(const std::string& text);

private:
    void write(const std::string& object);

    AppendFile file_;
    std::string run_id_;
    std::optional<SystemLook> system_;
    int modes_done_ = 0;
    ProofCount proof_count_;  // the tests of the modes reported, as the pixel proof found them
    bool said_ = false;       // the console was told of a failure once
};
