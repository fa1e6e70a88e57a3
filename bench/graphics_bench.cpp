// Micro-benchmarks of the drawing operations on the timed tests' own shapes,
// each beside a plain reference doing the same stores and beside the peers
// (pixman, SDL2 surfaces) doing the same work, in the same run; the table at
// the end gives reference or peer time / our time for each row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "platform/draw/spans.h"
#include "platform/draw/vectors.h"
#include "screens/panels.h"
#include "seams.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef GFX_SPANS_WIDE
#include <immintrin.h>
#endif

#ifdef PIXTIMER_BENCH_PIXMAN
#include <pixman.h>
#endif
#ifdef PIXTIMER_BENCH_SDL
#define SDL_MAIN_HANDLED
#include <SDL.h>
#endif

namespace {

// Sizes come through here so the compiler cannot treat them as constants,
// as in the real code where they come from the mode.
int32_t runtime(int32_t v) {
    benchmark::DoNotOptimize(v);
    return v;
}

uint8_t* screen() { return gfx::state.pixels; }
int32_t stride() { return gfx::state.pitch; }

// The timed tests' table of random colours.
const std::vector<uint8_t>& random_colours() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(512);
        uint32_t seed = 1;
        for (uint8_t& c : t) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<uint8_t>(seed >> 16);
        }
        return t;
    }();
    return table;
}

// PIXTIMER_VECTORS=baseline, avx2 or avx512 runs our side on that build of
// the row loops instead of the one chosen for the CPU.
void pick_vectors() {
    const char* want = std::getenv("PIXTIMER_VECTORS");
    if (want == nullptr) return;
    const std::string w = want;
    const seams::Vectors v = w == "avx512" ? seams::Vectors::avx512
                             : w == "avx2" ? seams::Vectors::avx2
                                           : seams::Vectors::baseline;
    if (!seams::use_vectors(v)) std::fprintf(stderr, "this CPU cannot run the %s build\n", want);
}

// The peers, in the order of their columns, and whether this build has them.
enum Peer { pixman, sdl, peer_count };
constexpr const char* peer_names[peer_count] = {"pixman", "SDL2"};
constexpr bool peer_built[peer_count] = {
#ifdef PIXTIMER_BENCH_PIXMAN
    true,
#else
    false,
#endif
#ifdef PIXTIMER_BENCH_SDL
    true,
#else
    false,
#endif
};

// A pair: the set-up (outside the clock), our operation and the reference,
// and the peers' way of doing our operation (empty where a peer cannot). They
// run in alternating chunks of about 50 us inside one benchmark, so all see
// the same machine; the fastest chunk of each gives its time per call.
// `counter` is the pair's call counter (the colour of the next call), if any,
// so that the set-up can check a peer against ours from the same start.
//
// Where the two sides' loops land in the code can swing a ratio by a quarter
// from build to build; `more_ours` and `more_references` are further copies
// of each side at other places (other alignments of their loops), timed in
// turn in every chunk, the fastest copy kept. `reference_scale` turns the
// reference's time into the time it takes for as much work as ours does.
struct Pair {
    std::string name;
    std::function<void()> setup;
    std::function<void()> ours;
    std::function<void()> reference;
    std::array<std::function<void()>, peer_count> peers{};
    int* counter = nullptr;
    std::vector<std::function<void()>> more_ours{}, more_references{};
    double reference_scale = 1.0;
};

std::vector<std::string>& pair_names() {
    static std::vector<std::string> names;
    return names;
}

// Microseconds per call over k calls.
double time_calls(const std::function<void()>& f, int k) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (int i = 0; i < k; ++i) {
        f();
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::micro>(clock::now() - start).count() / k;
}

// Says so when a peer's call leaves other pixels than ours from the same
// screen: then the two did not do the same work.
void check_peer(const Pair& p, Peer q) {
    const size_t n = static_cast<size_t>(seams::screen_pitch()) * static_cast<size_t>(seams::screen_height());
    const std::vector<uint8_t> before(screen(), screen() + n);
    const int count = p.counter != nullptr ? *p.counter : 0;
    p.ours();
    const std::vector<uint8_t> ours(screen(), screen() + n);
    std::copy(before.begin(), before.end(), screen());
    if (p.counter != nullptr) *p.counter = count;
    p.peers[q]();
    if (!std::equal(ours.begin(), ours.end(), screen()))
        std::fprintf(stderr, "%s: %s draws other pixels than ours\n", p.name.c_str(), peer_names[q]);
    std::copy(before.begin(), before.end(), screen());
    if (p.counter != nullptr) *p.counter = count;
}

