// The run record's objects, each written whole as one line.
#include "control/run_record.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "build_info.h"
#include "control/evidence_record.h"
#include "platform/display/display.h"
#include "edition.h"
#include "platform/draw/vectors.h"
#include "platform/host/machine.h"
#include "platform/runtime/console.h"
#include "platform/runtime/exit.h"

namespace {

std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string number(int64_t v) { return std::to_string(v); }

template <class T>
std::string optional_number(const std::optional<T>& v) {
    return v ? number(static_cast<int64_t>(*v)) : std::string("null");
}

std::string optional_string(const std::optional<std::string>& v) {
    return v ? RunRecord::json_string(*v) : std::string("null");
}

// A JSON object built field by field.
class Object {
public:
    Object& raw(const char* name, const std::string& json) {
        text_ += first_ ? "\"" : ",\"";
        first_ = false;
        text_ += name;
        text_ += "\":";
        text_ += json;
        return *this;
    }
    Object& text(const char* name, const std::string& value) { return raw(name, RunRecord::json_string(value)); }
    Object& integer(const char* name, int64_t value) { return raw(name, number(value)); }
    Object& real(const char* name, double value) { return raw(name, number(value)); }
    std::string done() {
        text_ += '}';
        return text_;
    }

private:
    std::string text_ = "{";
    bool first_ = true;
};

// A JSON list of already written values.
std::string list(const std::vector<std::string>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += values[i];
    }
    out += ']';
    return out;
}

// ISO 8601 in local time with the offset: 2026-12-21T02:12:16+00:00.
std::string iso_time(std::time_t when) {
    std::tm parts{};
    char text[40] = "1970-01-01T00:00:00+00:00";
    if (localtime_r(&when, &parts) != nullptr && std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &parts) > 0) {
        const size_t n = std::strlen(text);  // ...+0000: the offset's colon goes in
        if (n >= 5) {
            std::memmove(text + n - 1, text + n - 2, 3);
            text[n - 2] = ':';
        }
    }
    return text;
}

