// The print pass's loops in plain C++, for every processor: eight bytes at a
// time in a 64-bit word.
#include "print_pass_loops.h"

#include <bit>

namespace {

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t high_bits = 0x8080808080808080u;

// The word of eight bytes at p, the first in its lowest byte.
std::uint64_t word_at(const unsigned char *p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);
    return x;
}

// Bit 7 of each byte of x gathered into bits 0 to 7 (byte j's into bit j):
// the multiplication moves each to the top byte, where none collides.
unsigned gather(std::uint64_t x) {
    return static_cast<unsigned>(((x & high_bits) * 0x0002040810204081u) >> 56);
}

// Bit 7 set in each byte of x that is LF, and in no other.
std::uint64_t lf_bytes(std::uint64_t x) {
    std::uint64_t t = x ^ (ones * '\n');
    return ~(((t & ~high_bits) + ~high_bits) | t) & high_bits;
}

struct steps {
    static std::uint64_t marks(const unsigned char *p, std::uint64_t *lfs) {
        std::uint64_t mask = 0;
        std::uint64_t lf_mask = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            std::uint64_t x = word_at(p + 8 * k);
            std::uint64_t lf = lf_bytes(x);
            mask |= std::uint64_t{gather(x | lf)} << 8 * k;
            lf_mask |= std::uint64_t{gather(lf)} << 8 * k;
        }
        *lfs = lf_mask;
        return mask;
    }
    static byte_summary summarize(const unsigned char *p, std::size_t n) {
        return print_pass::summarize_bytes_one_by_one(p, n);
    }
    using saved_tally = print_pass::saved_by_bytes<steps>;
    static std::uint64_t line_marks(const unsigned char *p, std::uint64_t *odd) {
        const print_pass::byte_weights &w = print_pass::weights();
        std::uint64_t lfs = 0;
        std::uint64_t odd_bytes = 0;
        for (std::size_t i = 0; i < print_pass::window; ++i) {
            lfs |= std::uint64_t{p[i] == '\n'} << i;
            odd_bytes |= std::uint64_t{w.odd[p[i]]} << i;
        }
        *odd = odd_bytes;
        return lfs;
    }
    static std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to) {
        return print_pass::list_by_table(mask, base, to);
    }
};

} // namespace

namespace print_pass {
extern const kernels portable_kernels = kernels_of<steps>("portable");
} // namespace print_pass
