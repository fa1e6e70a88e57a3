// The run record's evidence: a test's slices and interference, and the look at
// the system before the run, as JSON text (null for what was not known).
// Plain strings, so that running out of memory while building them throws
// std::bad_alloc as anything else does (a JSON library's destructor that
// allocates would end the program instead).
#pragma once

#include <optional>
#include <string>

#include "platform/host/interference.h"
#include "platform/host/system_look.h"
#include "timed/evidence.h"

// [{"stretch":0,"ns":61234567,"batches":12,"pixels":3686400}, ...]; pixels are
// the batches times the test's counted pixels per batch.
std::string slices_json(const TestSlices& slices, double pixels_per_batch);

// {"wall_seconds":..,"cpu_seconds":..,"cpu_share":..,"lost":..,"interfered":..,
//  "involuntary_switches":..,"migrations":..,"steal_share":..,"pressure_share":..,
//  "load_start":..,"load_end":..}, or null when it was not read.
std::string interference_json(const std::optional<Interference>& interference);

// {"other_run":..,"lock":..,"governor":..,"boost":..,"virtual_machine":..,"cpu":..,
//  "smt_siblings":[..],"sibling_busy":..,"load_average":..,"cores":..,"warnings":[..]}
std::string system_look_json(const SystemLook& look);
