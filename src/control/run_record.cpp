// The run record's objects, each written whole as one line.
#include "control/run_record.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "build_info.h"
#include "control/evidence_record.h"
#include "control/proof_record.h"
#include "control/record_objects.h"
#include "control/run_names.h"
#include "edition.h"
#include "platform/display/display.h"
#include "platform/draw/vectors.h"
#include "platform/host/machine.h"
#include "platform/runtime/console.h"
#include "platform/runtime/exit.h"

namespace {

// Texts, numbers, true, false and null: nothing in them to allocate for when
// they go.
using Leaf = nlohmann::ordered_json;

// Command line, host name and log name can hold any bytes. Passing them through record_text here
// is what lets dump rely on valid UTF-8.
Leaf text(const std::string& value) { return record_text(value); }

template <class T>
Leaf optional_number(const std::optional<T>& v) {
    // An absent number becomes null, which a reader can tell from a measured 0.
    return v ? Leaf(static_cast<int64_t>(*v)) : Leaf(nullptr);
}

Leaf optional_text(const std::optional<std::string>& v) { return v ? text(*v) : Leaf(nullptr); }

// ISO 8601 in local time with the offset: 2026-12-21T02:12:16+00:00.
std::string iso_time(std::time_t when) {
    std::tm parts{};
    // This text stands when localtime_r cannot convert the time.
    char text[40] = "1970-01-01T00:00:00+00:00";
    if (localtime_r(&when, &parts) != nullptr && std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &parts) > 0) {
        const size_t n = std::strlen(text);  // ...+0000: the offset's colon goes in
        if (n >= 5) {
            // Moves the last two digits and the terminating zero one place right.
            // "2026-12-21T02:12:16+0000" has n = 24, so bytes 22 to 24 go to 23 to 25 and the
            // colon lands at 22. The result needs 26 bytes of the 40.
            std::memmove(text + n - 1, text + n - 2, 3);
            text[n - 2] = ':';
        }
    }
    return text;
}

