#pragma once

// What the SSE2 and AVX2 loops share: the listing step through the table of
// offsets, eight 16-bit lanes a byte of the mask in one SSE2 add. Static, so
// that each source keeps a copy built for its own instruction set.

#include "print_pass_loops.h"

#include <emmintrin.h>

namespace print_pass {

static inline std::uint16_t *list_by_table_sse2(std::uint64_t mask, unsigned base,
                                                std::uint16_t *to) {
    for (unsigned k = 0; k < 8; ++k, base += 8, mask >>= 8) {
        const offsets_of_byte &entry = offsets.of[mask & 0xFF];
        __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(entry.at));
        lanes = _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(base)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), lanes);
        to += entry.count;
    }
    return to;
}

} // namespace print_pass
