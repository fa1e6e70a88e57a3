// The checks of the pixel proof: the screen's region against the model's
// picture, by digest, the first differing pixel when they differ, and the
// sentinel fills of the probes.
#include "timed/proof/burst_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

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

ScreenRows screen_rows() { return {gfx::state.pixels, gfx::state.width}; }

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
}

Picture BurstCheck::expected_after(int64_t batches_done, const Picture& before) const {
    Picture p = before;
    const int32_t preset = scene_.batches;
    if (preset > 0 && batches_done > 0) reference::draw_batch(scene_, {preset - 1, batches_done - 1}, before_loop_, p);
    return p;
}

void BurstCheck::arm() {
    armed_ = true;
    sentinel_ = -1;
    sentinel_shared_ = 0;
    if (reference::moves_with_count(test_)) return;
    const Box& a = scene_.area;
    uint8_t sentinel = sentinel_16;
    if (scene_.colour_count > 16) {
        // The colour the area is least expected to show (the picture is the
        // same after every burst, so the first batch's will do).
        const Picture expected = expected_after(1, before_loop_);
        std::array<int64_t, 256> count{};
        for (int32_t y = a.top; y <= a.bottom; ++y)
            for (int32_t x = a.left; x <= a.right; ++x) ++count[expected.at(x, y)];
        sentinel = static_cast<uint8_t>(std::min_element(count.begin(), count.end()) - count.begin());
        sentinel_shared_ = count[sentinel];
    }
    sentinel_ = sentinel;
    const ScreenRows s = screen_rows();
    for (int32_t y = a.top; y <= a.bottom; ++y) std::memset(s.row(y, a.left), sentinel, static_cast<size_t>(a.width()));
}

void BurstCheck::probe(int64_t burst, int64_t batches_done) {
    armed_ = false;
    ++probes_done_;
    next_probe_ = probes_done_ < probes_.size() ? probes_[probes_done_] : -1;
    Picture expected;
    ProofCheck c = check(burst, batches_done, sentinel_, expected);
    c.sentinel_shared = sentinel_shared_;
    if (sentinel_ >= 0) {
        // The pixels the batches leave alone show the sentinel: they get back
        // what they showed, so the rest of the loop draws on the usual picture.
        const Picture usual = expected_after(batches_done, before_loop_);
        const ScreenRows s = screen_rows();
        const Box& a = scene_.area;
        const auto mark = static_cast<uint8_t>(sentinel_);
        for (int32_t y = a.top; y <= a.bottom; ++y)
            for (int32_t x = a.left; x <= a.right; ++x)
                if (*s.row(y, x) == mark && expected.at(x, y) == mark) *s.row(y, x) = usual.at(x, y);
    }
    if (!c.passed) say(c, true);
    proof_.probes.push_back(c);
}

void BurstCheck::after_loop(int64_t bursts, int64_t batches_done) {
    if (!proof_.checked) return;
    Picture expected;
    proof_.final_check = check(bursts - 1, batches_done, -1, expected);
    if (!proof_.final_check.passed) say(proof_.final_check, false);
    proof_.verified = proof_.final_check.passed && std::all_of(proof_.probes.begin(), proof_.probes.end(),
                                                               [](const ProofCheck& p) { return p.passed; });
}

ProofCheck BurstCheck::check(int64_t burst, int64_t batches_done, int32_t sentinel, Picture& expected) {
    ProofCheck c;
    c.burst = burst + 1;
    c.batches = batches_done;
    c.sentinel = sentinel;
    const Picture before =
        sentinel >= 0 ? with_sentinel(before_loop_, scene_.area, static_cast<uint8_t>(sentinel)) : before_loop_;
    expected = expected_after(batches_done, before);
    const Box& r = expected.area;
    c.expected = digest_of(expected);
    c.found = digest_of_screen(r);
    const ScreenRows s = screen_rows();
    if (c.expected && c.found) {
        c.passed = *c.expected == *c.found;
    } else {
        c.passed = true;
        for (int32_t y = r.top; y <= r.bottom && c.passed; ++y)
            c.passed = std::memcmp(&expected.at(r.left, y), s.row(y, r.left), static_cast<size_t>(r.width())) == 0;
    }
    if (c.passed) return c;
    for (int32_t y = r.top; y <= r.bottom && !c.difference; ++y) {
        for (int32_t x = r.left; x <= r.right; ++x) {
            if (expected.at(x, y) == *s.row(y, x)) continue;
            c.difference = PixelDifference{x, y, expected.at(x, y), *s.row(y, x)};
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
