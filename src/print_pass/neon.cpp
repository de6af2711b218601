// The print pass's loops with the NEON unit of 64-bit ARM, which every such
// processor has: a window is four 16-byte vectors, its mask each byte
// weighed by its bit and the four vectors added pairwise down to eight bytes.

#include "print_pass/kernels.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace print_pass::neon {
namespace {

#include "print_pass/bytewise.h"

struct bytes {
    uint8x16_t v[4];
};
using flags = bytes; // a flagged byte is all ones

template <class F> [[gnu::always_inline]] inline bytes each(F f) {
    return {{f(std::size_t{0}), f(std::size_t{1}), f(std::size_t{2}), f(std::size_t{3})}};
}

inline bytes load(const unsigned char *p) {
    return each([p](std::size_t k) { return vld1q_u8(p + 16 * k); });
}
inline flags equal(bytes x, unsigned char c) {
    return each([&](std::size_t k) { return vceqq_u8(x.v[k], vdupq_n_u8(c)); });
}
inline flags below(bytes x, unsigned char c) {
    return each([&](std::size_t k) { return vcltq_u8(x.v[k], vdupq_n_u8(c)); });
}
inline flags at_least(bytes x, unsigned char c) {
    return each([&](std::size_t k) { return vcgeq_u8(x.v[k], vdupq_n_u8(c)); });
}
inline flags either(flags a, flags b) {
    return each([&](std::size_t k) { return vorrq_u8(a.v[k], b.v[k]); });
}
inline flags except(flags a, bytes x, unsigned char c) {
    flags is = equal(x, c);
    return each([&](std::size_t k) { return vbicq_u8(a.v[k], is.v[k]); });
}
inline std::uint64_t mask_of(flags f) {
    const uint8x16_t bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t ab = vpaddq_u8(vandq_u8(f.v[0], bits), vandq_u8(f.v[1], bits));
    uint8x16_t cd = vpaddq_u8(vandq_u8(f.v[2], bits), vandq_u8(f.v[3], bits));
    uint8x16_t all = vpaddq_u8(ab, cd);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(all, all)), 0);
}
// A byte found takes one from its lane (a compare's all ones); the lanes
// are summed only for the total.
struct byte_count {
    uint8x16_t lanes = vdupq_n_u8(0);
    void add(bytes x, unsigned char c) {
        flags is = equal(x, c);
        for (const uint8x16_t &v : is.v)
            lanes = vsubq_u8(lanes, v);
    }
    unsigned total() const {
        return vaddlvq_u8(lanes);
    }
};

using saved_tally = saved_by_bytes;

inline void put_eight(std::uint16_t *to, const std::uint16_t *at, unsigned base) {
    vst1q_u16(to, vaddq_u16(vld1q_u16(at), vdupq_n_u16(static_cast<std::uint16_t>(base))));
}

#include "print_pass/list_by_table.h"

#include "print_pass/no_text_by_compares.h"

#include "print_pass/generic.h"

} // namespace
} // namespace print_pass::neon

namespace print_pass {
extern const kernels neon_kernels = neon::kernels_named("neon", VESPIK_NEEDS);
} // namespace print_pass
#endif
