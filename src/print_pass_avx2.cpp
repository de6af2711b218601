// The print pass's loops with AVX2 (built with -mavx2 -mbmi2 -mpopcnt; run
// only where the processor reports all three).
#include "print_pass_loops.h"

#if defined(VESPIK_AVX_KERNELS)
#include <immintrin.h>

namespace {

struct steps {
    static std::uint64_t mask_of(__m256i a, __m256i b) {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(a))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(b))} << 32;
    }
    static std::uint64_t marks(const unsigned char *p, std::uint64_t *lfs) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
        __m256i lf = _mm256_set1_epi8('\n');
        __m256i a_lf = _mm256_cmpeq_epi8(a, lf);
        __m256i b_lf = _mm256_cmpeq_epi8(b, lf);
        *lfs = mask_of(a_lf, b_lf);
        return mask_of(_mm256_or_si256(a, a_lf), _mm256_or_si256(b, b_lf));
    }
    static std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to) {
        for (unsigned k = 0; k < 8; ++k, base += 8, mask >>= 8) {
            const print_pass::offsets_of_byte &entry = print_pass::offsets.of[mask & 0xFF];
            __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(entry.at));
            lanes = _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(base)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), lanes);
            to += entry.count;
        }
        return to;
    }
};

} // namespace

namespace print_pass {
extern const kernels avx2_kernels = kernels_of<steps>("avx2");
} // namespace print_pass
#endif
