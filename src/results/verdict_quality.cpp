// Synthetic passes through the verdicts of the passes, counted.
#include "verdict_quality.h"

#include <algorithm>
#include <random>
#include <vector>

#include "statistics.h"

namespace results {

namespace {

double rate(const Noise& noise, std::mt19937_64& random) {
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(0, 1);
    double v = 100 * (1 + noise.spread * normal(random));
    if (noise.dip_share > 0 && uniform(random) < noise.dip_share) v *= 1 - (0.30 + 0.25 * uniform(random));
    return std::max(v, 1e-6);
}

// The counts over the trials: false verdicts on equal runs, the changes found, what each could have seen.
struct Tally {
    int wrong = 0;
    int found = 0;
    std::vector<double> detectable;

    void add(const Judgement& same, const Judgement& changed) {
        if (same.verdict == Verdict::faster || same.verdict == Verdict::slower) ++wrong;
        if (same.detectable) detectable.push_back(*same.detectable);
        // The change is simulated as a loss, so only slower counts as found; a faster verdict here
        // is not counted anywhere.
        if (changed.verdict == Verdict::slower) ++found;
    }

    // trials must be above 0 because it divides. If no comparison gave a detectable change, the
    // median of nothing reports 0.
    Quality quality(int trials) const {
        Quality q;
        q.false_verdicts = static_cast<double>(wrong) / trials;
        q.found = static_cast<double>(found) / trials;
        q.detectable = median(detectable);
        return q;
    }
};

}  // namespace

// One generator feeds all trials, so the order of the three fills is part of what a seed
// reproduces. The history is empty, so with fewer than min_passes passes nothing is judged and
// both shares are 0.
Quality measure_verdicts(const Noise& noise, std::size_t passes, double change, int trials, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<double> base(passes), equal(passes), changed(passes);
    Tally tally;
    for (int t = 0; t < trials; ++t) {
        for (double& v : base) v = rate(noise, random);
        for (double& v : equal) v = rate(noise, random);
        for (double& v : changed) v = rate(noise, random) * (1 - change);
        tally.add(judge(base, equal, {}), judge(base, changed, {}));
    }
    return tally.quality(trials);
}

// One value against one can never be judged by the passes, so judge has to use the history; with
// fewer than min_history_runs runs, both shares stay 0.
Quality measure_history_verdicts(const Noise& noise, std::size_t runs, double change, int trials, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<double> history(runs);
    Tally tally;
    for (int t = 0; t < trials; ++t) {
        for (double& v : history) v = rate(noise, random);
        const std::vector<double> base = {rate(noise, random)};
        const std::vector<double> equal = {rate(noise, random)};
        const std::vector<double> changed = {rate(noise, random) * (1 - change)};
        tally.add(judge(base, equal, history), judge(base, changed, history));
    }
    return tally.quality(trials);
}

// Each step restarts from the same seed and so meets the same noise, leaving the change as the
// only difference. The search stops at the first step that reaches share.
double change_found(const Noise& noise, std::size_t passes, double share, int trials, std::uint64_t seed) {
    for (int percent = 1; percent <= 90; ++percent) {
        if (measure_verdicts(noise, passes, percent / 100.0, trials, seed).found >= share) return percent / 100.0;
    }
    return 0;
}

}  // namespace results
