// Inside the platform: the baseline span helpers (fill, copy, nibble expansion,
// run scans), SSE2 on x86-64 and plain C++ elsewhere; spans.h picks between
// them and the wide builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gfx::spans {

// Short rows are stored as two overlapping words: no loop, no call.
inline void fill_short(uint8_t* p, uint8_t c, size_t n) {
    if (n >= 8) {
        const uint64_t v = 0x0101010101010101ull * c;
        std::memcpy(p, &v, 8);
        std::memcpy(p + n - 8, &v, 8);
    } else if (n >= 4) {
        const uint32_t v = 0x01010101u * c;
        std::memcpy(p, &v, 4);
        std::memcpy(p + n - 4, &v, 4);
    } else if (n >= 2) {
        const uint16_t v = static_cast<uint16_t>(0x0101u * c);
        std::memcpy(p, &v, 2);
        std::memcpy(p + n - 2, &v, 2);
    } else if (n == 1) {
        *p = c;
    }
}

// Sets n bytes at p to c. Up to 128 bytes: stores from both ends that
// overlap in the middle, so the only branch is on the size class. The colour
// is spread by a 32-bit multiply: spread from the byte, GCC 12 sent it through
// the stack in the filled ellipse's row loop, and the vector load waited for
// the byte store (a third of the time of a 14 x 14 circle).
inline void fill(uint8_t* p, uint8_t c, size_t n) {
#ifdef __SSE2__
    if (n >= 16) {
        const __m128i v = _mm_set1_epi32(static_cast<int>(0x01010101u * c));
        uint8_t* const end = p + n;
        auto put = [v](uint8_t* q) { _mm_storeu_si128(reinterpret_cast<__m128i*>(q), v); };
        if (n <= 32) {
            put(p), put(end - 16);
        } else if (n <= 64) {
            put(p), put(p + 16), put(end - 32), put(end - 16);
        } else if (n <= 128) {
            put(p), put(p + 16), put(p + 32), put(p + 48);
            put(end - 64), put(end - 48), put(end - 32), put(end - 16);
        } else {
            // One unaligned head, aligned stores, one unaligned tail.
            put(p);
            uint8_t* q = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 16) & ~uintptr_t{15});
            for (; q + 16 <= end; q += 16) _mm_store_si128(reinterpret_cast<__m128i*>(q), v);
            put(end - 16);
        }
        return;
    }
#else
    if (n >= 16) {
        std::memset(p, c, n);
        return;
    }
#endif
    fill_short(p, c, n);
}

// Sets n bytes at a and n bytes at b to the colour that v repeats in each of
// its bytes (the two rows of a symmetric shape): the size class is chosen once
// for both.
// Everything stays in this loop and in vector registers, so that the shape's
// row loop around it keeps its values in the registers that a call may use.
inline void fill_pair(uint8_t* a, uint8_t* b, uint64_t v, size_t n) {
    if (n >= 16) {
#ifdef __SSE2__
        const __m128i x = _mm_set1_epi64x(static_cast<long long>(v));
        auto put = [x](uint8_t* q) { _mm_storeu_si128(reinterpret_cast<__m128i*>(q), x); };
        for (size_t i = 0; i + 16 < n; i += 16) put(a + i), put(b + i);
        put(a + n - 16), put(b + n - 16);
#else
        std::memset(a, static_cast<uint8_t>(v), n);
        std::memset(b, static_cast<uint8_t>(v), n);
#endif
    } else if (n >= 8) {
        std::memcpy(a, &v, 8), std::memcpy(a + n - 8, &v, 8);
        std::memcpy(b, &v, 8), std::memcpy(b + n - 8, &v, 8);
    } else if (n >= 4) {
        std::memcpy(a, &v, 4), std::memcpy(a + n - 4, &v, 4);
        std::memcpy(b, &v, 4), std::memcpy(b + n - 4, &v, 4);
    } else if (n >= 2) {
        std::memcpy(a, &v, 2), std::memcpy(a + n - 2, &v, 2);
        std::memcpy(b, &v, 2), std::memcpy(b + n - 2, &v, 2);
    } else if (n == 1) {
        std::memcpy(a, &v, 1), std::memcpy(b, &v, 1);
    }
}

