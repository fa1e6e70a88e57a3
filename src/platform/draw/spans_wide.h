// Inside the platform: the AVX2 and AVX-512BW builds of the row loops, compiled
// with target attributes so that the binary itself needs only the baseline.
#pragma once

#include "platform/draw/spans_base.h"

// The wide builds exist on x86 with GCC-style target attributes.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__SSE2__)
#define GFX_SPANS_WIDE 1
#include <immintrin.h>
#endif

namespace gfx::spans {

#ifdef GFX_SPANS_WIDE
namespace wide {

#define GFX_AVX2 gnu::target("avx2"), gnu::always_inline
#define GFX_AVX512 gnu::target("avx2,avx512bw,avx512vl"), gnu::always_inline

// --- AVX2: 32-byte stores --------------------------------------------------

[[GFX_AVX2]] inline void put32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
[[GFX_AVX2]] inline __m256i get32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Rows of n >= 32 bytes.
[[gnu::target("avx2")]] inline void fill_rows_avx2(uint8_t* p, ptrdiff_t stride, uint8_t c, size_t n, size_t rows) {
    const __m256i v = _mm256_set1_epi8(static_cast<char>(c));
    if (n <= 64) {
        for (; rows > 0; --rows, p += stride) put32(p, v), put32(p + n - 32, v);
    } else if (n <= 128) {
        for (; rows > 0; --rows, p += stride) {
            put32(p, v), put32(p + 32, v);
            put32(p + n - 64, v), put32(p + n - 32, v);
        }
    } else {
        // One unaligned head, aligned stores, one unaligned tail; planned once
        // when every row has the same alignment.
        size_t head = 32 - (reinterpret_cast<uintptr_t>(p) & 31);
        for (; rows > 0; --rows, p += stride) {
            if ((stride & 31) != 0) head = 32 - (reinterpret_cast<uintptr_t>(p) & 31);
            put32(p, v);
            uint8_t* q = p + head;
            uint8_t* const last = p + n - 32;
            for (; q < last; q += 32) _mm256_store_si256(reinterpret_cast<__m256i*>(q), v);
            put32(last, v);
        }
    }
}

// Rows of n >= 32 bytes; the surfaces must not overlap.
[[gnu::target("avx2")]] inline void copy_rows_avx2(uint8_t* dst, ptrdiff_t dst_stride, const uint8_t* src,
                                                   ptrdiff_t src_stride, size_t n, size_t rows) {
    // Rows up to 256 bytes store to aligned addresses after one unaligned head
    // (putimage 133 x 93: 1.9-2.1 x memcpy against 1.5-1.6 with unaligned
    // stores); longer rows measured faster without (the 553-wide strip).
    if (n > 64 && n <= 256) {
        for (; rows > 0; --rows, dst += dst_stride, src += src_stride) {
            const __m256i first = get32(src), last = get32(src + n - 32);
            const size_t head = 32 - (reinterpret_cast<uintptr_t>(dst) & 31);
            put32(dst, first);
            for (size_t i = head; i + 32 < n; i += 32)
                _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), get32(src + i));
            put32(dst + n - 32, last);
        }
        return;
    }
    for (; rows > 0; --rows, dst += dst_stride, src += src_stride) {
        size_t i = 0;
        for (; i + 64 <= n; i += 64) {
            const __m256i a = get32(src + i), b = get32(src + i + 32);
            put32(dst + i, a), put32(dst + i + 32, b);
        }
        if (n - i > 32) put32(dst + i, get32(src + i));
        put32(dst + n - 32, get32(src + n - 32));
    }
}

// Bit i set where byte i of x is v.
[[GFX_AVX2]] inline uint32_t equal_bytes(__m256i x, __m256i v) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, v)));
}

// Index of the lowest clear bit: 32 when none.
inline uint32_t first_clear(uint32_t bits) { return static_cast<uint32_t>(__builtin_ctzll(~uint64_t{bits})); }

