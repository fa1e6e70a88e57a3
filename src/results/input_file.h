// Opening the files the results program reads: regular files only, read no further than their size when opened,
// and remembered by device and inode so that no output is written over one of them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace results {

// An input opened for reading: its descriptor (the caller closes it) and the bytes it held when opened, which are
// all that is read of it (a log that a run is still appending to is read as it was).
struct InputFile {
    int fd = -1;
    std::size_t size = 0;
};

// Opens path for reading without waiting (a named pipe never blocks the program), or nothing with what went wrong
// in problem: "cannot read: ..." from the system, or what the file is when it is not a regular file ("a named pipe,
// not a regular file"). A file opened is remembered as an input of this run of the program.
std::optional<InputFile> open_input(const std::string& path, std::string& problem);

// The inputs opened since the last forget_inputs(), by device and inode.
bool is_input(dev_t device, ino_t inode);
void forget_inputs();

// The input being read, for the message when memory runs out; null between inputs. The last one read, or null.
const char* input_being_read();
const char* last_input();

// Names path as the input being read for as long as it lives.
class ReadingInput {
public:
    explicit ReadingInput(const std::string& path);
    ~ReadingInput();
    ReadingInput(const ReadingInput&) = delete;
    ReadingInput& operator=(const ReadingInput&) = delete;

private:
    int exceptions_;
};

}  // namespace results