void add_pair(const Pair& p) {
    pair_names().push_back(p.name);
    benchmark::RegisterBenchmark(p.name.c_str(),
                                 [p](benchmark::State& st) {
                                     p.setup();
                                     for (size_t q = 0; q < peer_count; ++q)
                                         if (p.peers[q]) check_peer(p, static_cast<Peer>(q));
                                     std::vector<std::function<void()>> ours_copies{p.ours}, ref_copies{p.reference};
                                     ours_copies.insert(ours_copies.end(), p.more_ours.begin(), p.more_ours.end());
                                     ref_copies.insert(ref_copies.end(), p.more_references.begin(),
                                                       p.more_references.end());
                                     time_calls(p.ours, 3);  // warm the caches
                                     const double once = std::max(time_calls(p.ours, 3), 0.001);
                                     const int k = std::clamp(static_cast<int>(50.0 / once), 1, 1 << 20);
                                     double ours = 1e300, reference = 1e300;
                                     std::array<double, peer_count> peer{};
                                     peer.fill(1e300);
                                     for (auto _ : st) {
                                         double spent = 0;
                                         for (size_t c = 0; c < std::max(ours_copies.size(), ref_copies.size()); ++c) {
                                             const double a = time_calls(ours_copies[c % ours_copies.size()], k);
                                             const double b = time_calls(ref_copies[c % ref_copies.size()], k);
                                             ours = std::min(ours, a);
                                             reference = std::min(reference, b * p.reference_scale);
                                             spent += a + b;
                                         }
                                         for (size_t q = 0; q < peer_count; ++q) {
                                             if (!p.peers[q]) continue;
                                             const double c = time_calls(p.peers[q], k);
                                             peer[q] = std::min(peer[q], c);
                                             spent += c;
                                         }
                                         st.SetIterationTime(spent * k * 1e-6);
                                     }
                                     st.counters["ours_us"] = ours;
                                     st.counters["ref_us"] = reference;
                                     st.counters["ref/ours"] = reference / ours;
                                     for (size_t q = 0; q < peer_count; ++q) {
                                         if (!p.peers[q]) continue;
                                         st.counters[std::string(peer_names[q]) + "_us"] = peer[q];
                                         st.counters[std::string(peer_names[q]) + "/ours"] = peer[q] / ours;
                                     }
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

// The console output, plus the ratio table once every run is in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const auto ours = r.counters.find("ours_us"), ref = r.counters.find("ref_us");
            if (ours == r.counters.end() || ref == r.counters.end()) continue;
            Times& t = best_[r.run_name.function_name];
            t.ours = std::min(t.ours, ours->second.value);  // the best repetition of each
            t.reference = std::min(t.reference, ref->second.value);
            for (size_t q = 0; q < peer_count; ++q) {
                const auto peer = r.counters.find(std::string(peer_names[q]) + "_us");
                if (peer != r.counters.end()) t.peer[q] = std::min(t.peer[q], peer->second.value);
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nOur side: the %s build of the row loops (per row where a row names its build).\n",
                    vector_build_name());
        std::printf("%-44s %10s %10s %8s", "operation", "ours (us)", "ref (us)", "ref/ours");
        for (const char* name : peer_names) std::printf(" %11s (us) %11s/ours", name, name);
        std::printf("\n");
        bool cannot = false;
        for (const std::string& n : pair_names()) {
            const auto it = best_.find(n);
            if (it == best_.end()) continue;
            const Times& t = it->second;
            std::printf("%-44s %10.3f %10.3f %8.2f", n.c_str(), t.ours, t.reference, t.reference / t.ours);
            for (size_t q = 0; q < peer_count; ++q) {
                if (t.peer[q] < 1e300) {
                    std::printf(" %16.3f %16.2f", t.peer[q], t.peer[q] / t.ours);
                } else {
                    std::printf(" %16s %16s", "-", "-");
                    cannot |= peer_built[q];
                }
            }
            std::printf("\n");
        }
        if (cannot) std::printf("-: no call of the peer does this operation (bench/README.md)\n");
        for (size_t q = 0; q < peer_count; ++q)
            if (!peer_built[q])
                std::printf("%s: not installed when this benchmark was built, its rows skipped\n", peer_names[q]);
    }

private:
    struct Times {
        double ours = 1e300, reference = 1e300;
        std::array<double, peer_count> peer = [] {
            std::array<double, peer_count> a{};
            a.fill(1e300);
            return a;
        }();
    };
    std::map<std::string, Times> best_;
};

// --- the peers' surfaces ----------------------------------------------------

// Each pair's set-up wraps the screen of its mode, and the buffers it copies
// from and to, as the peers' own surfaces (8 bits a pixel, no conversion);
// the wrappers of the pair before are let go then.
#ifdef PIXTIMER_BENCH_PIXMAN
struct PixmanFree {
    void operator()(pixman_image_t* i) const noexcept { pixman_image_unref(i); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanFree>;

// a8: one byte a pixel, copied as it is by PIXMAN_OP_SRC between a8 images.
// pixman wants rows of whole 32-bit words: `stride` a multiple of 4.
PixmanImage pixman_wrap(uint8_t* pixels, int w, int h, int stride) {
    return PixmanImage(pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(pixels), stride));
}
#endif

#ifdef PIXTIMER_BENCH_SDL
struct SdlFree {
    void operator()(SDL_Surface* s) const noexcept { SDL_FreeSurface(s); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlFree>;

// One palette, the mode's, shared by every surface: blits between them copy
// bytes (no colour mapping).
SDL_Palette* sdl_palette() {
    static SDL_Palette* palette = SDL_AllocPalette(256);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = gfx::palette()[i];
        colours[i] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
    }
    SDL_SetPaletteColors(palette, colours, 0, 256);
    return palette;
}

SdlSurface sdl_wrap(uint8_t* pixels, int w, int h, int pitch) {
    SdlSurface s(SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 8, pitch, SDL_PIXELFORMAT_INDEX8));
    if (s) SDL_SetSurfacePalette(s.get(), sdl_palette());
    return s;
}

SDL_Rect rect(int x, int y, int w, int h) { return SDL_Rect{x, y, w, h}; }
#endif

// The screen of the mode, and the peers' wrappers of it.
#ifdef PIXTIMER_BENCH_PIXMAN
PixmanImage pixman_screen;
#endif
#ifdef PIXTIMER_BENCH_SDL
SdlSurface sdl_screen;
#endif

void start_mode(int16_t mode) {
    seams::reset();
    pick_vectors();
    select_mode(mode);
    const int w = seams::screen_width(), h = seams::screen_height();
#ifdef PIXTIMER_BENCH_PIXMAN
    pixman_screen = pixman_wrap(screen(), w, h, stride());
#endif
#ifdef PIXTIMER_BENCH_SDL
    sdl_screen = sdl_wrap(screen(), w, h, stride());
#endif
    (void)w, (void)h;
}

// --- the references' row loops at our side's width -------------------------

// Where our side runs a vector build, its reference runs one of the same
// width, so that a ratio is the cost of the operation's own work (clipping,
// its runs, its tails) and not of a narrower loop.
bool wide_build() { return gfx::spans::isa != gfx::spans::Isa::baseline; }

// n packed 4-bit pixels from nibble 0 of src, one byte each: whole blocks,
// then one block that overlaps the last one done, then an odd last pixel.
void expand_plain(uint8_t* d, const uint8_t* s, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi8(0x0F);
    auto block = [&](size_t at) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at / 2));
        const __m128i hi = _mm_and_si128(_mm_srli_epi16(b, 4), low), lo = _mm_and_si128(b, low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), _mm_unpacklo_epi8(hi, lo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at + 16), _mm_unpackhi_epi8(hi, lo));
    };
    for (; i + 32 <= n; i += 32) block(i);
    if (i < n && n >= 32) block(i = (n - 32) & ~size_t{1}), i += 32;
