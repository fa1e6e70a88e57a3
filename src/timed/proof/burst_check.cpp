// The checks of the pixel proof: the screen's region against the model's
// picture, by digest, the first differing pixel when they differ, and the
// sentinel fills of the probes.
#include "timed/proof/burst_check.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "timed/proof/pixel_digest.h"
#include "timed/proof/probe_plan.h"

using reference::Box;
using reference::Picture;

namespace {

// How far past the area drawn in the checks look: a shape that spills out of
// its clip shows there (the putimage pattern is 8 pixels wider than its panel).
constexpr int32_t margin = 8;

// In a 16-colour mode a byte the drawing never stores: every pixel the burst
// draws replaces it.
constexpr uint8_t sentinel_16 = 0xA5;

// The framebuffer of the mode in force, read and written directly, row by row.
struct ScreenRows {
    uint8_t* pixels;
    ptrdiff_t stride;
    uint8_t* row(int32_t y, int32_t x) const { return pixels + static_cast<ptrdiff_t>(y) * stride + x; }
};

ScreenRows screen_rows() { return {gfx::state.pixels, gfx::pitch()}; }

Picture read_screen(const Box& b) {
    Picture p(b);
    const ScreenRows s = screen_rows();
    for (int32_t y = b.top; y <= b.bottom; ++y)
        std::memcpy(&p.at(b.left, y), s.row(y, b.left), static_cast<size_t>(b.width()));
    return p;
}

std::optional<uint32_t> digest_of(const Picture& p) {
    return rows_digest(p.pixels.data(), p.area.width(), p.area.width(), p.area.height());
}

std::optional<uint32_t> digest_of_screen(const Box& b) {
    const ScreenRows s = screen_rows();
    return rows_digest(s.row(b.top, b.left), s.stride, b.width(), b.height());
}

// A copy of the picture with the area filled with the sentinel.
Picture with_sentinel(const Picture& p, const Box& area, uint8_t sentinel) {
    Picture out = p;
    for (int32_t y = area.top; y <= area.bottom; ++y)
        for (int32_t x = area.left; x <= area.right; ++x) out.at(x, y) = sentinel;
    return out;
}

}  // namespace

BurstCheck::BurstCheck(TimedCycle& cycle, TestIndex test)
    : cycle_(cycle), test_(test), proof_(cycle.results[static_cast<size_t>(test)].proof) {
    proof_ = TestProof{};
    if (!cycle.proof.checks || gfx::state.pixels == nullptr) return;
    scene_ = reference::scene_of(cycle, test);
    const Box& a = scene_.area;
    const Box region{std::max(a.left - margin, 0), std::max(a.top - margin, 0),
                     std::min(a.right + margin, scene_.screen_width - 1),
                     std::min(a.bottom + margin, scene_.screen_height - 1)};
    proof_.checked = true;
    proof_.region = {region.left, region.top, region.right, region.bottom};
    before_loop_ = read_screen(region);
    probes_ = probe_bursts(cycle.proof.seed, cycle.mode.info.mode, cycle.proof.pass, test);
    next_probe_ = probes_.empty() ? -1 : probes_.front();
    // The pictures that do not move with the count are drawn here, before the
    // loop's clock starts, so that a probe only fills, digests and compares.
    if (!reference::moves_with_count(test)) choose_sentinel();
}

Picture BurstCheck::expected_after(int64_t batches_done, const Picture& before) const {
    Picture p = before;
    const int32_t preset = scene_.batches;
    if (preset > 0 && batches_done > 0) reference::draw_batch(scene_, {preset - 1, batches_done - 1}, before_loop_, p);
    return p;
}

const BurstCheck::Expectation& BurstCheck::usual(int64_t batches_done) {
    // A test whose picture does not move with the count leaves the same one
    // after every burst: it is drawn once.
    const bool same = usual_batches_ >= 0 && (batches_done == usual_batches_ || !reference::moves_with_count(test_));
    if (!same) {
        usual_.picture = expected_after(batches_done, before_loop_);
        usual_.digest = digest_of(usual_.picture);
        usual_batches_ = batches_done;
    }
    return usual_;
}

