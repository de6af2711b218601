#pragma once

#include <cstdint>
#include <ctime>

// The command's own generator. Its names clash with the C library's, hence
// the namespace: neither can be reached by accident without it.
namespace generator {
void srand(std::uint16_t seed);
std::int16_t rand(); // 0 to 32767
} // namespace generator

// Low 16 bits of the calendar time, shifted right by one: the seed changes
// every two seconds and repeats every 65536 seconds.
std::uint16_t seed_from_time(std::time_t t);

// Cuts requested to available - 1 when it is too large, clears the
// available counters of order and marks requested distinct sayings in it.
void choose_sayings(std::int16_t *order, std::int16_t available, std::int16_t requested);
