// The pixel proof in a timed loop: after the last burst, and after a few
// bursts chosen from the run's seed, the screen where the test draws is
// compared, by digest, with what the reference model says the batch just
// drawn must leave there. Before a probed burst of a test whose bursts all
// leave the same picture, the area is filled with a sentinel colour, so that
// the check proves that this burst drew every pixel. Nothing runs inside a
// burst; between bursts the cost is one comparison, and a probe's few
// microseconds when one is due.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "timed/proof/proof_result.h"
#include "timed/proof/reference_model.h"
#include "timed/timed_tests.h"

class BurstCheck {
public:
    // Before the loop starts: what the screen shows where the test draws, and
    // the probes of this test. Writes into cycle.results[test].proof.
    BurstCheck(TimedCycle& cycle, TestIndex test);

    // Before burst `burst` (from 0) starts.
    void before_burst(int64_t burst) {
        if (burst == next_probe_) arm();
    }

    // After burst `burst`, its clock reading and its count.
    void after_burst(int64_t burst, int64_t batches_done) {
        if (armed_) probe(burst, batches_done);
    }

    // After the loop's last clock reading, before anything untimed draws.
    void after_loop(int64_t bursts, int64_t batches_done);

private:
    // A picture the model gave and its digest.
    struct Expectation {
        reference::Picture picture;
        std::optional<uint32_t> digest;
    };
    // A pixel that no batch draws, and what it shows without a sentinel.
    struct Undrawn {
        int32_t x, y;
        uint8_t colour;
    };

    void arm();
    void probe(int64_t burst, int64_t batches_done);
    void choose_sentinel();
    ProofCheck check(int64_t burst, int64_t batches_done, const Expectation& expected);
    reference::Picture expected_after(int64_t batches_done, const reference::Picture& before) const;
    const Expectation& usual(int64_t batches_done);
    void say(const ProofCheck& c, bool probe);

    const TimedCycle& cycle_;
    TestIndex test_;
    TestProof& proof_;
    reference::Scene scene_;
    reference::Picture before_loop_;  // the region before the first batch
    std::vector<int64_t> probes_;
    size_t probes_done_ = 0;
    int64_t next_probe_ = -1;  // -1: none due
    bool armed_ = false;
    Expectation usual_;  // after usual_batches_ batches
    int64_t usual_batches_ = -1;
    // The sentinel, the picture a burst leaves over it, and the pixels it stays in.
    int32_t sentinel_ = -1;
    int64_t sentinel_shared_ = 0;
    Expectation with_sentinel_;
    std::vector<Undrawn> undrawn_;
    bool said_ = false;
};