// A stamp in ctime form ends in "\n", which would otherwise show up as an escape in the JSON
// string. Null gives an empty text.
std::string without_line_end(const char* text) {
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

std::string RunRecord::json_string(const std::string& value) {
    return text(value).dump(-1, ' ', false, Leaf::error_handler_t::replace);
}

void RunRecord::open(const std::string& log_name) {
    // A device as the log (/dev/null) has no place beside it for a record.
    if (const char* kind = not_a_regular_file(log_name)) {
        // Counts as the one notice of the run. The file stays unopened, so each later write
        // returns at its first check.
        said_ = true;
        notice_print("no run record: the results log %s is %s", visible_text(log_name).c_str(), kind);
        return;
    }
    const std::string name = log_name + ".jsonl";
    std::string reason;
    if (!file_.open(name, &reason) && !said_) {
        said_ = true;
        notice_print("cannot write run record %s: %s", visible_text(name).c_str(), reason.c_str());
    }
}

bool RunRecord::is_open() const { return file_.is_open(); }

// Object and line end go out in one write, so that a line of the record is not split between two
// calls.
void RunRecord::write(const std::string& object) {
    if (!file_.is_open()) return;
    if (file_.write_whole(object + '\n')) return;
    // Taken before the notice is printed, which can change errno.
    const int error = errno;
    if (!said_) {
        said_ = true;
        notice_print("cannot write run record %s: %s", visible_text(file_.name()).c_str(), std::strerror(error));
    }
    // After one failed write the file is given up, and the later objects of this run are skipped
    // without another notice.
    file_.abandon();
}

void RunRecord::write_run(std::time_t start, const char* date_stamp, int argc, char** argv, const RunSettings& settings,
                          uint32_t proof_seed) {
    if (!file_.is_open()) return;
    try {
        const std::string start_iso = iso_time(start);
        // The start time and the process number, as in 2026-12-21T02:12:16+00:00/4242. The mode
        // objects and the end object repeat it, which ties a run's lines together in a file that
        // many runs append to; the process number separates two runs started in the same second.
        run_id_ = start_iso;
        run_id_ += '/';
        run_id_ += std::to_string(getpid());

        RecordObject args = RecordObject::array(), widths = RecordObject::array(), colours = RecordObject::array();
        // Starts at 1 to leave out the program's own name; without arguments the array is empty.
        for (int i = 1; i < argc; ++i) args.push_back(text(argv[i]));
        // Lists what the switches select, not their raw values: the default settings give [640]
        // here and [16,256] for the colours.
        for (const int32_t width : {640, 800, 1024})
            if (settings.runs_resolution(width)) widths.push_back(Leaf(width));
        for (const int32_t count : {16, 256})
            if (settings.runs_colours(count)) colours.push_back(Leaf(count));
        RecordObject chosen;
        chosen["run_seconds"] = settings.run_seconds;
        chosen["passes"] = settings.passes;
        // Inner objects are finished first and then moved into the outer one, so nothing may be
        // added to widths or colours after this.
        chosen.set("resolutions", std::move(widths));
        chosen.set("colours", std::move(colours));
        chosen["ending_delay"] = settings.ending_delay;
        chosen["log_name"] = text(settings.log_name);

        const MachineInfo m = read_machine_info();
        RecordObject caches;
        caches["L1d"] = optional_number(m.cache_l1d);
        caches["L1i"] = optional_number(m.cache_l1i);
        caches["L2"] = optional_number(m.cache_l2);
        caches["L3"] = optional_number(m.cache_l3);
        RecordObject machine;
        machine["cpu"] = text(m.cpu);
        machine["logical_cores"] = m.logical_cores;
        machine.set("cache_bytes", std::move(caches));
        machine["memory_bytes"] = optional_number(m.memory_bytes);
        machine["kernel"] = text(m.kernel);
        machine["governor"] = optional_text(m.governor);
        // Three answers: null when it could not be told, false when the text is empty, meaning no
        // virtual machine, and otherwise the text itself.
        machine["virtual_machine"] = !m.virtual_machine           ? Leaf(nullptr)
                                     : m.virtual_machine->empty() ? Leaf(false)
                                                                  : text(*m.virtual_machine);
        RecordObject build;
        build["compiler"] = text(build_compiler);
        build["build_type"] = text(build_type);
        build["flags"] = text(build_flags);
        build["vectors"] = text(vector_build_name());
        const Display& display = current_display();
        RecordObject shown;
        shown["backend"] = text(display.name());
        shown["sdl_driver"] = display.driver() != nullptr ? text(display.driver()) : Leaf(nullptr);

        RecordObject run;
        run["type"] = "run";
        run["run"] = text(run_id_);
        run["format"] = 1;
        run["program"] = "pixtimer";
        run["version"] = text(version_number);
        run["edition"] = text(attribution_text);
        run["start"] = text(start_iso);
        run["date_stamp"] = text(without_line_end(date_stamp));
        run["host"] = optional_text(run_host_name());
        run["label"] = optional_text(run_label());
        run.set("argv", std::move(args));
        run.set("settings", std::move(chosen));
        run["log"] = text(settings.log_name);
        run.set("machine", std::move(machine));
        run.set("build", std::move(build));
        run.set("display", std::move(shown));
        // set_system_look has to be called before write_run for the look to appear; otherwise the
        // field is null.
        if (system_) {
            run.set("system", system_look_object(*system_));
        } else {
            run["system"] = nullptr;
        }
        run.set("proof", proof_run_object(proof_seed));
        write(run.dump());
    } catch (const std::bad_alloc&) {
        file_.abandon();  // the record is an addition: it never costs the run
    }
}

bool RunRecord::report_mode(const ModeReport& report) {
    // Counts reports, not distinct modes: one mode run in three passes adds 3. Both totals are
    // kept for the end object, so they are updated before anything here can fail.
    ++modes_done_;
    proof_count_.add(report.results);
    if (!file_.is_open()) return true;
    try {
        write(mode_object(report, run_id_).dump());
    } catch (const std::bad_alloc&) {
        // Running out of memory closes the record for the rest of the run, so neither later modes
        // nor the end object follow a missing mode.
        file_.abandon();
    }
    // True even after a failure, because false is how a reporter such as the log's signals that
    // its line could not be written.
    return true;
}

void RunRecord::write_end(int exit_code, const char* reason) {
    if (!file_.is_open()) return;
    try {
        const std::string why = without_line_end(reason);
        // A signal ends the run with 128 plus its number, so SIGTERM (15) gives 143, and a closed
        // window gives 130. A lost display has its own code and is tested by name.
        const bool stopped = exit_code == 130 || exit_code == exit_display_lost || exit_code > 128;
        // Code 0 together with a reason is not complete: it falls through to "failed", as code 1
        // does.
        const char* status = exit_code == 0 && why.empty() ? "complete" : stopped ? "stopped" : "failed";
        RecordObject end;
        end["type"] = "end";
        end["run"] = text(run_id_);
        end["status"] = status;
        end["reason"] = why.empty() ? Leaf(nullptr) : text(why);
        end["exit_code"] = exit_code;
        end["modes_done"] = modes_done_;
        end["proof"] = nullptr;
        end.set("proof", proof_end_object(proof_count_));
        write(end.dump());
    } catch (const std::bad_alloc&) {
        file_.abandon();
    }
}

// The result of the close is dropped, unlike that of the results log, since a failing record must
// not end the run.
void RunRecord::close() { file_.close(); }
