// Probe bursts from a seed: splitmix64 over the seed and what names the test.
#include "timed/proof/probe_plan.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <random>

namespace {

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

std::vector<int64_t> probe_bursts(uint32_t seed, int32_t mode, int32_t pass, TestIndex test) {
    // Each value is mixed in before the next is added, so the order counts: mode 1 with pass 2 is
    // not treated as mode 2 with pass 1.
    uint64_t state = mix(seed);
    state = mix(state ^ static_cast<uint64_t>(static_cast<uint32_t>(mode)));
    state = mix(state ^ static_cast<uint64_t>(static_cast<uint32_t>(pass)));
    state = mix(state ^ static_cast<uint64_t>(test));
    std::vector<int64_t> bursts;
    // Windows meet without overlap, so the bursts come out in rising order: 0 to 2 (size 3), 3 to
    // 14 (size 12), 15 to 62 (size 48), up to 65534 at the end of the eighth.
    int64_t first = 0, size = 3;  // window i: [4^i - 1, 4^(i+1) - 1)
    for (int i = 0; i < probe_windows; ++i) {
        state = mix(state);
        bursts.push_back(first + static_cast<int64_t>(state % static_cast<uint64_t>(size)));
        first += size;
        size *= 4;
    }
    return bursts;
}

bool choose_proof_seed(uint32_t* seed, const char** problem) {
    const char* given = std::getenv("PIXTIMER_PROOF_SEED");
    if (given == nullptr || *given == '\0') {
        try {
            // Both making the source and reading it can throw, so both stay inside the try.
            std::random_device source;
            *seed = static_cast<uint32_t>(source());
        } catch (const std::exception&) {
            // No random source: the clock still keeps the bursts from the drawing code.
            *seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
        return true;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good seed.
    errno = 0;
    const unsigned long long v = std::strtoull(given, &end, 10);
    // The first character must be a digit because strtoull itself skips spaces and takes a sign,
    // turning "-1" into a huge value. On failure `seed` is left unwritten.
    if (*given < '0' || *given > '9' || *end != '\0' || errno == ERANGE || v > UINT32_MAX) {
        *problem = "PIXTIMER_PROOF_SEED: not a number from 0 to 4294967295";
        return false;
    }
    *seed = static_cast<uint32_t>(v);
    return true;
}
