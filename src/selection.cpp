/*
 * A linear congruential generator with one file-wide state drives the draw: srand sets the seed,
 * and choose_sayings then calls rand until enough distinct counters are marked.
 */
#include "selection.h"

#include <cstdint>

namespace {
std::uint32_t state;
}

namespace generator {

void srand(std::uint16_t seed) {
    state = seed;
}

std::int16_t rand() {
    state = state * 22695477u + 1u;
    return static_cast<std::int16_t>((state >> 16) & 0x7FFFu);
}

} // namespace generator

std::uint16_t seed_from_time(std::time_t t) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(t) >> 1);
}

void choose_sayings(std::int16_t *order, std::int16_t available, std::int16_t requested) {
    if (available < 1)
        return;
    // One saying stays unchosen: 10 of 10 becomes 9, and a single saying gives none. A negative
    // request skips the drawing loop.
    if (requested >= available)
        requested = static_cast<std::int16_t>(available - 1);
    for (std::int16_t index = 0; index < available; ++index)
        order[index] = 0;
    for (std::int16_t index = 0; index < requested; ++index) {
        for (;;) {
            std::int16_t k = static_cast<std::int16_t>(generator::rand() % available);
            // Saturate rather than wrap, so a chosen saying can never read as free again.
            if (order[k] < INT16_MAX)
                ++order[k];
            // A repeated draw leaves 2 or more here, so another number is tried.
            if (order[k] == 1)
                break;
        }
    }
}
