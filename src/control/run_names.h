// The names a run record gives a run: the machine's host name and the user's label for the run.
#pragma once

#include <optional>
#include <string>

// The host name (uname's node name), or nothing when the system does not tell.
std::optional<std::string> run_host_name();

// The label the user gave the run in PIXTIMER_LABEL (the command line is fixed, so the environment carries it), as
// given: the record escapes what JSON must and readers cut it for show. Nothing when unset or empty.
std::optional<std::string> run_label();