// Copies n bytes from src to dst; the two must not overlap.
inline void copy(uint8_t* dst, const uint8_t* src, size_t n) {
#ifdef __SSE2__
    if (n >= 16) {
        if (n > 256) {
            std::memcpy(dst, src, n);  // long rows: the library's wider stores win
            return;
        }
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16));
        size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
        }
        if (i + 16 <= n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), last);
        return;
    }
#else
    if (n >= 16) {
        std::memcpy(dst, src, n);
        return;
    }
#endif
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + n - 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
}

// Fills `rows` rows of n bytes, `stride` apart. The size class is chosen once
// per call; when the stride keeps every row at the same alignment the aligned
// stores of a row are planned once too.
inline void fill_rows_base(uint8_t* p, ptrdiff_t stride, uint8_t c, size_t n, size_t rows) {
#ifdef __SSE2__
    if (n >= 16) {
        if ((stride & 15) != 0) {
            for (; rows > 0; --rows, p += stride) fill(p, c, n);
            return;
        }
        const __m128i v = _mm_set1_epi8(static_cast<char>(c));
        const size_t head = 16 - (reinterpret_cast<uintptr_t>(p) & 15);  // 1..16
        const size_t blocks = (n - head) / 16;
        for (; rows > 0; --rows, p += stride) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
            uint8_t* q = p + head;
            for (size_t i = blocks / 2; i > 0; --i, q += 32) {
                _mm_store_si128(reinterpret_cast<__m128i*>(q), v);
                _mm_store_si128(reinterpret_cast<__m128i*>(q + 16), v);
            }
            if ((blocks & 1) != 0) _mm_store_si128(reinterpret_cast<__m128i*>(q), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), v);
        }
        return;
    }
#else
    if (n >= 16) {
        for (; rows > 0; --rows, p += stride) std::memset(p, c, n);
        return;
    }
#endif
    if (n >= 8) {
        const uint64_t v = 0x0101010101010101ull * c;
        for (; rows > 0; --rows, p += stride) {
            std::memcpy(p, &v, 8);
            std::memcpy(p + n - 8, &v, 8);
        }
    } else if (n >= 4) {
        const uint32_t v = 0x01010101u * c;
        for (; rows > 0; --rows, p += stride) {
            std::memcpy(p, &v, 4);
            std::memcpy(p + n - 4, &v, 4);
        }
    } else if (n >= 2) {
        const uint16_t v = static_cast<uint16_t>(0x0101u * c);
        for (; rows > 0; --rows, p += stride) {
            std::memcpy(p, &v, 2);
            std::memcpy(p + n - 2, &v, 2);
        }
    } else if (n == 1) {
        for (; rows > 0; --rows, p += stride) *p = c;
    }
}

// Copies `rows` rows of n bytes between two surfaces; they must not overlap.
inline void copy_rows_base(uint8_t* dst, ptrdiff_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, size_t n,
                           size_t rows) {
    for (; rows > 0; --rows, dst += dst_stride, src += src_stride) copy(dst, src, n);
}

// dst[i] = (src[i] ^ flip) & mask for n bytes (masked copy and inverse).
inline void copy_masked(uint8_t* dst, const uint8_t* src, size_t n, uint8_t flip, uint8_t mask) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i f = _mm_set1_epi8(static_cast<char>(flip)), m = _mm_set1_epi8(static_cast<char>(mask));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(_mm_xor_si128(v, f), m));
    }
#endif
    for (; i < n; ++i) dst[i] = static_cast<uint8_t>((src[i] ^ flip) & mask);
}

#ifdef __SSE2__
namespace detail {

// 16 bytes to 32 pixels: high nibbles and low nibbles, interleaved.
template <bool Flip, bool High>
[[gnu::always_inline]] inline __m128i widen(__m128i bytes, __m128i flip) {
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(bytes, 4), low), lo = _mm_and_si128(bytes, low);
    const __m128i v = High ? _mm_unpackhi_epi8(hi, lo) : _mm_unpacklo_epi8(hi, lo);
    return Flip ? _mm_xor_si128(v, flip) : v;
}

