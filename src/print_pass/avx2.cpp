// The print pass's loops with AVX2: a window is two 32-byte vectors.

#include "print_pass/kernels.h"

#if defined(VESPIK_AVX_KERNELS)
#include <immintrin.h>

namespace print_pass::avx2 {
namespace {

#include "print_pass/bytewise.h"
#include "print_pass/lane_sums.h"

struct bytes {
    __m256i a, b;
};
using flags = bytes; // a byte is flagged by its top bit

inline bytes load(const unsigned char *p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32))};
}
inline flags equal(bytes x, unsigned char c) {
    __m256i to = _mm256_set1_epi8(static_cast<char>(c));
    return {_mm256_cmpeq_epi8(x.a, to), _mm256_cmpeq_epi8(x.b, to)};
}
inline flags at_least(bytes x, unsigned char c) {
    if (c == 0x80)
        return x;
    __m256i first = _mm256_set1_epi8(static_cast<char>(c));
    return {_mm256_cmpeq_epi8(_mm256_max_epu8(x.a, first), x.a),
            _mm256_cmpeq_epi8(_mm256_max_epu8(x.b, first), x.b)};
}
inline flags either(flags a, flags b) {
    return {_mm256_or_si256(a.a, b.a), _mm256_or_si256(a.b, b.b)};
}
inline std::uint64_t mask_of(flags f) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(f.a))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(f.b))} << 32;
}
// A byte found takes one from its lane (a compare's all ones); the lanes
// are summed only for the total.
struct byte_count {
    __m256i lanes = _mm256_setzero_si256();
    void add(bytes x, unsigned char c) {
        flags is = equal(x, c);
        lanes = _mm256_sub_epi8(_mm256_sub_epi8(lanes, is.a), is.b);
    }
    unsigned total() const {
        __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
        __m128i two =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        return static_cast<unsigned>(_mm_cvtsi128_si32(two) + _mm_extract_epi16(two, 4));
    }
};

inline __m256i table16(const std::uint8_t *t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t)));
}
// Two lookups and their meeting, flagged by the top bit: a saturating add
// of 0x7F sets it in every byte that is not 0.
inline flags lookup_halves(bytes x, const std::uint8_t *high, const std::uint8_t *low) {
    const __m256i by_high = table16(high);
    const __m256i by_low = table16(low);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    auto one = [&](__m256i v) {
        __m256i h = _mm256_shuffle_epi8(by_high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        __m256i l = _mm256_shuffle_epi8(by_low, _mm256_and_si256(v, nibble));
        return _mm256_adds_epu8(_mm256_and_si256(h, l), _mm256_set1_epi8(0x7F));
    };
    return {one(x.a), one(x.b)};
}

#include "print_pass/no_text_by_halves.h"

// The bytes saved come from three lookups by a code's low half (pshufb), in
// tables that hold two high halves each, one in each half of a byte: bits 5
// and 6 of the code pick the table (two blends), bit 4 the half of the byte.
constexpr unsigned rows = (end_of_codes - first_code + 15) / 16;
static_assert(first_code == 0x80 && rows <= 6 && end_of_codes <= 0xE0,
              "the codes are the high halves 8 to 13, which bits 4 to 6 tell apart");
static_assert(longest_word - 1 < 16, "what a code saves must fit half a byte");
struct saved_tally {
    __m256i pairs[3];
    __m256i sums = _mm256_setzero_si256();
    // What each byte added last saves, when it was a whole window; else its bytes.
    __m256i last[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    const unsigned char *last_bytes = nullptr;
    std::uint64_t rest = 0;
    saved_tally() {
        const byte_weights &w = weights();
        for (unsigned t = 0; t < 3; ++t) {
            std::uint8_t both[16];
            for (unsigned l = 0; l < 16; ++l)
                both[l] = static_cast<std::uint8_t>(w.saved[first_code + 32 * t + l] |
                                                    w.saved[first_code + 32 * t + 16 + l] << 4);
            pairs[t] = table16(both);
        }
    }
    __m256i saved_of(__m256i x) const {
        // The top bit turned over and 0x20 added, saturating: a byte below
        // 0x80 or from 0xE0 up gets its top bit set, and looks up nothing.
        __m256i index = _mm256_adds_epu8(
            _mm256_xor_si256(x, _mm256_set1_epi8(static_cast<char>(0x80))), _mm256_set1_epi8(0x20));
        __m256i bit5 = _mm256_slli_epi16(x, 2); // a blend takes each byte's top bit
        __m256i bit6 = _mm256_slli_epi16(x, 1);
        __m256i bit4 = _mm256_slli_epi16(x, 3);
        __m256i both = _mm256_blendv_epi8(_mm256_shuffle_epi8(pairs[0], index),
                                          _mm256_shuffle_epi8(pairs[1], index), bit5);
        both = _mm256_blendv_epi8(both, _mm256_shuffle_epi8(pairs[2], index), bit6);
        __m256i half = _mm256_blendv_epi8(both, _mm256_srli_epi16(both, 4), bit4);
        return _mm256_and_si256(half, _mm256_set1_epi8(0x0F));
    }
    void add(const unsigned char *p, std::size_t n) {
        if (n < window) {
            rest += summarize_bytes_one_by_one(p, n).saved;
            last_bytes = p;
            return;
        }
        last_bytes = nullptr;
        bytes x = load(p);
        last[0] = saved_of(x.a);
        last[1] = saved_of(x.b);
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(last[0], _mm256_setzero_si256()));
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(last[1], _mm256_setzero_si256()));
    }
    std::uint64_t last_upto(std::size_t n) const {
        if (last_bytes != nullptr)
            return summarize_bytes_one_by_one(last_bytes, n).saved;
        // The lanes below n kept: a byte's index against n.
        const __m256i index =
            _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        __m256i to = _mm256_set1_epi8(static_cast<char>(n));
        __m256i second = _mm256_set1_epi8(static_cast<char>(n < 32 ? 0 : n - 32));
        return sum_of(_mm256_add_epi64(
            _mm256_sad_epu8(_mm256_and_si256(_mm256_cmpgt_epi8(to, index), last[0]),
                            _mm256_setzero_si256()),
            _mm256_sad_epu8(_mm256_and_si256(_mm256_cmpgt_epi8(second, index), last[1]),
                            _mm256_setzero_si256())));
    }
    std::uint64_t total() const {
        return rest + sum_of(sums);
    }
};

#include "print_pass/list_by_bits.h"

#include "print_pass/generic.h"

} // namespace
} // namespace print_pass::avx2

namespace print_pass {
extern const kernels avx2_kernels = avx2::kernels_named("avx2", VESPIK_NEEDS);
} // namespace print_pass
#endif