#endif
    for (; i + 2 <= n; i += 2) d[i] = s[i / 2] >> 4, d[i + 1] = s[i / 2] & 0x0F;
    if (i < n) d[i] = s[i / 2] >> 4;
}

#ifdef GFX_SPANS_WIDE
[[gnu::target("avx2")]] void expand_avx2(uint8_t* d, const uint8_t* s, size_t n) {
    auto block = [&](size_t at) __attribute__((target("avx2"))) {
        const __m256i w = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at / 2)));
        const __m256i v = _mm256_or_si256(_mm256_srli_epi16(w, 4),
                                          _mm256_slli_epi16(_mm256_and_si256(w, _mm256_set1_epi16(0x0F)), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), v);
    };
    if (n < 32) return expand_plain(d, s, n);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) block(i);
    if (i < n) block(i = (n - 32) & ~size_t{1}), i += 32;
    if (i < n) d[i] = s[i / 2] >> 4;
}

// 64 pixels a store, the last store masked.
[[gnu::target("avx2,avx512bw,avx512vl")]] void expand_avx512(uint8_t* d, const uint8_t* s, size_t n) {
    const __m512i low = _mm512_set1_epi16(0x0F);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i w = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i / 2)));
        _mm512_storeu_si512(d + i,
                            _mm512_or_si512(_mm512_srli_epi16(w, 4), _mm512_slli_epi16(_mm512_and_si512(w, low), 8)));
    }
    if (i == n) return;
    const size_t rest = n - i;
    const __m512i w = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(
        _cvtu32_mask32(static_cast<uint32_t>((uint64_t{1} << ((rest + 1) / 2)) - 1)), s + i / 2));
    _mm512_mask_storeu_epi8(d + i, _cvtu64_mask64(~uint64_t{0} >> (64 - rest)),
                            _mm512_or_si512(_mm512_srli_epi16(w, 4), _mm512_slli_epi16(_mm512_and_si512(w, low), 8)));
}

// Every byte `from` of n becomes `to`, 64 bytes a step as the fill's run scan.
[[gnu::target("avx2")]] void replace_avx2(uint8_t* p, size_t n, uint8_t from, uint8_t to) {
    const __m256i f = _mm256_set1_epi8(static_cast<char>(from)), t = _mm256_set1_epi8(static_cast<char>(to));
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_blendv_epi8(a, t, _mm256_cmpeq_epi8(a, f)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 32), _mm256_blendv_epi8(b, t, _mm256_cmpeq_epi8(b, f)));
    }
    for (; i < n; ++i)
        if (p[i] == from) p[i] = to;
}
#endif

void expand_reference(uint8_t* d, const uint8_t* s, size_t n) {
#ifdef GFX_SPANS_WIDE
    if (gfx::spans::isa == gfx::spans::Isa::avx512) return expand_avx512(d, s, n);
    if (gfx::spans::isa == gfx::spans::Isa::avx2) return expand_avx2(d, s, n);
#endif
    expand_plain(d, s, n);
}

void replace_plain(uint8_t* p, size_t n, uint8_t from, uint8_t to) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i f = _mm_set1_epi8(static_cast<char>(from)), t = _mm_set1_epi8(static_cast<char>(to));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i m = _mm_cmpeq_epi8(v, f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_or_si128(_mm_and_si128(m, t), _mm_andnot_si128(m, v)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == from) p[i] = to;
}