std::string without_line_end(const char* text) {
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

std::string RunRecord::json_string(const std::string& text) {
    std::string out(1, '"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            continue;
        }
        // A whole UTF-8 sequence is kept as it is; a stray byte is escaped.
        size_t length = 0;
        if (c >= 0xC2 && c <= 0xDF) length = 2;
        if (c >= 0xE0 && c <= 0xEF) length = 3;
        if (c >= 0xF0 && c <= 0xF4) length = 4;
        bool whole = length > 0 && i + length <= n;
        for (size_t k = 1; whole && k < length; ++k) whole = (p[i + k] & 0xC0) == 0x80;
        if (whole) {
            out.append(text, i, length);
            i += length - 1;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
    }
    out += '"';
    return out;
}

void RunRecord::open(const std::string& log_name) {
    const std::string name = log_name + ".jsonl";
    std::string reason;
    if (!file_.open(name, &reason) && !said_) {
        said_ = true;
        console_print(" Cannot write run record %s: %s\n", visible_text(name).c_str(), reason.c_str());
    }
}

bool RunRecord::is_open() const { return file_.is_open(); }

void RunRecord::write(std::string object) {
    if (!file_.is_open()) return;
    object += '\n';
    if (file_.write_whole(object)) return;
    const int error = errno;
    if (!said_) {
        said_ = true;
        console_print(" Cannot write run record %s: %s\n", visible_text(file_.name()).c_str(), std::strerror(error));
    }
    file_.abandon();
}

void RunRecord::write_run(std::time_t start, const char* date_stamp, int argc, char** argv,
                          const RunSettings& settings) {
    if (!file_.is_open()) return;
    try {
        const std::string start_iso = iso_time(start);
        run_id_ = start_iso;
        run_id_ += '/';
        run_id_ += std::to_string(getpid());

        std::vector<std::string> args, widths, colours;
        for (int i = 1; i < argc; ++i) args.push_back(json_string(argv[i]));
        for (const auto& [on, width] :
             {std::pair{settings.res640, 640}, {settings.res800, 800}, {settings.res1024, 1024}})
            if (on == 1) widths.push_back(std::to_string(width));
        if (settings.colours16 == 16) colours.emplace_back("16");
        if (settings.colours256 == 256) colours.emplace_back("256");

        const MachineInfo m = read_machine_info();
        const std::string caches = Object()
                                       .raw("L1d", optional_number(m.cache_l1d))
                                       .raw("L1i", optional_number(m.cache_l1i))
                                       .raw("L2", optional_number(m.cache_l2))
                                       .raw("L3", optional_number(m.cache_l3))
                                       .done();
        const std::string vm = !m.virtual_machine           ? "null"
                               : m.virtual_machine->empty() ? "false"
                                                            : json_string(*m.virtual_machine);
        const std::string machine = Object()
                                        .text("cpu", m.cpu)
                                        .integer("logical_cores", m.logical_cores)
                                        .raw("cache_bytes", caches)
                                        .raw("memory_bytes", optional_number(m.memory_bytes))
                                        .text("kernel", m.kernel)
                                        .raw("governor", optional_string(m.governor))
                                        .raw("virtual_machine", vm)
                                        .done();
        const std::string build = Object()
                                      .text("compiler", build_compiler)
                                      .text("build_type", build_type)
                                      .text("flags", build_flags)
                                      .text("vectors", vector_build_name())
                                      .done();
        const Display& display = current_display();
        const std::string shown =
            Object()
                .text("backend", display.name())
                .raw("sdl_driver", display.driver() != nullptr ? json_string(display.driver()) : "null")
                .done();
        const std::string chosen = Object()
                                       .integer("run_seconds", settings.run_seconds)
                                       .integer("passes", settings.passes)
                                       .raw("resolutions", list(widths))
                                       .raw("colours", list(colours))
                                       .integer("ending_delay", settings.ending_delay)
                                       .text("log_name", settings.log_name)
                                       .done();
        write(Object()
                  .text("type", "run")
                  .text("run", run_id_)
                  .integer("format", 1)
                  .text("program", "pixtimer")
                  .text("version", version_number)
                  .text("edition", attribution_text)
                  .text("start", start_iso)
                  .text("date_stamp", without_line_end(date_stamp))
                  .raw("argv", list(args))
                  .raw("settings", chosen)
                  .text("log", settings.log_name)
                  .raw("machine", machine)
                  .raw("build", build)
                  .raw("display", shown)
                  .raw("system", system_)
                  .done());
    } catch (const std::bad_alloc&) {
        file_.abandon();  // the record is an addition: it never costs the run
    }
}

void RunRecord::set_system_look(const SystemLook& look) {
    try {
        system_ = system_look_json(look);
    } catch (const std::bad_alloc&) {
        system_ = "null";
    }
}

void RunRecord::write_mode(const ScreenMode& mode, int32_t pass, int32_t passes, const TestResults& results,
                           const std::string& log_line) {
    ++modes_done_;
    if (!file_.is_open()) return;
    try {
        std::vector<std::string> tests;
        for (int i = 0; i < test_count; ++i) {
            const TestResult& r = results[static_cast<size_t>(i)];
            tests.push_back(Object()
                                .text("name", timed_tests[i].name)
                                .real("seconds", r.seconds)
                                .real("mpixels_per_second", r.mpixels_per_second)
                                .integer("batches", r.batches_done)
                                .real("pixels_per_batch", r.pixels_per_batch)
                                .raw("slices", slices_json(r.evidence.slices, r.pixels_per_batch))
                                .raw("interference", interference_json(r.evidence.interference))
                                .done());
        }
        write(Object()
                  .text("type", "mode")
                  .text("run", run_id_)
                  .integer("mode", mode.info.mode)
                  .integer("width", mode.width)
                  .integer("height", mode.height)
                  .integer("colours", mode.colour_count)
                  .integer("bits_per_pixel", mode.info.bits_per_pixel)
                  .integer("pass", pass)
                  .integer("passes", passes)
                  .raw("tests", list(tests))
                  .text("log_line", log_line)
                  .done());
    } catch (const std::bad_alloc&) {
        file_.abandon();
    }
}

void RunRecord::write_end(int exit_code, const char* reason) {
    if (!file_.is_open()) return;
    try {
        const std::string why = without_line_end(reason);
        const bool stopped = exit_code == 130 || exit_code == exit_display_lost || exit_code > 128;
        const char* status = exit_code == 0 && why.empty() ? "complete" : stopped ? "stopped" : "failed";
        write(Object()
                  .text("type", "end")
                  .text("run", run_id_)
                  .text("status", status)
                  .raw("reason", why.empty() ? "null" : json_string(why))
                  .integer("exit_code", exit_code)
                  .integer("modes_done", modes_done_)
                  .done());
    } catch (const std::bad_alloc&) {
        file_.abandon();
    }
}

void RunRecord::close() { file_.close(); }