[[gnu::always_inline]] inline void put16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Whole blocks of 16 pixels from pixel i (even); returns the pixels done.
template <bool Flip>
[[gnu::always_inline]] inline size_t nibble_blocks(uint8_t* dst, const uint8_t* src, size_t i, size_t n, __m128i f) {
    for (; i + 64 <= n; i += 64) {
        const __m128i a = load16(src + i / 2), b = load16(src + i / 2 + 16);
        put16(dst + i, widen<Flip, false>(a, f));
        put16(dst + i + 16, widen<Flip, true>(a, f));
        put16(dst + i + 32, widen<Flip, false>(b, f));
        put16(dst + i + 48, widen<Flip, true>(b, f));
    }
    if (n - i >= 32) {
        const __m128i a = load16(src + i / 2);
        put16(dst + i, widen<Flip, false>(a, f));
        put16(dst + i + 16, widen<Flip, true>(a, f));
        i += 32;
    }
    if (n - i >= 16) {
        put16(dst + i, widen<Flip, false>(load8(src + i / 2), f));
        i += 16;
    }
    return i;
}

}  // namespace detail
#endif

// Expands n packed 4-bit pixels into bytes, each XORed with flip: 0 copies,
// the mode's colour mask inverts (every pixel is below 16). The pixels start
// at nibble `first` of src (0: the high nibble of src[0]).
template <bool Flip>
[[gnu::always_inline]] inline void expand_nibbles(uint8_t* dst, const uint8_t* src, size_t first, size_t n,
                                                  uint8_t flip) {
    src += first / 2;
    if ((first & 1) != 0 && n > 0) {
        *dst++ = static_cast<uint8_t>((*src++ & 0x0F) ^ flip);
        --n;
    }
    size_t i = 0;  // pixels done; src + i / 2 is the next byte
#ifdef __SSE2__
    const __m128i f = _mm_set1_epi8(static_cast<char>(flip));
    i = detail::nibble_blocks<Flip>(dst, src, 0, n, f);
    if (i < n && (n & 1) != 0 && n >= 32) {
        // The last 16 pixels start on an odd nibble: widen the 16 bytes that
        // end with the last one (32 pixels, the first of them at n - 31) and
        // shift the last 16 pixels into place.
        const __m128i bytes = detail::load16(src + (n - 31) / 2);
        const __m128i lo = detail::widen<Flip, false>(bytes, f), hi = detail::widen<Flip, true>(bytes, f);
        detail::put16(dst + n - 16, _mm_or_si128(_mm_srli_si128(lo, 15), _mm_slli_si128(hi, 1)));
        i = n;
    } else if (i < n && n >= 16) {
        // The last 16 pixels from an even position, overlapping what is done;
        // at most one pixel is left for the scalar tail.
        const size_t j = (n - 16) & ~size_t{1};
        detail::put16(dst + j, detail::widen<Flip, false>(detail::load8(src + j / 2), f));
        i = j + 16;
    }
#endif
    for (; i + 2 <= n; i += 2) {
        const uint8_t b = src[i / 2];
        dst[i] = static_cast<uint8_t>((b >> 4) ^ flip);
        dst[i + 1] = static_cast<uint8_t>((b & 0x0F) ^ flip);
    }
    if (i < n) dst[i] = static_cast<uint8_t>((src[i / 2] >> 4) ^ flip);
}

// Packs n bytes into 4-bit pixels, the first in the high nibble; an odd last
// pixel leaves the low nibble zero.
inline void pack_nibbles(uint8_t* dst, const uint8_t* src, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi16(0x000F);
    for (; i + 32 <= n; i += 32) {
        // Even pixels to the high nibble, odd ones to the low nibble of each pair.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
        const __m128i ea = _mm_slli_epi16(_mm_and_si128(a, low), 4), oa = _mm_and_si128(_mm_srli_epi16(a, 8), low);
        const __m128i eb = _mm_slli_epi16(_mm_and_si128(b, low), 4), ob = _mm_and_si128(_mm_srli_epi16(b, 8), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i / 2),
                         _mm_packus_epi16(_mm_or_si128(ea, oa), _mm_or_si128(eb, ob)));
    }
#endif
    for (; i + 2 <= n; i += 2) dst[i / 2] = static_cast<uint8_t>((src[i] & 0x0F) << 4 | (src[i + 1] & 0x0F));
    if (i < n) dst[i / 2] = static_cast<uint8_t>((src[i] & 0x0F) << 4);
}

