// What every set of loops does a byte at a time, or with no vector at all:
// included by each set's source inside its own namespace (hence no guard
// and no includes of its own), so that each set's copy is built for its own
// instruction set. Needs print_pass/kernels.h before it.

// Bits below n of a window's mask: those of the bytes in the range.
inline std::uint64_t bits_below(std::size_t n) {
    return n < window ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0};
}

// The number of bits set: one instruction where the unit has it, otherwise a
// few in the word itself (not libgcc's call, whose library would cost every
// run its loading).
inline unsigned bits_in(std::uint64_t x) {
#if defined(__POPCNT__) || defined(__aarch64__)
    return static_cast<unsigned>(__builtin_popcountll(x));
#else
    x -= x >> 1 & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + (x >> 2 & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>(x * 0x0101010101010101u >> 56);
#endif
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
    const unsigned char *last = nullptr; // the bytes added last
    void add(const unsigned char *p, std::size_t n) {
        sum += summarize_bytes_one_by_one(p, n).saved;
        last = p;
    }
    // What the first n bytes added last save.
    std::uint64_t last_upto(std::size_t n) const {
        const byte_weights &w = weights();
        std::uint64_t saved = 0;
        for (std::size_t i = 0; i < n; ++i)
            saved += w.saved[last[i]];
        return saved;
    }
    std::uint64_t total() const {
        return sum;
    }
};