void replace_reference(uint8_t* p, size_t n, uint8_t from, uint8_t to) {
#ifdef GFX_SPANS_WIDE
    if (wide_build()) return replace_avx2(p, n, from, to);
#endif
    replace_plain(p, n, from, to);
}

// --- the shapes -------------------------------------------------------------

// A 133 x 93 panel interior at 640 x 480 (the tests' panels).
constexpr int16_t panel_left = 46, panel_top = 46, panel_w = 133, panel_h = 93;

void filled_rectangle_pair() {
    static int k = 0;
    Pair p{"filled rectangle 133x93 8-bit", [] { start_mode(mode_640x480x256); },
           [] {
               set_colour(random_colours()[k++ & 255]);
               rectangle(draw_filled, panel_left, panel_top, panel_left + panel_w - 1, panel_top + panel_h - 1);
           },
           [] {
               const uint8_t c = random_colours()[k++ & 255];
               const int32_t w = runtime(panel_w), h = runtime(panel_h);
               uint8_t* row = screen() + panel_top * stride() + panel_left;
               for (int32_t y = 0; y < h; ++y, row += stride()) std::memset(row, c, static_cast<size_t>(w));
           }};
    p.counter = &k;
#ifdef PIXTIMER_BENCH_PIXMAN
    p.peers[pixman] = [] {
        pixman_fill(reinterpret_cast<uint32_t*>(screen()), stride() / 4, 8, panel_left, panel_top, runtime(panel_w),
                    runtime(panel_h), random_colours()[k++ & 255]);
    };
#endif
#ifdef PIXTIMER_BENCH_SDL
    p.peers[sdl] = [] {
        const SDL_Rect r = rect(panel_left, panel_top, runtime(panel_w), runtime(panel_h));
        SDL_FillRect(sdl_screen.get(), &r, random_colours()[k++ & 255]);
    };
#endif
    add_pair(p);
}

// The pattern image of the test screen, 141 x 101, put clipped to the interior.
std::vector<uint8_t> pattern_image;

void grab_pattern(int16_t mode) {
    start_mode(mode);
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 141; ++x) {
            set_colour(random_colours()[(x * 7 + y * 13) & 511]);
            setpixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
        }
    pattern_image.assign(static_cast<size_t>(image_bytes(0, 0, 140, 100)), 0);
    grab_image(0, 0, 140, 100, pattern_image.data());
    set_view(panel_left, panel_top, panel_left + panel_w - 1, panel_top + panel_h - 1);
}

// memcpy of 8-bit rows from a 141-wide source into the interior.
void copy_rows_reference() {
    static std::vector<uint8_t> source(141 * 101, 7);
    const int32_t w = runtime(panel_w), h = runtime(panel_h), src_stride = runtime(141);
    uint8_t* p = screen() + panel_top * stride() + panel_left;
    const uint8_t* s = source.data();
    for (int32_t y = 0; y < h; ++y, p += stride(), s += src_stride) std::memcpy(p, s, static_cast<size_t>(w));
}

// The peers' copies of the pattern: SDL2 reads the image buffer's own rows
// (141 bytes apart, after the header); pixman needs rows of whole words, so it
// reads a copy with rows 144 bytes apart.
#ifdef PIXTIMER_BENCH_PIXMAN
std::vector<uint32_t> pixman_pattern_words;
PixmanImage pixman_pattern;
#endif
#ifdef PIXTIMER_BENCH_SDL
SdlSurface sdl_pattern;
#endif

void wrap_pattern() {
#ifdef PIXTIMER_BENCH_PIXMAN
    pixman_pattern_words.assign(144 / 4 * 101, 0);
    auto* words = reinterpret_cast<uint8_t*>(pixman_pattern_words.data());
    for (int y = 0; y < 101; ++y) std::memcpy(words + y * 144, pattern_image.data() + 6 + y * 141, 141);
    pixman_pattern = pixman_wrap(words, 141, 101, 144);
#endif
#ifdef PIXTIMER_BENCH_SDL
    sdl_pattern = sdl_wrap(pattern_image.data() + 6, 141, 101, 141);
#endif
}

void putimage_pairs() {
    Pair p{"putimage 133x93 256 colours",
           [] {
               grab_pattern(mode_640x480x256);
               wrap_pattern();
           },
           [] { putimage(0, 0, pattern_image.data(), put_copy); }, copy_rows_reference};
#ifdef PIXTIMER_BENCH_PIXMAN
    p.peers[pixman] = [] {
        pixman_image_composite(PIXMAN_OP_SRC, pixman_pattern.get(), nullptr, pixman_screen.get(), 0, 0, 0, 0,
                               panel_left, panel_top, static_cast<uint16_t>(runtime(panel_w)),
                               static_cast<uint16_t>(runtime(panel_h)));
    };
#endif
#ifdef PIXTIMER_BENCH_SDL
    p.peers[sdl] = [] {
        SDL_Rect from = rect(0, 0, runtime(panel_w), runtime(panel_h)), to = rect(panel_left, panel_top, 0, 0);
        SDL_BlitSurface(sdl_pattern.get(), &from, sdl_screen.get(), &to);
    };
#endif
    add_pair(p);
    // Neither peer puts a 4-bit image into an 8-bit screen. The reference
    // expands the image's packed rows (72 bytes apart) into the interior.
    add_pair({"putimage 133x93 16 colours", [] { grab_pattern(mode_640x480x16); },
              [] { putimage(0, 0, pattern_image.data(), put_copy); },
              [] {
                  const int32_t w = runtime(panel_w), h = runtime(panel_h), src_stride = runtime(72);
                  uint8_t* row = screen() + panel_top * stride() + panel_left;
                  const uint8_t* from = pattern_image.data() + image_header_bytes;
                  for (int32_t y = 0; y < h; ++y, row += stride(), from += src_stride)
                      expand_reference(row, from, static_cast<size_t>(w));
              }});
}

