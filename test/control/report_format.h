// Recognises the console report's result lines and the log's result lines by
// reading their numbers back and printing them again with the program's own
// formats: a line matches only when it is byte for byte what they give.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace report_format {

// Splits at "\n", keeping everything else (a "\r" stays at the end).
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

// Standard error without the warnings of the look at the system before a run
// ("pixtimer: warning: ..." lines), which depend on the machine the tests run
// on; everything else, an unfinished last line included, as it was.
inline std::string without_system_warnings(const std::string& text) {
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos || text.compare(at, 19, "pixtimer: warning: ") != 0)
            kept.append(text, at, next - at);
        at = next;
    }
    return kept;
}

// "%5d %4d %3d" and six "%8.3f", with the log's CR at the end.
inline bool is_log_line(const std::string& line) {
    int w = 0, h = 0, c = 0, used = 0;
    double r[6] = {};
    if (std::sscanf(line.c_str(), "%d %d %d %lf %lf %lf %lf %lf %lf%n", &w, &h, &c, &r[0], &r[1], &r[2], &r[3], &r[4],
                    &r[5], &used) != 9)
        return false;
    char again[256];
    std::snprintf(again, sizeof again, "%5d %4d %3d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\r", w, h, c, r[0], r[1], r[2],
                  r[3], r[4], r[5]);
    return line == again;
}

// A report line of the test named `name` (padded to 15), and its seconds.
inline bool is_report_line(const std::string& line, const std::string& name, double* seconds = nullptr) {
    std::string padded = name;
    padded.resize(15, ' ');
    if (line.size() < 15 || line.compare(0, 15, padded) != 0) return false;
    double s = 0, rate = 0;
    if (std::sscanf(line.c_str() + 15, "%lf seconds %lfM", &s, &rate) != 2) return false;
    char again[256];
    std::snprintf(again, sizeof again, "%s%8.3f seconds %8.3fM pixels/second ", padded.c_str(), s, rate);
    if (seconds != nullptr) *seconds = s;
    return line == again;
}

// The six result lines of one mode's report, from lines[first].
inline bool is_report(const std::vector<std::string>& lines, size_t first) {
    static const char* const names[] = {"Putimage",  "Ellipse",   "Rectangle Fill",
                                        "Set Pixel", "Draw Line", "Get/Put Image"};
    if (first + 6 > lines.size()) return false;
    for (size_t i = 0; i < 6; ++i)
        if (!is_report_line(lines[first + i], names[i])) return false;
    return true;
}

}  // namespace report_format
