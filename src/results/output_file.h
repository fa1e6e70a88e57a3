// Writing an output file whole or not at all: a temporary file beside it, renamed into place.
#pragma once

#include <string>
#include <string_view>

namespace results {

// False with what went wrong in problem; then neither the file nor a temporary one is left behind.
// A symbolic link is followed to its target, which is replaced (or made). Only a regular file, or a name that does
// not exist, is replaced; a character device, terminal or pipe (/dev/null, /dev/stdout) is written to directly; a
// directory, block device or socket is refused. An output that is one of the inputs read (the same file through
// any name) is refused before anything is written.
bool write_file_whole(const std::string& path, std::string_view bytes, std::string& problem);

// The name of the temporary file beside name: within the file system's limit on a name's length (name_max).
std::string temporary_name(const std::string& name, long name_max);

}  // namespace results
