// Whole-block appends, cut back on failure.
#include "control/append_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Why a write came back short: the disk is full or the file has reached the
// size limit (a second write to find out could land after another run's).
int short_write_error(int fd, off_t end) {
    struct statvfs fs {};
    if (fstatvfs(fd, &fs) == 0 && fs.f_bavail == 0) return ENOSPC;
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(end) >= limit.rlim_cur)
        return EFBIG;
    return EIO;
}

const char* refused_kind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe, not a file";
    if (S_ISSOCK(mode)) return "a socket, not a file";
    return nullptr;
}

}  // namespace

const char* not_a_regular_file(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
    if (S_ISCHR(st.st_mode)) return "a character device, not a regular file";
    if (S_ISBLK(st.st_mode)) return "a block device, not a regular file";
    if (S_ISFIFO(st.st_mode)) return "a named pipe, not a regular file";
    if (S_ISSOCK(st.st_mode)) return "a socket, not a regular file";
    if (S_ISDIR(st.st_mode)) return "a directory, not a regular file";
    return "not a regular file";
}

bool AppendFile::open(const std::string& name, std::string* reason) {
    abandon();
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        if (const char* kind = refused_kind(st.st_mode)) {
            *reason = kind;
            return false;
        }
    }
    // Not blocking: a named pipe that appeared since the check must not hold
    // the program up waiting for a reader.
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    if (fstat(fd, &st) != 0 || refused_kind(st.st_mode) != nullptr) {
        *reason = refused_kind(st.st_mode) != nullptr ? refused_kind(st.st_mode) : std::strerror(errno);
        ::close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    name_ = name;
    return true;
}

bool AppendFile::write_whole(const std::string& bytes) {
    if (fd_ < 0) return true;
    ssize_t n;
    do {
        n = ::write(fd_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(bytes.size())) return true;
    int error = errno;
    if (n > 0) {
        // With O_APPEND the bytes went to the end; take them off again when
        // nothing was appended after them.
        const off_t end = lseek(fd_, 0, SEEK_CUR);
        error = short_write_error(fd_, end);
        struct stat st {};
        if (end >= n && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == end) ftruncate(fd_, end - n);
    }
    errno = error;
    return false;
}

bool AppendFile::close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

void AppendFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
