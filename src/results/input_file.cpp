// Inputs opened non-blocking, checked to be regular files, and remembered by identity.
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace results {

namespace {

std::vector<std::pair<dev_t, ino_t>> inputs_opened;
char being_read[4096];  // a fixed buffer: naming it when memory has run out must not need memory
bool reading = false;

// What a file that is not regular is, in the words of its message; null for a regular file.
const char* not_regular(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "is a directory, not a results log";
    if (S_ISFIFO(mode)) return "a named pipe, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    if (S_ISCHR(mode)) return "a character device, not a regular file";
    if (S_ISBLK(mode)) return "a block device, not a regular file";
    return "not a regular file";
}

}  // namespace

std::optional<InputFile> open_input(const std::string& path, std::string& problem) {
    // A socket cannot be opened at all: say what it is rather than "No such device or address".
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
        problem = not_regular(info.st_mode);
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problem = std::string("cannot read: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (::fstat(fd, &info) != 0) {
        problem = std::string("cannot read: ") + std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    if (const char* kind = not_regular(info.st_mode)) {
        problem = kind;
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    inputs_opened.emplace_back(info.st_dev, info.st_ino);
    return InputFile{fd, static_cast<std::size_t>(info.st_size)};
}

bool is_input(dev_t device, ino_t inode) {
    for (const auto& [d, i] : inputs_opened) {
        if (d == device && i == inode) return true;
    }
    return false;
}

void forget_inputs() {
    inputs_opened.clear();
    being_read[0] = '\0';
}

const char* input_being_read() { return reading ? being_read : nullptr; }

const char* last_input() { return being_read[0] != '\0' ? being_read : nullptr; }

ReadingInput::ReadingInput(const std::string& path) : exceptions_(std::uncaught_exceptions()) {
    const std::size_t n = std::min(path.size(), sizeof being_read - 1);
    std::memcpy(being_read, path.data(), n);
    being_read[n] = '\0';
    reading = true;
}

// Left named when an exception (out of memory) goes through, for the message that catches it.
ReadingInput::~ReadingInput() {
    if (std::uncaught_exceptions() == exceptions_) reading = false;
}

}  // namespace results
