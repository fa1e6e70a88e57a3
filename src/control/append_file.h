// A file that runs append to: opened for appending (created when missing), and
// written in whole blocks, one write each, so that a full disk or another run
// appending at the same time never tears one.
#pragma once

#include <string>

// What the file of this name is when it is there and not a regular file ("a
// character device"); null for a regular file or a name not there.
const char* not_a_regular_file(const std::string& name);

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { abandon(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Regular files and character devices (such as /dev/null) are taken; a
    // named pipe or a socket is refused (a pipe with no reader would take
    // the results and lose them). False, with the reason, when it cannot
    // be opened.
    bool open(const std::string& name, std::string* reason);

    bool is_open() const { return fd_ >= 0; }
    const std::string& name() const { return name_; }

    // One write of all the bytes. On a failed or short write the file is cut
    // back to its size before it, and false is returned with errno set.
    bool write_whole(const std::string& bytes);

    // Closes the file; false, with errno set, when the close fails.
    bool close();

    // Closes without checking, on the way out of a run that is ending anyway.
    void abandon();

private:
    int fd_ = -1;
    std::string name_;
};