// The ellipse test's grid at 640 x 480: 10 x 8 circles in 14 x 14 boxes.
constexpr int16_t cell = 13, grid_left = 255, grid_top = 300;

// The reference's table: each row's first column and width, read back from
// one circle drawn by the library.
std::vector<std::pair<int32_t, int32_t>> circle_spans;
int circle_calls = 0;

// The least that a call drawing the circle can do: take the box's corners,
// read the viewport and colour from the drawing state, and store the table's
// spans. Ours does the same and also tests the clip and works out its rows.
[[gnu::noinline]] int16_t circle_from_table(int16_t, int16_t x1, int16_t y1, int16_t, int16_t) {
    const gfx::DrawState& s = gfx::state;
    uint8_t* p = s.pixels + static_cast<ptrdiff_t>(s.origin_y + y1) * s.pitch + s.origin_x + x1;
    for (const auto& [first, n] : circle_spans) {
        gfx::spans::fill(p + first, s.colour, static_cast<size_t>(n));
        p += s.pitch;
    }
    return 1;
}

// The grid, a call a circle: ours with the library's ellipse, the reference
// with circle_from_table. Copies at other places, as for the set-pixel pair
// below.
template <int Skip, int16_t (*Draw)(int16_t, int16_t, int16_t, int16_t, int16_t)>
[[gnu::noinline]] void circles() {
    asm volatile(".skip %c0, 0x90" ::"i"(Skip));
    const std::vector<uint8_t>& colours = random_colours();
    const int r = circle_calls++ & 63;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 8; ++j) {
            set_colour(colours[static_cast<size_t>(8 * i + r + j)]);
            Draw(draw_filled, static_cast<int16_t>(i * cell), static_cast<int16_t>(j * cell),
                 static_cast<int16_t>(i * cell + cell), static_cast<int16_t>(j * cell + cell));
        }
}

// The same table with no call a circle: the stores alone.
template <int Skip>
[[gnu::noinline]] void ellipses_stores_only() {
    asm volatile(".skip %c0, 0x90" ::"i"(Skip));
    const std::vector<uint8_t>& colours = random_colours();
    const int r = circle_calls++ & 63;
    const int32_t s = runtime(cell);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 8; ++j) {
            const uint8_t c = colours[static_cast<size_t>(8 * i + r + j)];
            uint8_t* p = screen() + (grid_top + j * s) * stride() + grid_left + i * s;
            for (const auto& [first, n] : circle_spans) {
                gfx::spans::fill(p + first, c, static_cast<size_t>(n));
                p += stride();
            }
        }
}

// One row per vector build the CPU runs: each build's spans under the same
// shapes; and for the build chosen, a row against the stores alone.
void ellipse_pair(seams::Vectors build, const char* build_name, bool stores_only) {
    Pair p{std::string("10x8 filled ellipses 14x14 ") + build_name + (stores_only ? ", stores only" : ""),
           [build] {
               start_mode(mode_640x480x256);
               seams::use_vectors(build);
               set_colour(1);
               ellipse(draw_filled, 0, 0, cell, cell);
               circle_spans.clear();
               for (int y = 0; y <= cell; ++y) {
                   int first = -1, n = 0;
                   for (int x = 0; x <= cell; ++x)
                       if (seams::pixel(x, y) != 0) first = first < 0 ? x : first, ++n;
                   circle_spans.push_back({first, n});
               }
               set_view(grid_left, grid_top, 639, 479);
           },
           circles<0, ellipse>, stores_only ? ellipses_stores_only<0> : circles<0, circle_from_table>};
    p.more_ours = {circles<16, ellipse>, circles<37, ellipse>, circles<50, ellipse>};
    if (stores_only)
        p.more_references = {ellipses_stores_only<16>, ellipses_stores_only<37>, ellipses_stores_only<50>};
    else
        p.more_references = {circles<16, circle_from_table>, circles<37, circle_from_table>,
                             circles<50, circle_from_table>};
    add_pair(p);
}

// The set-pixel loop and its reference, each a function of its own per copy:
// Skip bytes of no-ops ahead of the loop put each copy's loop at another
// place in its cache lines.
template <int Skip>
[[gnu::noinline]] void setpixel_ours() {
    asm volatile(".skip %c0, 0x90" ::"i"(Skip));
    const std::vector<uint8_t>& colours = random_colours();
    int k = 0;
    for (int16_t x = panel_left; x < panel_left + panel_w; ++x)
        for (int16_t y = panel_top; y < panel_top + panel_h; ++y) {
            set_colour(colours[static_cast<size_t>(k)]);
            setpixel(x, y);
            if (++k > 500) k = 0;
        }
}

