// Inside the platform: the span helpers that the drawing operations call once
// per clipped row, each dispatched to the build of its row loop that this CPU
// runs best (chosen once, at start-up).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/draw/spans_base.h"
#include "platform/draw/spans_wide.h"

namespace gfx::spans {

// Which build of the row loops runs: chosen once, at start-up, for the CPU.
enum class Isa : uint8_t { baseline, avx2, avx512 };

inline bool isa_supported(Isa i) {
#ifdef GFX_SPANS_WIDE
    __builtin_cpu_init();
    if (i == Isa::avx512)
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx2");
    if (i == Isa::avx2) return __builtin_cpu_supports("avx2");
#endif
    return i == Isa::baseline;
}

inline Isa best_isa() {
    if (isa_supported(Isa::avx512)) return Isa::avx512;
    if (isa_supported(Isa::avx2)) return Isa::avx2;
    return Isa::baseline;
}

inline Isa isa = best_isa();

// Fills `rows` rows of n bytes, `stride` apart. The AVX2 build serves AVX-512
// CPUs too: 64-byte stores, masked or not, measured slower on an AVX-512
// EPYC (filled 133 x 93: 2.0 x memset aligned and masked, 1.6 unaligned, 2.4
// with AVX2; aligned 32-byte blocks with masked ends were no faster).
inline void fill_rows(uint8_t* p, ptrdiff_t stride, uint8_t c, size_t n, size_t rows) {
#ifdef GFX_SPANS_WIDE
    if (n >= 32 && isa != Isa::baseline) return wide::fill_rows_avx2(p, stride, c, n, rows);
#endif
    fill_rows_base(p, stride, c, n, rows);
}

// One span of n bytes: fill, with 32-byte stores from 32 bytes on when the CPU
// has them.
inline void fill_span(uint8_t* p, uint8_t c, size_t n) {
#ifdef GFX_SPANS_WIDE
    if (n >= 32 && isa != Isa::baseline) return wide::fill_rows_avx2(p, 0, c, n, 1);
#endif
    fill(p, c, n);
}

// Copies `rows` rows of n bytes between two surfaces; they must not overlap.
// AVX2 on AVX-512 CPUs as well: 64-byte loads and stores measured slower
// (putimage 133 x 93: 1.35 x memcpy against 1.7).
inline void copy_rows(uint8_t* dst, ptrdiff_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, size_t n,
                      size_t rows) {
#ifdef GFX_SPANS_WIDE
    if (n >= 32 && isa != Isa::baseline) return wide::copy_rows_avx2(dst, dst_stride, src, src_stride, n, rows);
#endif
    copy_rows_base(dst, dst_stride, src, src_stride, n, rows);
}

// expand_nibbles for `rows` rows of n pixels from nibble `first` of each
// source row. Here 64-byte stores win (133 x 93: 1.7 x memcpy against 1.1
// with AVX2): the widening, not the stores, sets the pace.
template <bool Flip>
inline void expand_rows(uint8_t* dst, ptrdiff_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, size_t first,
                        size_t n, size_t rows, uint8_t flip) {
#ifdef GFX_SPANS_WIDE
    if (isa == Isa::avx512)
        return wide::expand_rows_avx512<Flip>(dst, dst_stride, src, src_stride, first, n, rows, flip);
    if (isa == Isa::avx2) return wide::expand_rows_avx2<Flip>(dst, dst_stride, src, src_stride, first, n, rows, flip);
#endif
    for (; rows > 0; --rows, dst += dst_stride, src += src_stride) expand_nibbles<Flip>(dst, src, first, n, flip);
}

// The flood fill's row scans, AVX2 on AVX-512 CPUs as well. Each run whose
// ends are not known is read and written in one pass (a scan of the run and
// then a fill measured two thirds of its speed).
inline int32_t replace_run(uint8_t* row, int32_t from, int32_t to, uint8_t old, uint8_t now) {
#ifdef GFX_SPANS_WIDE
    if (isa != Isa::baseline) return wide::replace_run_avx2(row, from, to, old, now);
#endif
    return replace_run_base(row, from, to, old, now);
}

inline bool replace_all(uint8_t* row, int32_t from, int32_t to, uint8_t old, uint8_t now) {
#ifdef GFX_SPANS_WIDE
    if (isa != Isa::baseline) return wide::replace_all_avx2(row, from, to, old, now);
#endif
    return replace_all_base(row, from, to, old, now);
}

inline int32_t find_same(const uint8_t* row, int32_t from, int32_t to, uint8_t v) {
#ifdef GFX_SPANS_WIDE
    if (isa != Isa::baseline) return wide::find_same_avx2(row, from, to, v);
#endif
    return find_same_base(row, from, to, v);
}

}  // namespace gfx::spans
