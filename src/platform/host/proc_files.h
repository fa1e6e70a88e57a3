// Small text files of /proc and /sys, read under a root folder so that tests
// can hand a fixture folder in place of the real system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// root joined with a path relative to it: ("/", "proc/stat") is "/proc/stat".
std::string under_root(const std::string& root, std::string_view path);

// The whole file (at most 1 MiB), or nothing when it is missing, unreadable
// or larger.
std::optional<std::string> read_small_file(const std::string& root, std::string_view path);

// The file's first line without trailing blanks, or nothing.
std::optional<std::string> read_first_line(const std::string& root, std::string_view path);

// A whole decimal integer (leading blanks allowed, nothing after but blanks),
// or nothing.
std::optional<int64_t> parse_integer(std::string_view text);

// A whole decimal number, or nothing.
std::optional<double> parse_number(std::string_view text);