template <int Skip>
[[gnu::noinline]] void setpixel_reference() {
    asm volatile(".skip %c0, 0x90" ::"i"(Skip));
    const std::vector<uint8_t>& colours = random_colours();
    const int32_t w = runtime(panel_w), h = runtime(panel_h);
    uint8_t* base = screen() + panel_top * stride() + panel_left;
    int k = 0;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            base[y * stride() + x] = colours[static_cast<size_t>(k)];
            if (++k > 500) k = 0;
        }
}

void setpixel_pair() {
    Pair p{"set_colour+setpixel 133x93", [] { start_mode(mode_640x480x256); }, setpixel_ours<0>, setpixel_reference<0>};
    p.more_ours = {setpixel_ours<16>, setpixel_ours<37>, setpixel_ours<50>};
    p.more_references = {setpixel_reference<16>, setpixel_reference<37>, setpixel_reference<50>};
    add_pair(p);
}

// The line test's spiral in a 133 x 93 interior: 9 turns of 4 lines.
constexpr int32_t spiral_left = 461, spiral_top = 341, spiral_right = 593, spiral_bottom = 433, spiral_step = 8;

void spiral_pair() {
    static int q = 1;
    add_pair({"36-line spiral 133x93", [] { start_mode(mode_640x480x256); },
              [] {
                  const int32_t half = spiral_step / 2;
                  int32_t dx = (spiral_right - spiral_left) - spiral_step,
                          dy = (spiral_bottom - spiral_top) - spiral_step;
                  int32_t xs = spiral_left + half, ys = spiral_top + half;
                  move_pen(static_cast<int16_t>(xs), static_cast<int16_t>(ys));
                  set_colour(static_cast<int16_t>(q));
                  if (++q > 15) q = 1;
                  for (int turn = 0; turn < 9; ++turn) {
                      lineto(static_cast<int16_t>(xs + dx), static_cast<int16_t>(ys));
                      lineto(static_cast<int16_t>(xs + dx), static_cast<int16_t>(ys + dy));
                      lineto(static_cast<int16_t>(xs), static_cast<int16_t>(ys + dy));
                      lineto(static_cast<int16_t>(xs), static_cast<int16_t>(ys + half));
                      dx -= spiral_step, dy -= spiral_step, xs += half, ys += half;
                  }
              },
              [] {
                  const int32_t step = runtime(spiral_step), half = step / 2, w = stride();
                  int32_t dx = (spiral_right - spiral_left) - step, dy = (spiral_bottom - spiral_top) - step;
                  int32_t xs = spiral_left + half, ys = spiral_top + half;
                  const uint8_t c = static_cast<uint8_t>(q);
                  if (++q > 15) q = 1;
                  uint8_t* fb = screen();
                  auto column = [&](int32_t x, int32_t ya, int32_t yb) {
                      for (int32_t y = std::min(ya, yb); y <= std::max(ya, yb); ++y) fb[y * w + x] = c;
                  };
                  int32_t px = xs;  // where the pen stands when a turn starts
                  for (int turn = 0; turn < 9; ++turn) {
                      std::memset(fb + ys * w + px, c, static_cast<size_t>(xs + dx - px + 1));
                      column(xs + dx, ys, ys + dy);
                      std::memset(fb + (ys + dy) * w + xs, c, static_cast<size_t>(dx + 1));
                      column(xs, ys + dy, ys + half);
                      px = xs;
                      dx -= step, dy -= step, xs += half, ys += half;
                  }
              }});
}

// The line test's spiral as each mode draws it: the line panel's interior and
// the mode's step; returns the pixels the test counts for it.
struct Spiral {
    Rect box;
    int32_t step;
};

Spiral spiral_of_mode() {
    const ScreenMode m = capture_screen_mode();
    const TestScreenPanels panels = test_screen_panels(m);
    return {panels.panel("lineto").inside, m.width == 1024 ? 16 : m.width == 800 ? 12 : 8};
}

// The pixels the line test counts for one spiral.
double spiral_pixels(const Spiral& sp) {
    const int32_t half = sp.step / 2;
    int32_t dx = (sp.box.right - sp.box.left) - sp.step, dy = (sp.box.bottom - sp.box.top) - sp.step;
    double pixels = 0;
    for (int turn = 0; turn < 9; ++turn, dx -= sp.step, dy -= sp.step) pixels += 2 * dx + (2 * dy - half);
    return pixels;
}

void draw_spiral(const Spiral& sp, int16_t colour) {
    const int32_t step = runtime(sp.step), half = step / 2;
    int32_t dx = (sp.box.right - sp.box.left) - step, dy = (sp.box.bottom - sp.box.top) - step;
    int32_t xs = sp.box.left + half, ys = sp.box.top + half;
    move_pen(static_cast<int16_t>(xs), static_cast<int16_t>(ys));
    set_colour(colour);
    for (int turn = 0; turn < 9; ++turn) {
        lineto(static_cast<int16_t>(xs + dx), static_cast<int16_t>(ys));
        lineto(static_cast<int16_t>(xs + dx), static_cast<int16_t>(ys + dy));
        lineto(static_cast<int16_t>(xs), static_cast<int16_t>(ys + dy));
        lineto(static_cast<int16_t>(xs), static_cast<int16_t>(ys + half));
        dx -= step, dy -= step, xs += half, ys += half;
    }
}

