// The whole-or-nothing output file: mkstemp in the target's directory, write, sync, rename; devices written directly.
#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "input_file.h"

namespace results {

namespace {

constexpr int link_hops = 40;  // as the kernel's own limit on links followed

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string failure(int error) { return std::string("cannot write: ") + std::strerror(error != 0 ? error : EIO); }

bool write_all(int fd, std::string_view bytes, int& error) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The name a chain of symbolic links ends in, followed by hand when its last target does not exist yet (a name
// the kernel would follow otherwise). False with errno set when the chain is too long or cannot be read.
bool follow_links(std::string& path) {
    for (int hop = 0; hop < link_hops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) return false;
        const std::string to(target, static_cast<std::size_t>(n));
        path = to.starts_with('/') ? to : directory_of(path) + to;
    }
    errno = ELOOP;
    return false;
}

// Written straight to what is there: a device or a pipe has nothing to rename over.
bool write_directly(const std::string& path, std::string_view bytes, std::string& problem) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem = failure(errno);
        return false;
    }
    int error = 0;
    bool ok = write_all(fd, bytes, error);
    if (::close(fd) != 0 && ok && errno != EINTR) {
        ok = false;
        error = errno;
    }
    if (!ok) problem = failure(error);
    return ok;
}

bool replace_whole(const std::string& path, std::string_view bytes, std::string& problem) {
    const std::string directory = directory_of(path);
    const std::string name = path.substr(directory.size());
    const long name_max = ::pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    std::string temporary = directory + temporary_name(name, name_max > 0 ? name_max : NAME_MAX);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        problem = failure(errno);
        return false;
    }
    // mkstemp makes the file private; an output file gets the usual mode the umask leaves.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int error = 0;
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 || (error = errno, false);
    ok = ok && write_all(fd, bytes, error);
    ok = ok && (::fsync(fd) == 0 || (error = errno, false));
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        problem = failure(error);
    }
    return ok;
}

}  // namespace

std::string temporary_name(const std::string& name, long name_max) {
    constexpr std::size_t added = 8;  // "." before, ".XXXXXX" after
    std::string kept = name;
    if (name_max > 0 && kept.size() + added > static_cast<std::size_t>(name_max)) {
        kept.resize(static_cast<std::size_t>(name_max) > added ? static_cast<std::size_t>(name_max) - added : 0);
        // Not cut inside a UTF-8 character: the name stays readable in a listing.
        while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xc0) == 0x80) kept.pop_back();
        if (!kept.empty() && static_cast<unsigned char>(kept.back()) >= 0xc0) kept.pop_back();
    }
    return '.' + kept + ".XXXXXX";
}

bool write_file_whole(const std::string& path, std::string_view bytes, std::string& problem) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (is_input(info.st_dev, info.st_ino)) {
            problem = "is one of the inputs; not written over";
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            problem = failure(EISDIR);
            return false;
        }
        if (S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode)) {
            problem = S_ISBLK(info.st_mode) ? "a block device; not written" : "a socket; not written";
            return false;
        }
        if (!S_ISREG(info.st_mode)) return write_directly(path, bytes, problem);
    } else if (errno != ENOENT) {
        problem = failure(errno);
        return false;
    }
    // A regular file, or a name not there yet: replaced (or made) where the links lead.
    std::string target = path;
    if (!follow_links(target)) {
        problem = failure(errno);
        return false;
    }
    return replace_whole(target, bytes, problem);
}

}  // namespace results
