// The print pass's loops with the NEON unit of 64-bit ARM, which every such
// processor has: a window's mask from four compares, each byte weighed by its
// bit and the four vectors added pairwise down to eight bytes.
#include "print_pass_loops.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace {

// kernels_of<steps> builds the set of kernels from these static members, which keep no state
// between calls. In the masks they make, bit i speaks for p[i], and four vectors of sixteen bytes
// fill the 64 bits. summarize alone has no vector loop and goes byte by byte.
struct steps {
    // Each input lane is all ones or all zeros. The weights within a group of eight differ, so the
    // sums never carry: with lanes 0 and 9 of a set and nothing else, the result is 0x0201.
    static std::uint64_t gather(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
        const uint8x16_t bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        uint8x16_t ab = vpaddq_u8(vandq_u8(a, bits), vandq_u8(b, bits));
        uint8x16_t cd = vpaddq_u8(vandq_u8(c, bits), vandq_u8(d, bits));
        uint8x16_t all = vpaddq_u8(ab, cd);
        // Adding all to itself leaves the same eight bytes in both halves, so lane 0 holds the
        // whole mask.
        return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(all, all)), 0);
    }
    static std::uint64_t marks(const unsigned char *p, std::uint64_t *lfs) {
        uint8x16_t x[4], lf[4];
        for (std::size_t k = 0; k < 4; ++k) {
            x[k] = vld1q_u8(p + 16 * k);
            lf[k] = vceqq_u8(x[k], vdupq_n_u8('\n'));
            x[k] = vorrq_u8(vcgeq_u8(x[k], vdupq_n_u8(0x80)), lf[k]);
        }
        *lfs = gather(lf[0], lf[1], lf[2], lf[3]);
        return gather(x[0], x[1], x[2], x[3]);
    }
    static byte_summary summarize(const unsigned char *p, std::size_t n) {
        return print_pass::summarize_bytes_one_by_one(p, n);
    }
    using saved_tally = print_pass::saved_by_bytes<steps>;
    static std::uint64_t line_marks(const unsigned char *p, std::uint64_t *odd) {
        uint8x16_t lf[4], no_text[4];
        for (std::size_t k = 0; k < 4; ++k) {
            uint8x16_t x = vld1q_u8(p + 16 * k);
            lf[k] = vceqq_u8(x, vdupq_n_u8('\n'));
            // vbicq clears in its first operand what the second has set: TAB, 0x09, is below 0x20
            // but drops out, while CR, 0x0D, stays.
            uint8x16_t control = vbicq_u8(vcltq_u8(x, vdupq_n_u8(0x20)),
                                          vorrq_u8(lf[k], vceqq_u8(x, vdupq_n_u8('\t'))));
            no_text[k] = vorrq_u8(vorrq_u8(control, vceqq_u8(x, vdupq_n_u8(0x7F))),
                                  vcgeq_u8(x, vdupq_n_u8(0xD8)));
        }
        *odd = gather(no_text[0], no_text[1], no_text[2], no_text[3]);
        return gather(lf[0], lf[1], lf[2], lf[3]);
    }
    static std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to) {
        for (unsigned k = 0; k < 8; ++k, base += 8, mask >>= 8) {
            const print_pass::offsets_of_byte &entry = print_pass::offsets.of[mask & 0xFF];
            uint16x8_t lanes =
                vaddq_u16(vld1q_u16(entry.at), vdupq_n_u16(static_cast<std::uint16_t>(base)));
            // Eight lanes are stored whatever the count, so the buffer needs room past the last
            // offset kept. The next store overwrites the surplus, since to moves by count alone.
            vst1q_u16(to, lanes);
            to += entry.count;
        }
        return to;
    }
};

} // namespace

namespace print_pass {
extern const kernels neon_kernels = kernels_of<steps>("neon");
} // namespace print_pass
#endif
