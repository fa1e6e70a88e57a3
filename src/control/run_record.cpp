// The run record's objects, each written whole as one line.
#include "run_record.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "build_info.h"
#include "display.h"
#include "edition.h"
#include "machine.h"
#include "runtime.h"

namespace {

std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string number(int64_t v) { return std::to_string(v); }

template <class T>
std::string optional_number(const std::optional<T>& v) {
    return v ? number(static_cast<int64_t>(*v)) : "null";
}

std::string optional_string(const std::optional<std::string>& v) {
    return v ? RunRecord::json_string(*v) : "null";
}

std::string field(const char* name, const std::string& json) { return std::string("\"") + name + "\":" + json; }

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
    std::string out = "\"";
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
    return out + "\"";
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

void RunRecord::write(const std::string& object) {
    if (!file_.is_open()) return;
    if (file_.write_whole(object + "\n")) return;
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
        run_id_ = json_string(start_iso + "/" + std::to_string(getpid()));

        std::string args = "[";
        for (int i = 1; i < argc; ++i) args += (i > 1 ? "," : "") + json_string(argv[i]);
        args += "]";
        std::string widths = "[";
        for (const auto& [on, width] : {std::pair{settings.res640, 640}, {settings.res800, 800}, {settings.res1024, 1024}})
            if (on == 1) widths += (widths.size() > 1 ? "," : "") + std::to_string(width);
        widths += "]";
        std::string colours = "[";
        if (settings.colours16 == 16) colours += "16";
        if (settings.colours256 == 256) colours += colours.size() > 1 ? ",256" : "256";
        colours += "]";

        const MachineInfo m = read_machine_info();
        const std::string machine =
            "{" + field("cpu", json_string(m.cpu)) + "," + field("logical_cores", number(int64_t{m.logical_cores})) +
            "," +
            field("cache_bytes", "{" + field("L1d", optional_number(m.cache_l1d)) + "," +
                                     field("L1i", optional_number(m.cache_l1i)) + "," +
                                     field("L2", optional_number(m.cache_l2)) + "," +
                                     field("L3", optional_number(m.cache_l3)) + "}") +
            "," + field("memory_bytes", optional_number(m.memory_bytes)) + "," + field("kernel", json_string(m.kernel)) +
            "," + field("governor", optional_string(m.governor)) + "," +
            field("virtual_machine", !m.virtual_machine      ? "null"
                                     : m.virtual_machine->empty() ? "false"
                                                                  : json_string(*m.virtual_machine)) +
            "}";
        const std::string build = "{" + field("compiler", json_string(build_compiler)) + "," +
                                  field("build_type", json_string(build_type)) + "," +
                                  field("flags", json_string(build_flags)) + "," +
                                  field("vectors", json_string(vector_build_name())) + "}";
        const Display& display = current_display();
        const std::string shown = "{" + field("backend", json_string(display.name())) + "," +
                                  field("sdl_driver", display.driver() != nullptr ? json_string(display.driver()) : "null") +
                                  "}";
        const std::string settings_json =
            "{" + field("run_seconds", number(int64_t{settings.run_seconds})) + "," +
            field("passes", number(int64_t{settings.passes})) + "," + field("resolutions", widths) + "," +
            field("colours", colours) + "," + field("ending_delay", number(int64_t{settings.ending_delay})) + "," +
            field("log_name", json_string(settings.log_name)) + "}";

        write("{" + field("type", "\"run\"") + "," + field("run", run_id_) + "," + field("format", "1") + "," +
              field("program", "\"pixtimer\"") + "," + field("version", json_string(version_number)) +
              "," + field("edition", json_string(attribution_text)) + "," + field("start", json_string(start_iso)) +
              "," + field("date_stamp", json_string(without_line_end(date_stamp))) + "," + field("argv", args) + "," +
              field("settings", settings_json) + "," + field("log", json_string(settings.log_name)) + "," +
              field("machine", machine) + "," + field("build", build) + "," + field("display", shown) + "}");
    } catch (const std::bad_alloc&) {
        file_.abandon();  // the record is an addition: it never costs the run
    }
}

void RunRecord::write_mode(const ScreenMode& mode, int32_t pass, int32_t passes, const TestResults& results,
                           const std::string& log_line) {
    ++modes_done_;
    if (!file_.is_open()) return;
    try {
        std::string tests = "[";
        for (int i = 0; i < test_count; ++i) {
            const TestResult& r = results[static_cast<size_t>(i)];
            tests += (i > 0 ? ",{" : "{") + field("name", json_string(timed_tests[i].name)) + "," +
                     field("seconds", number(r.seconds)) + "," +
                     field("mpixels_per_second", number(r.mpixels_per_second)) + "," +
                     field("batches", number(r.batches_done)) + "," +
                     field("pixels_per_batch", number(r.pixels_per_batch)) + "}";
        }
        tests += "]";
        write("{" + field("type", "\"mode\"") + "," + field("run", run_id_) + "," +
              field("mode", number(int64_t{mode.info.mode})) + "," + field("width", number(int64_t{mode.width})) + "," +
              field("height", number(int64_t{mode.height})) + "," + field("colours", number(int64_t{mode.colour_count})) +
              "," + field("bits_per_pixel", number(int64_t{mode.info.bits_per_pixel})) + "," +
              field("pass", number(int64_t{pass})) + "," + field("passes", number(int64_t{passes})) + "," +
              field("tests", tests) + "," + field("log_line", json_string(log_line)) + "}");
    } catch (const std::bad_alloc&) {
        file_.abandon();
    }
}

void RunRecord::write_end(int exit_code, const char* reason) {
    if (!file_.is_open()) return;
    try {
        const std::string why = without_line_end(reason);
        const char* status = exit_code == 0 && why.empty()                                 ? "complete"
                             : exit_code == 130 || exit_code == exit_display_lost || exit_code > 128 ? "stopped"
                                                                                            : "failed";
        write("{" + field("type", "\"end\"") + "," + field("run", run_id_) + "," +
              field("status", json_string(status)) + "," + field("reason", why.empty() ? "null" : json_string(why)) +
              "," + field("exit_code", number(int64_t{exit_code})) + "," +
              field("modes_done", number(int64_t{modes_done_})) + "}");
    } catch (const std::bad_alloc&) {
        file_.abandon();
    }
}

void RunRecord::close() { file_.close(); }
