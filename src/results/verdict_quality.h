// How good the verdicts are, measured on synthetic passes whose answer is known: the share of false "faster" or
// "slower" on equal runs, and the change a verdict finds at a number of passes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace results {

// The noise of a pass's rate around 100: normal with this spread (a share), or with dips besides: that share of
// the passes loses 30-55 % of its rate, as on a shared virtual machine.
struct Noise {
    double spread = 0.05;
    double dip_share = 0;
};

struct Quality {
    double false_verdicts = 0;  // share of equal runs judged faster or slower
    double found = 0;           // share of runs changed by `change` judged so (slower)
    double detectable = 0;      // median of the smallest change each comparison could have seen
};

// trials comparisons of passes against passes, the later run's rates times (1 - change); seeded, so the same
// arguments give the same figures.
Quality measure_verdicts(const Noise& noise, std::size_t passes, double change, int trials, std::uint64_t seed = 1);

// The same for one-pass runs judged by history: `runs` earlier one-pass runs, the base and the judged run all drawn
// from the noise.
Quality measure_history_verdicts(const Noise& noise, std::size_t runs, double change, int trials,
                                 std::uint64_t seed = 1);

// The smallest change of a grid (1 % steps to 90 %) that at least `share` of the comparisons find, or 0 when none.
double change_found(const Noise& noise, std::size_t passes, double share, int trials, std::uint64_t seed = 1);

}  // namespace results