// x with its first k bytes from n, stored at p.
[[GFX_AVX2]] inline void put_first(uint8_t* p, __m256i x, __m256i n, uint32_t k) {
    put32(p, _mm256_blendv_epi8(x, n, get32(first_bytes_window<32>.b + 32 - k)));
}

// replace_run_base with 32-byte blocks.
[[gnu::target("avx2")]] inline int32_t replace_run_avx2(uint8_t* row, int32_t from, int32_t to, uint8_t old,
                                                        uint8_t now) {
    if (to - from < 32) return replace_run_base(row, from, to, old, now);
    const __m256i o = _mm256_set1_epi8(static_cast<char>(old)), n = _mm256_set1_epi8(static_cast<char>(now));
    // The last block, ending at to, read before any store: read after them it
    // overlapped the last one and waited for it (a third of the fill's time).
    const int32_t j = to - 32;
    const __m256i last = get32(row + j);
    int32_t i = from;
    // 64 bytes a step while the run goes on, then the block where it ends.
    for (; i + 64 <= to; i += 64) {
        const __m256i a = get32(row + i), b = get32(row + i + 32);
        if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, o), _mm256_cmpeq_epi8(b, o))) != -1) break;
        put32(row + i, n), put32(row + i + 32, n);
    }
    for (; i + 32 <= to; i += 32) {
        const __m256i x = get32(row + i);
        const uint32_t same = equal_bytes(x, o);
        if (same != ~uint32_t{0}) {
            // The block's first k bytes become now; the rest are written back as they were.
            const uint32_t k = first_clear(same);
            put_first(row + i, x, n, k);
            return i + static_cast<int32_t>(k);
        }
        put32(row + i, n);
    }
    if (i == to) return to;
    // Its bytes before i were old, as the loop found.
    const uint32_t k = first_clear(equal_bytes(last, o));
    put_first(row + j, last, n, k);
    return j + static_cast<int32_t>(k);
}

// replace_all_base with 64 bytes a step: the row's bytes are compared, then
// stored, in one call.
[[gnu::target("avx2")]] inline bool replace_all_avx2(uint8_t* row, int32_t from, int32_t to, uint8_t old, uint8_t now) {
    if (to - from < 32) return replace_all_base(row, from, to, old, now);
    const __m256i o = _mm256_set1_epi8(static_cast<char>(old));
    __m256i all = _mm256_cmpeq_epi8(get32(row + to - 32), o);
    int32_t i = from;
    for (; i + 64 <= to; i += 64)
        all = _mm256_and_si256(
            all, _mm256_and_si256(_mm256_cmpeq_epi8(get32(row + i), o), _mm256_cmpeq_epi8(get32(row + i + 32), o)));
    if (i + 32 <= to) all = _mm256_and_si256(all, _mm256_cmpeq_epi8(get32(row + i), o));
    if (_mm256_movemask_epi8(all) != -1) return false;
    const __m256i n = _mm256_set1_epi8(static_cast<char>(now));
    for (i = from; i + 64 <= to; i += 64) put32(row + i, n), put32(row + i + 32, n);
    if (i + 32 <= to) put32(row + i, n);
    put32(row + to - 32, n);
    return true;
}

// find_same_base with 64 bytes a step.
[[gnu::target("avx2")]] inline int32_t find_same_avx2(const uint8_t* row, int32_t from, int32_t to, uint8_t v) {
    const __m256i pv = _mm256_set1_epi8(static_cast<char>(v));
    int32_t i = from;
    for (; i + 64 <= to; i += 64) {
        const __m256i a = _mm256_cmpeq_epi8(get32(row + i), pv), b = _mm256_cmpeq_epi8(get32(row + i + 32), pv);
        if (_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b)) == 0) {
            const uint64_t same = static_cast<uint32_t>(_mm256_movemask_epi8(a)) |
                                  uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(b))} << 32;
            return i + __builtin_ctzll(same);
        }
    }
    return find_same_base(row, i, to, v);
}

