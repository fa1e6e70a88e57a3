// Lines of a part of a file, read in large pieces: the long logs and records are never held whole.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if __has_include(<xxhash.h>)
#define XXH_INLINE_ALL
#include <xxhash.h>
#define PIXTIMER_HAVE_XXHASH 1
#endif

namespace results {

inline constexpr std::size_t scan_piece = std::size_t{4} << 20;

// A 64-bit hash of a line's text: what the scans keep of each mode line and mode object to tell which runs are read
// together, a million times for a long log. Two texts that share one only join more runs. xxHash's XXH3 when its
// header is installed (libxxhash-dev; inlined, no library to link), the standard library's hash otherwise.
inline std::uint64_t text_hash(std::string_view text) {
#ifdef PIXTIMER_HAVE_XXHASH
    return XXH3_64bits(text.data(), text.size());
#else
    return std::hash<std::string_view>{}(text);
#endif
}

// Reads size bytes at offset of fd into data, again after an interruption: the bytes read, fewer when the file ends
// first or a read fails (error then holds errno; else 0).
inline std::size_t read_at(int fd, std::uint64_t offset, char* data, std::size_t size, int& error) {
    error = 0;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;  // the file shrank: what is there is all there is
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Calls each(text, offset, torn) for every line of the bytes [begin, end) of fd, in order: text without its '\n',
// followed in memory by at least padding readable bytes; torn for a last line without a line end. A line longer than
// a piece grows the buffer. False with the system's error text in problem when a read fails.
template <typename Each>
bool for_each_line(int fd, std::uint64_t begin, std::uint64_t end, std::size_t padding, Each&& each,
                   std::string& problem) {
    std::vector<char> buffer(scan_piece + padding);
    std::size_t filled = 0;          // bytes in the buffer not yet handed out
    std::uint64_t position = begin;  // of the next byte to read
    while (position < end || filled > 0) {
        const std::size_t room = buffer.size() - padding - filled;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room, end - position));
        int error = 0;
        const std::size_t got = read_at(fd, position, buffer.data() + filled, want, error);
        if (error != 0) {
            problem = std::string("cannot read: ") + std::strerror(error);
            return false;
        }
        const bool at_end = got < want || position + got == end;
        const std::uint64_t base = position - filled;  // the file offset of buffer[0]
        position += got;
        filled += got;
        std::size_t at = 0;
        for (;;) {
            const void* found = std::memchr(buffer.data() + at, '\n', filled - at);
            if (found == nullptr) break;
            const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
            each(std::string_view(buffer.data() + at, stop - at), base + at, false);
            at = stop + 1;
        }
        if (at_end) {
            if (at < filled) each(std::string_view(buffer.data() + at, filled - at), base + at, true);
            return true;
        }
        std::memmove(buffer.data(), buffer.data() + at, filled - at);
        filled -= at;
        if (filled == buffer.size() - padding) buffer.resize(buffer.size() * 2);
    }
    return true;
}

}  // namespace results
