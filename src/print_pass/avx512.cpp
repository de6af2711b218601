// The print pass's loops with AVX-512: one compare a window, and the marked
// offsets packed by vpcompressb.

#include "print_pass/kernels.h"

#if defined(VESPIK_AVX_KERNELS)
#include <immintrin.h>

namespace print_pass::avx512 {
namespace {

#include "print_pass/bytewise.h"
#include "print_pass/lane_sums.h"

using bytes = __m512i;
using flags = __mmask64;

inline bytes load(const unsigned char *p) {
    return _mm512_loadu_si512(p);
}
inline flags equal(bytes x, unsigned char c) {
    return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(c)));
}
inline flags at_least(bytes x, unsigned char c) {
    if (c == 0x80)
        return _mm512_movepi8_mask(x);
    return _mm512_cmpge_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(c)));
}
inline flags either(flags a, flags b) {
    return a | b;
}
inline std::uint64_t mask_of(flags f) {
    return f;
}
// A compare's mask is counted at once: one instruction.
struct byte_count {
    unsigned n = 0;
    void add(bytes x, unsigned char c) {
        n += bits_in(equal(x, c));
    }
    unsigned total() const {
        return n;
    }
};

// The bytes saved from one lookup in a table of 128 entries (vpermi2b),
// indexed by the low seven bits of the bytes with the top bit set, summed in
// eight lanes.
static_assert(first_code == 0x80 && end_of_codes <= 0x100, "the lookup takes the top half");
struct saved_tally {
    __m512i codes = _mm512_loadu_si512(weights().saved + first_code);
    __m512i more_codes = _mm512_loadu_si512(weights().saved + first_code + window);
    __m512i sums = _mm512_setzero_si512();
    __m512i last = _mm512_setzero_si512(); // what each byte added last saves
    void add(__m512i x) {
        last = _mm512_maskz_permutex2var_epi8(_mm512_movepi8_mask(x), codes, x, more_codes);
        sums = _mm512_add_epi64(sums, _mm512_sad_epu8(last, _mm512_setzero_si512()));
    }
    // The two halves added first. (Masked extracts: g++ 12 warns of the
    // undefined source that the plain ones and the casts pass on.)
    static std::uint64_t sum_of(__m512i lanes) {
        return print_pass::avx512::sum_of(
            _mm256_add_epi64(_mm512_maskz_extracti64x4_epi64(0xF, lanes, 0),
                             _mm512_maskz_extracti64x4_epi64(0xF, lanes, 1)));
    }
    std::uint64_t last_upto(std::size_t n) const {
        return sum_of(
            _mm512_sad_epu8(_mm512_maskz_mov_epi8(bits_below(n), last), _mm512_setzero_si512()));
    }
    // A whole window by a plain load, which the compiler can share with
    // the loop's own: it keeps a masked one even with all bits set.
    void add(const unsigned char *p, std::size_t n) {
        add(n >= window ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi8(bits_below(n), p));
    }
    std::uint64_t total() const {
        return sum_of(sums);
    }
};

// The offsets within the window packed as bytes by one vpcompressb, then
// widened (vpermb with the upper byte of each lane zeroed) and based: a
// window lists more than 32 bytes only on text made mostly of codes, and
// only then is the second half stored.
inline std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to) {
    const __m512i offsets = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i lanes =
        _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                         12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    constexpr __mmask64 low_bytes = 0x5555555555555555u;
    __m512i packed = _mm512_maskz_compress_epi8(mask, offsets);
    __m512i at = _mm512_set1_epi16(static_cast<short>(base));
    // Packed in a register, then stored whole: a packing store is slow on some processors.
    _mm512_storeu_si512(
        to, _mm512_add_epi16(_mm512_maskz_permutexvar_epi8(low_bytes, lanes, packed), at));
    auto count = static_cast<unsigned>(__builtin_popcountll(mask));
    if (count > 32) {
        __m512i second = _mm512_add_epi16(lanes, _mm512_set1_epi16(32));
        _mm512_storeu_si512(
            to + 32,
            _mm512_add_epi16(_mm512_maskz_permutexvar_epi8(low_bytes, second, packed), at));
    }
    return to + count;
}
// A listed byte more costs little to pack, less than a branch on each run's length.
constexpr bool breaks_runs = true;

// Two lookups, and one test of where they meet. (A masked broadcast: g++
// 12 warns of the undefined source of the plain one.)
inline __m512i table16(const std::uint8_t *t) {
    return _mm512_maskz_broadcast_i32x4(0xFFFF,
                                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(t)));
}
inline flags lookup_halves(bytes x, const std::uint8_t *high, const std::uint8_t *low) {
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    return _mm512_test_epi8_mask(
        _mm512_shuffle_epi8(table16(high), _mm512_and_si512(_mm512_srli_epi16(x, 4), nibble)),
        _mm512_shuffle_epi8(table16(low), _mm512_and_si512(x, nibble)));
}

#include "print_pass/no_text_by_halves.h"

#include "print_pass/generic.h"

} // namespace
} // namespace print_pass::avx512

namespace print_pass {
extern const kernels avx512_kernels = avx512::kernels_named("avx512", VESPIK_NEEDS);
} // namespace print_pass
#endif
