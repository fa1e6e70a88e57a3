// The pixel proof in the run record: the run's seed and digest, and each
// test's checks.
#pragma once

#include <cstdint>

#include "control/record_objects.h"
#include "timed/proof/proof_result.h"
#include "timed/timed_tests.h"

// The tests of a run's modes as the pixel proof found them.
struct ProofCount {
    int64_t checked = 0;     // tests whose checks ran
    int64_t unverified = 0;  // of those, the ones a check found wrong pixels in

    void add(const TestResults& results);
};

// The end object's "proof": the counts.
RecordObject proof_end_object(const ProofCount& count);

// The run's "proof": its seed and the digest the checks use.
RecordObject proof_run_object(uint32_t seed);

// A test's "proof" (only for a test whose checks ran): verified, the region
// compared, the check after the loop, the probes and their time.
RecordObject proof_object(const TestProof& proof);
