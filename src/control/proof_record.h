// The pixel proof in the run record: the run's seed and digest, and each
// test's checks.
#pragma once

#include <cstdint>

#include "control/record_objects.h"
#include "timed/proof/test_proof.h"

// The run's "proof": its seed and the digest the checks use.
RecordObject proof_run_object(uint32_t seed);

// A test's "proof" (only for a test whose checks ran): verified, the region
// compared, the check after the loop, the probes and their time.
RecordObject proof_object(const TestProof& proof);