// 16 bytes of packed pixels to 32 bytes: each byte widened to a word whose low
// byte is the high nibble and whose high byte is the low nibble.
template <bool Flip>
[[GFX_AVX2]] inline __m256i widen32(const uint8_t* src, __m256i flip) {
    const __m256i w = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
    const __m256i v =
        _mm256_or_si256(_mm256_srli_epi16(w, 4), _mm256_slli_epi16(_mm256_and_si256(w, _mm256_set1_epi16(0x0F)), 8));
    return Flip ? _mm256_xor_si256(v, flip) : v;
}

// expand_nibbles over rows, 32 pixels per store.
template <bool Flip>
[[gnu::target("avx2")]] inline void expand_rows_avx2(uint8_t* dst, ptrdiff_t dst_stride, const uint8_t* src,
                                                     ptrdiff_t src_stride, size_t first, size_t n, size_t rows,
                                                     uint8_t flip) {
    const __m256i f = _mm256_set1_epi8(static_cast<char>(flip));
    src += first / 2;
    for (; rows > 0; --rows, dst += dst_stride, src += src_stride) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        size_t m = n;
        if ((first & 1) != 0) {
            *d++ = static_cast<uint8_t>((*s++ & 0x0F) ^ flip);
            --m;
        }
        if (m < 32) {
            expand_nibbles<Flip>(d, s, 0, m, flip);
            continue;
        }
        size_t i = 0;
        for (; i + 32 <= m; i += 32) put32(d + i, widen32<Flip>(s + i / 2, f));
        if (i + 1 < m) {
            // The last 32 pixels from an even position, overlapping what is done.
            const size_t j = (m - 32) & ~size_t{1};
            put32(d + j, widen32<Flip>(s + j / 2, f));
            i = j + 32;
        }
        if (i < m) d[i] = static_cast<uint8_t>((s[i / 2] >> 4) ^ flip);
    }
}

// --- AVX-512BW: 64-byte and masked stores ----------------------------------

[[GFX_AVX512]] inline __mmask64 low_bytes(size_t k) {  // k in 1..64
    return _cvtu64_mask64(~uint64_t{0} >> (64 - k));
}

// expand_nibbles over rows, 64 pixels per store, the last store masked.
template <bool Flip>
[[gnu::target("avx2,avx512bw,avx512vl")]] inline void expand_rows_avx512(uint8_t* dst, ptrdiff_t dst_stride,
                                                                         const uint8_t* src, ptrdiff_t src_stride,
                                                                         size_t first, size_t n, size_t rows,
                                                                         uint8_t flip) {
    const __m512i f = _mm512_set1_epi8(static_cast<char>(flip)), low = _mm512_set1_epi16(0x0F);
    src += first / 2;
    const size_t m = n - (first & 1);  // pixels after an odd first one
    const size_t whole = m / 64 * 64, rest = m - whole;
    const __mmask32 rest_in = _cvtu32_mask32(static_cast<uint32_t>((uint64_t{1} << ((rest + 1) / 2)) - 1));
    const __mmask64 rest_out = rest == 0 ? _cvtu64_mask64(0) : low_bytes(rest);
    for (; rows > 0; --rows, dst += dst_stride, src += src_stride) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        if ((first & 1) != 0) *d++ = static_cast<uint8_t>((*s++ & 0x0F) ^ flip);
        for (size_t i = 0; i < whole; i += 64) {
            const __m512i w = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i / 2)));
            __m512i v = _mm512_or_si512(_mm512_srli_epi16(w, 4), _mm512_slli_epi16(_mm512_and_si512(w, low), 8));
            if (Flip) v = _mm512_xor_si512(v, f);
            _mm512_storeu_si512(d + i, v);
        }
        if (rest != 0) {
            const __m512i w = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(rest_in, s + whole / 2));
            __m512i v = _mm512_or_si512(_mm512_srli_epi16(w, 4), _mm512_slli_epi16(_mm512_and_si512(w, low), 8));
            if (Flip) v = _mm512_xor_si512(v, f);
            _mm512_mask_storeu_epi8(d + whole, rest_out, v);
        }
    }
}

#undef GFX_AVX2
#undef GFX_AVX512

}  // namespace wide
#endif

}  // namespace gfx::spans
