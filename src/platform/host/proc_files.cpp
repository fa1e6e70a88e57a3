// Reading small system files whole, and their numbers strictly.
#include "platform/host/proc_files.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Leading slashes of path are dropped so that an absolute path still lands under root:
// ("/fixture", "/proc/stat") gives "/fixture/proc/stat". An empty root counts as "/".
std::string under_root(const std::string& root, std::string_view path) {
    std::string full = root.empty() ? std::string("/") : root;
    if (full.back() != '/') full += '/';
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    full += path;
    return full;
}

std::optional<std::string> read_small_file(const std::string& root, std::string_view path) {
    constexpr size_t limit = 1 << 20;
    std::FILE* file = std::fopen(under_root(root, path).c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string text;
    char chunk[4096];
    size_t n = 0;
    bool whole = true;
    // Reads until nothing more comes instead of asking for the size first, since files of /proc
    // commonly report a size of 0. A text of exactly the limit is kept; one byte more drops it
    // all, so callers never get a cut file.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, n);
        if (text.size() > limit) {
            whole = false;
            break;
        }
    }
    // fread gives 0 both at the end and on an error; only ferror tells them apart, and it must be
    // asked before the file is closed.
    if (std::ferror(file) != 0) whole = false;
    std::fclose(file);
    if (!whole) return std::nullopt;
    return text;
}

std::optional<std::string> read_first_line(const std::string& root, std::string_view path) {
    std::optional<std::string> text = read_small_file(root, path);
    if (!text) return std::nullopt;
    // Without a newline the whole text is the line. An empty file therefore gives an empty string,
    // not nothing.
    const size_t end = text->find('\n');
    if (end != std::string::npos) text->resize(end);
    while (!text->empty() && (text->back() == ' ' || text->back() == '\t' || text->back() == '\r')) text->pop_back();
    return text;
}

namespace {

// The whole text as one number read by convert (strtoll or strtod): leading
// blanks allowed, nothing after it but blanks.
template <class T, class Convert>
std::optional<T> parse_whole(std::string_view text, Convert convert) {
    // A string_view need not end in a zero byte, which the C converters rely on, hence the copy.
    const std::string copy(text);
    const char* begin = copy.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return std::nullopt;
    char* end = nullptr;
    // The converters set errno on a range error but do not clear it on success, so an old value
    // would look like a failure. With this, "99999999999999999999" gives nothing instead of the
    // largest int64_t.
    errno = 0;
    const T value = convert(begin, &end);
    if (end == begin || errno != 0) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end != '\0') return std::nullopt;
    return value;
}

}  // namespace

std::optional<int64_t> parse_integer(std::string_view text) {
    return parse_whole<int64_t>(text, [](const char* p, char** end) { return std::strtoll(p, end, 10); });
}

std::optional<double> parse_number(std::string_view text) {
    const std::optional<double> value =
        parse_whole<double>(text, [](const char* p, char** end) { return std::strtod(p, end); });
    // strtod also accepts "inf" and "nan" without an error; neither is a usable reading.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}
