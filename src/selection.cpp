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
    if (requested >= available)
        requested = static_cast<std::int16_t>(available - 1);
    for (std::int16_t index = 0; index < available; ++index)
        order[index] = 0;
    // One draw a turn, index counting the sayings newly chosen: the same
    // draws in the same order as a loop per pick that draws again after a
    // repeat, without a branch on each repeat for the processor to guess.
    // The remainder comes from multiplying by a reciprocal, exact for every
    // value and divisor below 2^16: a division a turn would cost more than
    // all the rest.
    auto divisor = static_cast<std::uint32_t>(available);
    std::uint32_t reciprocal = UINT32_MAX / divisor + 1;
    for (std::int16_t index = 0; index < requested;) {
        std::uint32_t fraction = reciprocal * static_cast<std::uint32_t>(generator::rand());
        std::uint64_t scaled = std::uint64_t{fraction} * divisor;
        auto k = static_cast<std::int16_t>(scaled >> 32);
        std::int16_t count = order[k];
        index = static_cast<std::int16_t>(index + (count == 0));
        // Saturate rather than wrap, so a chosen saying can never read as free again.
        order[k] = static_cast<std::int16_t>(count + (count < INT16_MAX));
    }
}
