// no_text_in and no_text_or_lf for the window of generic.h, by two lookups
// of sixteen entries, one by each half of a byte: for units with a lookup
// instruction (pshufb), which costs fewer steps than the compares. Any set
// of bytes whose high halves fall in at most eight classes (the low halves
// that they take) is such a pair of tables: the high half gives the bit of
// its class, the low half those of the classes that take it, and a byte is
// in the set when the two meet. Included by a set's source inside its own
// namespace, after its window and
//   flags lookup_halves(bytes x, const std::uint8_t *high, const std::uint8_t *low):
//     the bytes of x where high[their high half] and low[their low half]
//     share a bit.

struct half_tables {
    std::uint8_t high[16];
    std::uint8_t low[16];
    bool fits = true; // no more than eight classes
};

template <class F> consteval half_tables halves_of(F in_set) {
    half_tables t{};
    std::uint16_t classes[8]{};
    unsigned used = 0;
    for (unsigned h = 0; h < 16; ++h) {
        unsigned lows = 0;
        for (unsigned l = 0; l < 16; ++l)
            lows |= in_set(static_cast<int>(h << 4 | l)) ? 1u << l : 0u;
        if (lows == 0)
            continue;
        unsigned c = 0;
        while (c < used && classes[c] != lows)
            ++c;
        if (c == used) {
            if (used == 8) {
                t.fits = false;
                return t;
            }
            classes[used++] = static_cast<std::uint16_t>(lows);
        }
        t.high[h] = static_cast<std::uint8_t>(1u << c);
        for (unsigned l = 0; l < 16; ++l)
            if ((lows >> l & 1) != 0)
                t.low[l] = static_cast<std::uint8_t>(t.low[l] | 1u << c);
    }
    return t;
}

inline constexpr half_tables no_text_halves = halves_of([](int b) { return no_text(b); });
inline constexpr half_tables no_text_or_lf_halves =
    halves_of([](int b) { return no_text(b) || b == '\n'; });
static_assert(no_text_halves.fits && no_text_or_lf_halves.fits,
              "the bytes that are no text must fall in eight classes of high halves");

[[gnu::always_inline]] inline flags no_text_in(bytes x) {
    return lookup_halves(x, no_text_halves.high, no_text_halves.low);
}
[[gnu::always_inline]] inline flags no_text_or_lf(bytes x) {
    return lookup_halves(x, no_text_or_lf_halves.high, no_text_or_lf_halves.low);
}