// The spiral at 1024 x 768 against the same library drawing it at 800 x 600,
// per pixel: the reference is our own line at the smaller screen, drawn into a
// second screen of that mode's pitch (the drawing state pointed at it for the
// call), its time scaled to the pixels of ours. 1.0: the same cost a pixel.
void spiral_per_pixel_pair() {
    struct Side {
        gfx::DrawState state;
        Spiral spiral{};
        std::vector<uint8_t> memory;
    };
    static Side small;
    static Spiral large{};
    static int16_t q = 1;
    Pair p{"36-line spiral 1024x768 a pixel, ref 800x600",
           [] {
               start_mode(mode_800x600x256);
               small.spiral = spiral_of_mode();
               small.state = gfx::state;
               // The second screen on the framebuffer's boundary, as the adapter puts it.
               small.memory.assign(static_cast<size_t>(stride()) * 600 + gfx::framebuffer_alignment, 0);
               const auto at = reinterpret_cast<uintptr_t>(small.memory.data());
               small.state.pixels = small.memory.data() + ((at + gfx::framebuffer_alignment - 1) /
                                                               gfx::framebuffer_alignment * gfx::framebuffer_alignment -
                                                           at);
               start_mode(mode_1024x768x256);
               large = spiral_of_mode();
           },
           [] {
               draw_spiral(large, q);
               if (++q > 15) q = 1;
           },
           [] {
               const gfx::DrawState saved = gfx::state;
               gfx::state = small.state;
               draw_spiral(small.spiral, q);
               gfx::state = saved;
               if (++q > 15) q = 1;
           }};
    // The pixels of each, from the modes' geometry alone.
    seams::reset();
    select_mode(mode_800x600x256);
    const Spiral at800 = spiral_of_mode();
    select_mode(mode_1024x768x256);
    const Spiral at1024 = spiral_of_mode();
    seams::reset();
    p.reference_scale = spiral_pixels(at1024) / spiral_pixels(at800);
    add_pair(p);
}

// The get/put test's strip at 640 x 480: 553 x 25 through the banner.
constexpr int16_t strip_left = 44, strip_top = 222, strip_right = 596, strip_bottom = 246;

void getput_pair() {
    static std::vector<uint8_t> scroll, restore, plain;
    Pair p{"grab+put 553x25 strip, 100 steps",
           [] {
               start_mode(mode_640x480x256);
               for (int x = strip_left; x <= strip_right; ++x) {
                   set_colour(static_cast<int16_t>((x - strip_left) / 3));
                   rectangle(draw_filled, static_cast<int16_t>(x), strip_top, static_cast<int16_t>(x), strip_bottom);
               }
               const size_t bytes = static_cast<size_t>(image_bytes(strip_left, strip_top, strip_right, strip_bottom));
               scroll.assign(bytes, 0);
               restore.assign(bytes, 0);
               plain.assign(bytes, 0);
               grab_image(strip_left, strip_top, strip_right, strip_bottom, restore.data());
               set_view(strip_left, strip_top, strip_right, strip_bottom);
           },
           [] {
               const int16_t ww = strip_right - strip_left, th = strip_bottom - strip_top;
               for (int16_t j = 0; j < 100; ++j) {
                   grab_image(j, 0, ww, th, scroll.data());
                   putimage(0, 0, scroll.data(), put_copy);
               }
               putimage(0, 0, restore.data(), put_copy);
           },
           [] {
               const int32_t ww = runtime(strip_right - strip_left), rows = runtime(strip_bottom - strip_top + 1);
               uint8_t* base = screen() + strip_top * stride() + strip_left;
               for (int32_t j = 0; j < 100; ++j) {
                   const size_t n = static_cast<size_t>(ww - j + 1);
                   for (int32_t y = 0; y < rows; ++y)
                       std::memcpy(plain.data() + static_cast<size_t>(y) * n, base + y * stride() + j, n);
                   for (int32_t y = 0; y < rows; ++y)
                       std::memcpy(base + y * stride(), plain.data() + static_cast<size_t>(y) * n, n);
               }
               const size_t n = static_cast<size_t>(ww + 1);
               for (int32_t y = 0; y < rows; ++y)
                   std::memcpy(base + y * stride(), restore.data() + 6 + static_cast<size_t>(y) * n, n);
           }};
    // The peers' strips: the grab goes to a scratch surface of the strip's
    // size, the last put comes from the grabbed strip (pixman: both with rows
    // of whole words, 556 bytes apart).
#ifdef PIXTIMER_BENCH_PIXMAN
    static std::vector<uint32_t> pixman_scratch_words, pixman_restore_words;
    static PixmanImage pixman_scratch, pixman_restore;
#endif
#ifdef PIXTIMER_BENCH_SDL
    static SdlSurface sdl_scratch, sdl_restore;
#endif
    constexpr int sw = strip_right - strip_left + 1, sh = strip_bottom - strip_top + 1;
    p.setup = [setup = p.setup] {
        setup();
#ifdef PIXTIMER_BENCH_PIXMAN
        pixman_scratch_words.assign(556 / 4 * sh, 0);
        pixman_restore_words.assign(556 / 4 * sh, 0);
        auto* r = reinterpret_cast<uint8_t*>(pixman_restore_words.data());
        for (int y = 0; y < sh; ++y) std::memcpy(r + y * 556, restore.data() + 6 + y * sw, sw);
        pixman_scratch = pixman_wrap(reinterpret_cast<uint8_t*>(pixman_scratch_words.data()), sw, sh, 556);
        pixman_restore = pixman_wrap(r, sw, sh, 556);
#endif
#ifdef PIXTIMER_BENCH_SDL
        sdl_scratch = sdl_wrap(plain.data(), sw, sh, sw);
        sdl_restore = sdl_wrap(restore.data() + 6, sw, sh, sw);
#endif
    };
#ifdef PIXTIMER_BENCH_PIXMAN
    p.peers[pixman] = [] {
        const int rows = runtime(sh);
        for (int j = 0; j < 100; ++j) {
            const auto w = static_cast<uint16_t>(runtime(sw) - j), h = static_cast<uint16_t>(rows);
            pixman_image_composite(PIXMAN_OP_SRC, pixman_screen.get(), nullptr, pixman_scratch.get(),
                                   static_cast<int16_t>(strip_left + j), strip_top, 0, 0, 0, 0, w, h);
            pixman_image_composite(PIXMAN_OP_SRC, pixman_scratch.get(), nullptr, pixman_screen.get(), 0, 0, 0, 0,
                                   strip_left, strip_top, w, h);
        }
        pixman_image_composite(PIXMAN_OP_SRC, pixman_restore.get(), nullptr, pixman_screen.get(), 0, 0, 0, 0,
                               strip_left, strip_top, static_cast<uint16_t>(runtime(sw)), static_cast<uint16_t>(rows));
    };
#endif
#ifdef PIXTIMER_BENCH_SDL
    p.peers[sdl] = [] {
        const int rows = runtime(sh);
        for (int j = 0; j < 100; ++j) {
            const int w = runtime(sw) - j;
            SDL_Rect out = rect(strip_left + j, strip_top, w, rows), at = rect(0, 0, 0, 0);
            SDL_BlitSurface(sdl_screen.get(), &out, sdl_scratch.get(), &at);
            SDL_Rect back = rect(0, 0, w, rows), to = rect(strip_left, strip_top, 0, 0);
            SDL_BlitSurface(sdl_scratch.get(), &back, sdl_screen.get(), &to);
        }
        SDL_Rect all = rect(0, 0, runtime(sw), rows), to = rect(strip_left, strip_top, 0, 0);
        SDL_BlitSurface(sdl_restore.get(), &all, sdl_screen.get(), &to);
    };
#endif
    add_pair(p);
}

