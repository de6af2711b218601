// The print pass's loops in plain C++, for every processor: a window is
// eight 64-bit words of eight bytes, a byte flagged by its top bit.

#include "print_pass/kernels.h"

#include <bit>

namespace print_pass::portable {
namespace {

#include "print_pass/bytewise.h"

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t high_bits = 0x8080808080808080u;

struct bytes {
    std::uint64_t word[8]; // byte j of a word in its bits 8j to 8j + 7
};
using flags = bytes;

template <class F> [[gnu::always_inline]] inline bytes each(F f) {
    bytes r;
    for (std::size_t k = 0; k < 8; ++k)
        r.word[k] = f(k);
    return r;
}

inline bytes load(const unsigned char *p) {
    return each([p](std::size_t k) {
        std::uint64_t x;
        std::memcpy(&x, p + 8 * k, sizeof x);
        if constexpr (std::endian::native == std::endian::big)
            x = __builtin_bswap64(x);
        return x;
    });
}
// Top bit set in each byte of x that is c: a byte of t is zero just there,
// and adding 0x7F to its low bits carries into the top bit in every other.
inline flags equal(bytes x, unsigned char c) {
    return each([&](std::size_t k) {
        std::uint64_t t = x.word[k] ^ (ones * c);
        return ~(((t & ~high_bits) + ~high_bits) | t) & high_bits;
    });
}
// Under 0x80 a byte is below c when its low seven bits plus 0x80 - c carry
// into none of its top bit; above, when its top bit is clear or the low bits
// are below c - 0x80. No sum passes its byte.
inline flags below(bytes x, unsigned char c) {
    return each([&](std::size_t k) {
        std::uint64_t low = x.word[k] & ~high_bits;
        if (c <= 0x80)
            return ~((low + ones * (0x80u - c)) | x.word[k]) & high_bits;
        return (~x.word[k] | ~(low + ones * (0x100u - c))) & high_bits;
    });
}
inline flags at_least(bytes x, unsigned char c) {
    bytes under = below(x, c);
    return each([&](std::size_t k) { return ~under.word[k] & high_bits; });
}
inline flags either(flags a, flags b) {
    return each([&](std::size_t k) { return a.word[k] | b.word[k]; });
}
inline flags except(flags a, bytes x, unsigned char c) {
    flags is = equal(x, c);
    return each([&](std::size_t k) { return a.word[k] & ~is.word[k]; });
}
// The top bit of each byte gathered into bits 0 to 7 (byte j's into bit j):
// the multiplication moves each to the top byte, where none collides.
inline std::uint64_t mask_of(flags f) {
    std::uint64_t m = 0;
    for (unsigned k = 0; k < 8; ++k)
        m |= ((f.word[k] & high_bits) * 0x0002040810204081u) >> 56 << 8 * k;
    return m;
}
// Each found byte's top bit moved to its low bit and the eight words added
// (no byte passes 8), then the bytes of the sum added by one multiplication
// into the top byte (no sum passes 64).
struct byte_count {
    unsigned n = 0;
    void add(bytes x, unsigned char c) {
        flags is = equal(x, c);
        std::uint64_t sum = 0;
        for (std::uint64_t word : is.word)
            sum += (word & high_bits) >> 7;
        n += static_cast<unsigned>(sum * ones >> 56);
    }
    unsigned total() const {
        return n;
    }
};

using saved_tally = saved_by_bytes;

// The eight lanes go out whole as two 64-bit words (base + 7 stays below
// 2^16, so no lane carries into the next, whatever the byte order).
inline void put_eight(std::uint16_t *to, const std::uint16_t *at, unsigned base) {
    std::uint64_t lanes[2];
    std::memcpy(lanes, at, sizeof lanes);
    std::uint64_t add = base * std::uint64_t{0x0001000100010001};
    lanes[0] += add;
    lanes[1] += add;
    std::memcpy(to, lanes, sizeof lanes);
}

#include "print_pass/list_by_table.h"

#include "print_pass/no_text_by_compares.h"

#include "print_pass/generic.h"

} // namespace
} // namespace print_pass::portable

namespace print_pass {
extern const kernels portable_kernels = portable::kernels_named("portable", VESPIK_NEEDS);
} // namespace print_pass
