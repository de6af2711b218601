// The listing step for units with no instruction that packs selected lanes,
// a byte of the mask at a time: the eight 16-bit offsets of that byte's bits
// from offsets (kernels.h), each with base added, go out whole. Included by
// a set's source inside its own namespace after it defines
// put_eight(to, at, base), which stores at[0..7] + base at to. The lookups
// cost the same however few bytes a window lists, so a byte listed to keep
// runs short costs nothing there, and the copy needs no branch.

constexpr bool breaks_runs = true;

inline std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to) {
    for (unsigned k = 0; k < 8; ++k, base += 8, mask >>= 8) {
        const offsets_of_byte &entry = offsets.of[mask & 0xFF];
        put_eight(to, entry.at, base);
        to += entry.count;
    }
    return to;
}
