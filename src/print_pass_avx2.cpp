// The print pass's loops with AVX2 (built with -mavx2 -mbmi -mbmi2 -mpopcnt;
// run only where the processor reports all four).

#include "print_pass_loops.h"

#if defined(VESPIK_AVX_KERNELS)
#include "print_pass_x86.h"

#include <immintrin.h>

namespace {

// Gives the shared loops in print_pass_loops.h their vector steps, so that expanding, summarizing
// and scanning for plain lines run on 32-byte registers. A 64-byte window is taken as two
// registers, the one at the lower address filling the low half of each 64-bit mask. The steps keep
// no state between calls; only a saved_tally does, and its user owns it.
struct steps {
    static std::uint64_t mask_of(__m256i a, __m256i b) {
        // The cast to 32 bits unsigned comes first because movemask returns an int: with byte 31
        // flagged it is negative, and widening it directly would set bits 32 to 63 as well.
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
        // movemask reads top bits alone, so the raw bytes flag 0x80 and up by themselves and only
        // LF needs a compare.
        return mask_of(_mm256_or_si256(a, a_lf), _mm256_or_si256(b, b_lf));
    }
    // Unsigned order by min and max: below 0x20 but TAB or LF, DEL, 0xD8 and up.
    static __m256i no_text(__m256i x, __m256i lf) {
        __m256i control =
            _mm256_andnot_si256(_mm256_or_si256(lf, _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\t'))),
                                _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(0x1F)), x));
        // 0xD7 becomes 0xD8 under max and so differs from itself; 0xD8 and above stay equal.
        __m256i high =
            _mm256_cmpeq_epi8(_mm256_max_epu8(x, _mm256_set1_epi8(static_cast<char>(0xD8))), x);
        return _mm256_or_si256(_mm256_or_si256(control, high),
                               _mm256_cmpeq_epi8(x, _mm256_set1_epi8(0x7F)));
    }
    // The bytes saved come from six lookups of sixteen entries, one for each
    // high half 0x8 to 0xD of a code, each kept where that half matches; a
    // part of a window, a byte at a time.
    struct saved_tally {
        // Each table stands in both 128-bit halves, since the byte shuffle looks up within each
        // half separately.
        __m256i table[6];
        __m256i sums = _mm256_setzero_si256();
        std::uint64_t rest = 0;
        saved_tally() {
            const print_pass::byte_weights &w = print_pass::weights();
            for (unsigned h = 0; h < 6; ++h)
                table[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(
                    reinterpret_cast<const __m128i *>(w.saved + 0x80 + std::size_t{16} * h)));
        }
        void add(__m256i x) {
            const __m256i low_half = _mm256_set1_epi8(0x0F);
            // The shift works on 16-bit lanes and drags in bits of the neighbouring byte, which
            // the mask drops: 0x3C9A becomes 0x03C9, whose low byte gives 9.
            __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), low_half);
            __m256i low = _mm256_and_si256(x, low_half);
            __m256i saved = _mm256_setzero_si256();
            // At most one half matches a byte, so OR merges the lookups: 0x9A takes entry 10 of
            // table[1], and a byte outside 0x80 to 0xDF adds 0.
            for (int h = 0; h < 6; ++h)
                saved = _mm256_or_si256(
                    saved, _mm256_and_si256(
                               _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(8 + h))),
                               _mm256_shuffle_epi8(table[h], low)));
            // Summing into 64-bit lanes at each step keeps the byte-sized savings from
            // overflowing.
            sums = _mm256_add_epi64(sums, _mm256_sad_epu8(saved, _mm256_setzero_si256()));
        }
        void add(const unsigned char *p, std::size_t n) {
            // Whole loads here would also count bytes past the n given.
            if (n < print_pass::window) {
                rest += print_pass::summarize_bytes_one_by_one(p, n).saved;
                return;
            }
            add(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
            add(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32)));
        }
        std::uint64_t total() const {
            alignas(32) std::uint64_t lanes[4];
            _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), sums);
            return rest + lanes[0] + lanes[1] + lanes[2] + lanes[3];
        }
    };
    static byte_summary summarize(const unsigned char *p, std::size_t n) {
        saved_tally tally;
        __m256i odd = _mm256_setzero_si256();
        std::size_t i = 0;
        // With n = 70, two vectors are taken and the last 6 bytes go one by one.
        for (; i + 32 <= n; i += 32) {
            __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
            tally.add(x);
            odd = _mm256_or_si256(odd, no_text(x, _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n'))));
        }
        byte_summary tail = print_pass::summarize_bytes_one_by_one(p + i, n - i);
        return {tally.total() + tail.saved, tail.odd || _mm256_movemask_epi8(odd) != 0};
    }
    // Reads all 64 bytes even where fewer remain; plain_lines masks off the bits past its end.
    static std::uint64_t line_marks(const unsigned char *p, std::uint64_t *odd) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
        __m256i a_lf = _mm256_cmpeq_epi8(a, _mm256_set1_epi8('\n'));
        __m256i b_lf = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\n'));
        *odd = mask_of(no_text(a, a_lf), no_text(b, b_lf));
        return mask_of(a_lf, b_lf);
    }
    static std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to) {
        return print_pass::list_by_table_sse2(mask, base, to);
    }
};

} // namespace

namespace print_pass {
// A const at namespace scope is local to its source unless declared extern.
extern const kernels avx2_kernels = kernels_of<steps>("avx2");
} // namespace print_pass
#endif
