// The print pass's loops with SSE2, which every x86-64 processor has.

#include "print_pass_loops.h"

#if defined(VESPIK_X86_KERNELS)
#include "print_pass_x86.h"

namespace {

// A window is worked through sixteen bytes at a time, the part at offset i filling mask bits i to
// i + 15. summarize and list hand over to shared loops.
struct steps {
    static std::uint64_t marks(const unsigned char *p, std::uint64_t *lfs) {
        std::uint64_t mask = 0;
        std::uint64_t lf_mask = 0;
        for (unsigned i = 0; i < print_pass::window; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            __m128i lf = _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'));
            // movemask takes bit 7 of each byte, so x itself marks 0x80 and up without a compare;
            // LF, 0x0A, needs its compare result ORed in. Widening to 64 bits comes before the
            // shift, which would otherwise lose the later parts.
            mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(x, lf)))}
                    << i;
            lf_mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(lf))} << i;
        }
        *lfs = lf_mask;
        return mask;
    }
    static byte_summary summarize(const unsigned char *p, std::size_t n) {
        return print_pass::summarize_bytes_one_by_one(p, n);
    }
    using saved_tally = print_pass::saved_by_bytes<steps>;
    // Unsigned order by min and max: below 0x20 but TAB or LF, DEL, 0xD8 and up.
    static std::uint64_t line_marks(const unsigned char *p, std::uint64_t *odd) {
        std::uint64_t lfs = 0;
        std::uint64_t odd_bytes = 0;
        for (unsigned i = 0; i < print_pass::window; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            __m128i lf = _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'));
            // A byte equals its minimum with 0x1F just when it is 0x1F or less: 0x0D stays and
            // matches, 0x41 becomes 0x1F and does not. SSE2 orders bytes only as signed, which
            // would put 0x80 and up below zero.
            __m128i control =
                _mm_andnot_si128(_mm_or_si128(lf, _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'))),
                                 _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x));
            // 0xD7 becomes 0xD8 here and fails the equality; 0xD8 and above come back unchanged
            // and pass.
            __m128i high =
                _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(static_cast<char>(0xD8))), x);
            __m128i no_text =
                _mm_or_si128(_mm_or_si128(control, high), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
            lfs |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(lf))} << i;
            odd_bytes |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(no_text))} << i;
        }
        *odd = odd_bytes;
        return lfs;
    }
    static std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to) {
        return print_pass::list_by_table_sse2(mask, base, to);
    }
};

} // namespace

namespace print_pass {
extern const kernels sse2_kernels = kernels_of<steps>("sse2");
} // namespace print_pass
#endif