// The test screen's background at 1024 x 768: colour 8 around 7 panels.
void flood_pair() {
    static int flip = 0;
    add_pair({"flood fill background 1024x768",
              [] {
                  flip = 0;
                  start_mode(mode_1024x768x256);
                  set_colour(8);
                  rectangle(draw_filled, 0, 0, 1023, 767);
                  set_colour(7);
                  const int16_t panels[7][4] = {{44, 44, 300, 236},  {414, 44, 610, 138}, {724, 44, 980, 236},
                                                {44, 300, 980, 420}, {44, 486, 300, 678}, {392, 486, 632, 690},
                                                {724, 486, 980, 678}};
                  for (const auto& p : panels) rectangle(draw_filled, p[0], p[1], p[2], p[3]);
              },
              [] {
                  set_colour((flip++ & 1) != 0 ? 8 : 9);
                  fill_from(1, 1, -1);
              },
              [] {
                  // Each row turns the background to the other colour, as the fill does.
                  const uint8_t from = (flip & 1) != 0 ? 9 : 8, to = (flip++ & 1) != 0 ? 8 : 9;
                  const int32_t w = runtime(1024), h = runtime(768);
                  uint8_t* p = screen();
                  for (int32_t y = 0; y < h; ++y, p += stride()) replace_reference(p, static_cast<size_t>(w), from, to);
              }});
}

}  // namespace

int main(int argc, char** argv) {
    pick_vectors();
    std::printf("Our side runs the %s build of the row loops (PIXTIMER_VECTORS to choose another).\n",
                vector_build_name());
    benchmark::AddCustomContext("vector build", vector_build_name());
    filled_rectangle_pair();
    putimage_pairs();
    for (const auto& [build, name] :
         {std::pair{seams::Vectors::baseline, "baseline"}, std::pair{seams::Vectors::avx2, "avx2"},
          std::pair{seams::Vectors::avx512, "avx512"}})
        if (seams::use_vectors(build)) ellipse_pair(build, name, false);
    gfx::spans::isa = gfx::spans::best_isa();
    pick_vectors();
    ellipse_pair(gfx::spans::isa == gfx::spans::Isa::avx512 ? seams::Vectors::avx512
                 : gfx::spans::isa == gfx::spans::Isa::avx2 ? seams::Vectors::avx2
                                                            : seams::Vectors::baseline,
                 vector_build_name(), true);
    setpixel_pair();
    spiral_pair();
    spiral_per_pixel_pair();
    getput_pair();
    flood_pair();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
