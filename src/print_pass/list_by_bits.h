// The listing step for units with no instruction that packs selected lanes
// but a quick count of trailing zeros: per 32-bit half of the mask, its first
// eight offsets stored with no branch (count the trailing zeros, clear the
// lowest bit, eight times), a loop only for a half with more, and the list's
// end moved by the half's bit count. Included by a set's source inside its
// own namespace, after bytewise.h.

#define PRINT_PASS_LIST_BY_BITS // for generic.h: store the offsets one by one
constexpr bool breaks_runs = false;

// One half: the upper bits stand in for an empty one, whose count is then
// 32 or more, an entry past the end that the next one overwrites.
[[gnu::always_inline]] inline std::uint16_t *list_half(std::uint32_t half, unsigned base,
                                                       std::uint16_t *to) {
    std::uint64_t m = half | ~std::uint64_t{0} << 32;
    auto count = static_cast<unsigned>(bits_in(half));
    for (unsigned k = 0; k < 8; ++k) {
        to[k] = static_cast<std::uint16_t>(base + static_cast<unsigned>(__builtin_ctzll(m)));
        m &= m - 1;
    }
    if (count > 8) [[unlikely]] {
        for (unsigned k = 8; k < count; ++k) {
            to[k] = static_cast<std::uint16_t>(base + static_cast<unsigned>(__builtin_ctzll(m)));
            m &= m - 1;
        }
    }
    return to + count;
}

[[gnu::always_inline]] inline std::uint16_t *list(std::uint64_t mask, unsigned base,
                                                  std::uint16_t *to) {
    to = list_half(static_cast<std::uint32_t>(mask), base, to);
    return list_half(static_cast<std::uint32_t>(mask >> 32), base + 32, to);
}
