// What every set of loops does a byte at a time, or with no vector at all:
// included by each set's source inside its own namespace (hence no guard
// and no includes of its own), so that each set's copy is built for its own
// instruction set. Needs print_pass/kernels.h before it.

// Bits below n of a window's mask: those of the bytes in the range.
inline std::uint64_t bits_below(std::size_t n) {
    return n < window ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0};
}

// A summary a byte at a time, for units with no faster way and for the ends
// of ranges that fill no window.
inline byte_summary summarize_bytes_one_by_one(const unsigned char *p, std::size_t n) {
    const byte_weights &w = weights();
    std::uint64_t saved = 0;
    unsigned odd = 0;
    for (std::size_t i = 0; i < n; ++i) {
        saved += w.saved[p[i]];
        odd |= w.odd[p[i]];
    }
    return {saved, odd != 0};
}

// The bytes that codes save, a byte at a time: the saved_tally of a set
// with no faster way.
struct saved_by_bytes {
    std::uint64_t sum = 0;
    void add(const unsigned char *p, std::size_t n) {
        sum += summarize_bytes_one_by_one(p, n).saved;
    }
    std::uint64_t total() const {
        return sum;
    }
};
