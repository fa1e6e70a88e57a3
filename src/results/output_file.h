// Writing an output file whole or not at all: a temporary file beside it, renamed into place.
#pragma once

#include <string>
#include <string_view>

namespace results {

// False with what went wrong in problem; then neither the file nor a temporary one is left behind.
bool write_file_whole(const std::string& path, std::string_view bytes, std::string& problem);

}  // namespace results