// Adds the time of its life to a probe's seconds.
class ProbeTime {
public:
    explicit ProbeTime(double& seconds) : seconds_(seconds), start_(std::chrono::steady_clock::now()) {}
    ~ProbeTime() { seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    ProbeTime(const ProbeTime&) = delete;
    ProbeTime& operator=(const ProbeTime&) = delete;

private:
    double& seconds_;
    std::chrono::steady_clock::time_point start_;
};

void BurstCheck::choose_sentinel() {
    const Box& a = scene_.area;
    const Picture& expected = usual(1).picture;
    uint8_t sentinel = sentinel_16;
    if (scene_.colour_count > 16) {
        // The colour the area is least expected to show.
        std::array<int64_t, 256> count{};
        for (int32_t y = a.top; y <= a.bottom; ++y)
            for (int32_t x = a.left; x <= a.right; ++x) ++count[expected.at(x, y)];
        sentinel = static_cast<uint8_t>(std::min_element(count.begin(), count.end()) - count.begin());
        sentinel_shared_ = count[sentinel];
    }
    sentinel_ = sentinel;
    with_sentinel_.picture = expected_after(1, with_sentinel(before_loop_, a, sentinel));
    with_sentinel_.digest = digest_of(with_sentinel_.picture);
    // The pixels that no batch draws keep the sentinel: a probe gives them back
    // what they show without one.
    for (int32_t y = a.top; y <= a.bottom; ++y)
        for (int32_t x = a.left; x <= a.right; ++x)
            if (with_sentinel_.picture.at(x, y) == sentinel && expected.at(x, y) != sentinel)
                undrawn_.push_back({x, y, expected.at(x, y)});
}

void BurstCheck::arm() {
    const ProbeTime time(proof_.probe_seconds);
    armed_ = true;
    if (reference::moves_with_count(test_)) return;
    const Box& a = scene_.area;
    const ScreenRows s = screen_rows();
    for (int32_t y = a.top; y <= a.bottom; ++y)
        std::memset(s.row(y, a.left), sentinel_, static_cast<size_t>(a.width()));
}

void BurstCheck::probe(int64_t burst, int64_t batches_done) {
    const ProbeTime time(proof_.probe_seconds);
    armed_ = false;
    ++probes_done_;
    next_probe_ = probes_done_ < probes_.size() ? probes_[probes_done_] : -1;
    const bool sentinel = !reference::moves_with_count(test_);
    ProofCheck c = check(burst, batches_done, sentinel ? with_sentinel_ : usual(batches_done));
    if (sentinel) {
        c.sentinel = sentinel_;
        c.sentinel_shared = sentinel_shared_;
        const ScreenRows s = screen_rows();
        const auto mark = static_cast<uint8_t>(sentinel_);
        for (const Undrawn& u : undrawn_)
            if (uint8_t* p = s.row(u.y, u.x); *p == mark) *p = u.colour;
    }
    if (!c.passed) say(c, true);
    proof_.probes.push_back(c);
}

void BurstCheck::after_loop(int64_t bursts, int64_t batches_done) {
    if (!proof_.checked) return;
    proof_.final_check = check(bursts - 1, batches_done, usual(batches_done));
    if (!proof_.final_check.passed) say(proof_.final_check, false);
    proof_.verified = proof_.final_check.passed && std::all_of(proof_.probes.begin(), proof_.probes.end(),
                                                               [](const ProofCheck& p) { return p.passed; });
}

ProofCheck BurstCheck::check(int64_t burst, int64_t batches_done, const Expectation& expected) {
    ProofCheck c;
    c.burst = burst + 1;
    c.batches = batches_done;
    const Picture& e = expected.picture;
    const Box& r = e.area;
    c.expected = expected.digest;
    c.found = digest_of_screen(r);
    const ScreenRows s = screen_rows();
    if (c.expected && c.found) {
        c.passed = *c.expected == *c.found;
    } else {
        c.passed = true;
        for (int32_t y = r.top; y <= r.bottom && c.passed; ++y)
            c.passed = std::memcmp(e.row(y, r.left), s.row(y, r.left), static_cast<size_t>(r.width())) == 0;
    }
    if (c.passed) return c;
    for (int32_t y = r.top; y <= r.bottom && !c.difference; ++y) {
        for (int32_t x = r.left; x <= r.right; ++x) {
            if (e.at(x, y) == *s.row(y, x)) continue;
            c.difference = PixelDifference{x, y, e.at(x, y), *s.row(y, x)};
            break;
        }
    }
    return c;
}

void BurstCheck::say(const ProofCheck& c, bool probe) {
    if (said_) return;
    said_ = true;
    const ScreenMode& m = cycle_.mode;
    char where[96] = "";
    if (c.difference)
        std::snprintf(where, sizeof where, ": first at (%d, %d), expected %d, found %d", c.difference->x,
                      c.difference->y, c.difference->expected, c.difference->found);
    std::fprintf(
        stderr, "pixtimer: wrong pixels in the %s test, %d x %d x %d, pass %d, after burst %lld (%s, %lld batches)%s\n",
        timed_tests[test_].name, m.width, m.height, m.colour_count, cycle_.proof.pass, static_cast<long long>(c.burst),
        probe ? "a probe" : "the last", static_cast<long long>(c.batches), where);
}
