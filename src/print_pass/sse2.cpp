// The print pass's loops with SSE2: a window is four 16-byte vectors.

#include "print_pass/kernels.h"

#if defined(VESPIK_X86_KERNELS)
#include <emmintrin.h>

namespace print_pass::sse2 {
namespace {

#include "print_pass/bytewise.h"

struct bytes {
    __m128i v[4];
};
using flags = bytes; // a byte is flagged by its top bit

template <class F> [[gnu::always_inline]] inline bytes each(F f) {
    return {{f(std::size_t{0}), f(std::size_t{1}), f(std::size_t{2}), f(std::size_t{3})}};
}

inline bytes load(const unsigned char *p) {
    return each(
        [p](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p) + k); });
}
inline flags equal(bytes x, unsigned char c) {
    __m128i to = _mm_set1_epi8(static_cast<char>(c));
    return each([&](std::size_t k) { return _mm_cmpeq_epi8(x.v[k], to); });
}
// Unsigned order by min and max, which SSE2 has for bytes.
inline flags below(bytes x, unsigned char c) {
    __m128i last = _mm_set1_epi8(static_cast<char>(c - 1));
    return each([&](std::size_t k) { return _mm_cmpeq_epi8(_mm_min_epu8(x.v[k], last), x.v[k]); });
}
inline flags at_least(bytes x, unsigned char c) {
    if (c == 0x80)
        return x;
    __m128i first = _mm_set1_epi8(static_cast<char>(c));
    return each([&](std::size_t k) { return _mm_cmpeq_epi8(_mm_max_epu8(x.v[k], first), x.v[k]); });
}
inline flags either(flags a, flags b) {
    return each([&](std::size_t k) { return _mm_or_si128(a.v[k], b.v[k]); });
}
inline flags except(flags a, bytes x, unsigned char c) {
    flags is = equal(x, c);
    return each([&](std::size_t k) { return _mm_andnot_si128(is.v[k], a.v[k]); });
}
inline std::uint64_t mask_of(flags f) {
    std::uint64_t m = 0;
    for (unsigned k = 0; k < 4; ++k)
        m |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(f.v[k]))} << 16 * k;
    return m;
}
// A byte found takes one from its lane (a compare's all ones); the lanes
// are summed only for the total.
struct byte_count {
    __m128i lanes = _mm_setzero_si128();
    void add(bytes x, unsigned char c) {
        flags is = equal(x, c);
        for (const __m128i &v : is.v)
            lanes = _mm_sub_epi8(lanes, v);
    }
    unsigned total() const {
        __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
};

using saved_tally = saved_by_bytes;

#include "print_pass/x86_lanes.h"

#include "print_pass/list_by_table.h"

#include "print_pass/no_text_by_compares.h"

#include "print_pass/generic.h"

} // namespace
} // namespace print_pass::sse2

namespace print_pass {
extern const kernels sse2_kernels = sse2::kernels_named("sse2", VESPIK_NEEDS);
} // namespace print_pass
#endif
