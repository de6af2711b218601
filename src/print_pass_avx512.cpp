// The print pass's loops with AVX-512 (built with -mavx512bw -mavx512vbmi2
// -mbmi2 -mpopcnt; run only where the processor reports them): one compare a
// window, and the marked offsets packed by vpcompressw.
#include "print_pass_loops.h"

#if defined(VESPIK_AVX_KERNELS)
#include <immintrin.h>

namespace {

struct steps {
    static std::uint64_t marks(const unsigned char *p, std::uint64_t *lfs) {
        __m512i x = _mm512_loadu_si512(p);
        *lfs = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n'));
        return _mm512_movepi8_mask(x) | *lfs;
    }
    static std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to) {
        const __m512i lanes =
            _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                             13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        __m512i first = _mm512_add_epi16(lanes, _mm512_set1_epi16(static_cast<short>(base)));
        __m512i second = _mm512_add_epi16(first, _mm512_set1_epi16(32));
        auto low = static_cast<__mmask32>(mask);
        auto high = static_cast<__mmask32>(mask >> 32);
        // Packed in a register, then stored whole: a packing store is slow on some processors.
        _mm512_storeu_si512(to, _mm512_maskz_compress_epi16(low, first));
        to += __builtin_popcount(low);
        _mm512_storeu_si512(to, _mm512_maskz_compress_epi16(high, second));
        return to + __builtin_popcount(high);
    }
};

} // namespace

namespace print_pass {
extern const kernels avx512_kernels = kernels_of<steps>("avx512");
} // namespace print_pass
#endif