// First index in [from, to) whose byte equals v (to when none).
inline int32_t find_same_base(const uint8_t* row, int32_t from, int32_t to, uint8_t v) {
    int32_t i = from;
#ifdef __SSE2__
    const __m128i pv = _mm_set1_epi8(static_cast<char>(v));
    for (; i + 16 <= to; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, pv)));
        if (same != 0) return i + __builtin_ctz(same);
    }
#endif
    while (i < to && row[i] != v) ++i;
    return i;
}

// True when every byte in [from, to) equals v (from < to). The blocks'
// compares are gathered and looked at once, so that the loop's only branch
// is its count.
inline bool all_same_base(const uint8_t* row, int32_t from, int32_t to, uint8_t v) {
    int32_t i = from;
#ifdef __SSE2__
    if (to - from >= 16) {
        const __m128i pv = _mm_set1_epi8(static_cast<char>(v));
        auto same = [row, pv](int32_t at) {
            return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)), pv);
        };
        __m128i all = same(to - 16);
        for (; i + 16 <= to; i += 16) all = _mm_and_si128(all, same(i));
        return _mm_movemask_epi8(all) == 0xFFFF;
    }
#endif
    unsigned differ = 0;
    for (; i < to; ++i) differ |= row[i] ^ v;
    return differ == 0;
}

// When every byte in [from, to) is `old` (from < to), they all become `now`
// and the answer is true; else nothing changes. A flood fill whose runs
// mostly have their parent's ends asks this first.
inline bool replace_all_base(uint8_t* row, int32_t from, int32_t to, uint8_t old, uint8_t now) {
    if (!all_same_base(row, from, to, old)) return false;
    fill(row + from, now, static_cast<size_t>(to - from));
    return true;
}

// 2 * W bytes: W of 0xFF, then W of 0; W bytes from W - k have the first k set,
// a mask for the first k bytes of a block of W (k in 0..W).
template <size_t W>
inline constexpr auto first_bytes_window = [] {
    struct {
        uint8_t b[2 * W];
    } t{};
    for (size_t i = 0; i < W; ++i) t.b[i] = 0xFF;
    return t;
}();

// The run of bytes equal to `old` from `from`, up to the first index in
// [from, to) whose byte differs (returned; to when none), becomes `now`: read
// and written in one pass, a block at a time.
inline int32_t replace_run_base(uint8_t* row, int32_t from, int32_t to, uint8_t old, uint8_t now) {
    int32_t i = from;
#ifdef __SSE2__
    if (to - from >= 16) {
        const __m128i o = _mm_set1_epi8(static_cast<char>(old)), n = _mm_set1_epi8(static_cast<char>(now));
        auto load = [row](int32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)); };
        auto first_other = [o](__m128i x) {  // 16 when none
            const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, o)));
            return static_cast<unsigned>(__builtin_ctz(~same));
        };
        // The block's first k bytes become now; the rest are written back as they were.
        auto put_first = [row, n](int32_t at, __m128i x, unsigned k) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_bytes_window<16>.b + 16 - k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at),
                             _mm_or_si128(_mm_and_si128(m, n), _mm_andnot_si128(m, x)));
        };
        // The last block, ending at to, read before any store overlaps it.
        const int32_t j = to - 16;
        const __m128i last = load(j);
        for (; i + 16 <= to; i += 16) {
            const __m128i x = load(i);
            const unsigned k = first_other(x);
            if (k != 16) {
                put_first(i, x, k);
                return i + static_cast<int32_t>(k);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), n);
        }
        if (i == to) return to;
        const unsigned k = first_other(last);  // its bytes before i were old, as the loop found
        put_first(j, last, k);
        return j + static_cast<int32_t>(k);
    }
#endif
    for (; i < to && row[i] == old; ++i) row[i] = now;
    return i;
}

// Going left from `from`, the last index in [to, from] whose byte differs
// from v, or to - 1 when all of them equal v.
inline int32_t find_other_left(const uint8_t* row, int32_t from, int32_t to, uint8_t v) {
    int32_t i = from;
#ifdef __SSE2__
    const __m128i pv = _mm_set1_epi8(static_cast<char>(v));
    for (; i - 15 >= to; i -= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - 15));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, pv))) & 0xFFFFu;
        if (other != 0) return i - 15 + (31 - __builtin_clz(other));
    }
#endif
    while (i >= to && row[i] == v) --i;
    return i;
}

}  // namespace gfx::spans
