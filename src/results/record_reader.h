// Reads a run record (JSON Lines beside a log): run, mode and end objects grouped by run.
#pragma once

#include <string_view>

#include "results.h"

namespace results {

// Never fails: a line that is not a usable object becomes a note.
RecordFile read_record(std::string_view bytes);

}  // namespace results
