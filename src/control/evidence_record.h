// The run record's evidence: a test's slices and interference, and the look at
// the system before the run (null for what was not known).
#pragma once

#include "control/record_objects.h"
#include "platform/host/system_look.h"
#include "timed/timed_tests.h"

// The test's "slices" ([{"stretch":0,"ns":61234567,"batches":12,"pixels":3686400},
// ...]; pixels are the batches times the pixels a batch counts for) and its
// "interference" ({"wall_seconds":..,"cpu_seconds":..,"cpu_share":..,"lost":..,
// "interfered":..,"involuntary_switches":..,"migrations":..,"steal_share":..,
// "pressure_share":..,"load_start":..,"load_end":..}, null when not read).
void add_evidence(RecordObject& test, const TestResult& result);

// {"other_run":..,"lock":..,"governor":..,"boost":..,"virtual_machine":..,"cpu":..,
//  "smt_siblings":[..],"sibling_busy":..,"load_average":..,"cores":..,"warnings":[..]}
RecordObject system_look_object(const SystemLook& look);
