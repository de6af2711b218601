/*
 * Holds choose_sayings against a hand-traced result and against a second, plainer form of the same
 * draws. Both forms take their values from one shared generator, so it is seeded before each run,
 * and a run leaves it where its last draw ended. Reading one more value afterwards thus tells
 * whether two runs drew equally often, repeats included.
 */
#include "selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills the array with -7 beforehand, so that an entry choose_sayings does not clear shows up in
// the result.
std::vector<std::int16_t> choose(std::uint16_t seed, std::int16_t available,
                                 std::int16_t requested) {
    generator::srand(seed);
    std::vector<std::int16_t> order(static_cast<std::size_t>(available), -7);
    choose_sayings(order.data(), available, requested);
    return order;
}

// The draws as they are written down: one pick after another, each drawing
// again after a repeat, with the plain remainder.
std::vector<std::int16_t> choose_as_written(std::uint16_t seed, std::int16_t available,
                                            std::int16_t requested) {
    generator::srand(seed);
    std::vector<std::int16_t> order(static_cast<std::size_t>(available), 0);
    // Without this cut, a request above available would loop for ever once every counter is past
    // 0.
    if (requested >= available)
        requested = static_cast<std::int16_t>(available - 1);
    for (int pick = 0; pick < requested; ++pick) {
        for (;;) {
            int k = generator::rand() % available;
            // The counter stops at 32767 rather than wrap to negative and climb back to 1, which
            // would pass for a first hit.
            if (order[static_cast<std::size_t>(k)] < INT16_MAX)
                ++order[static_cast<std::size_t>(k)];
            if (order[static_cast<std::size_t>(k)] == 1)
                break;
        }
    }
    return order;
}

// Counts entries, not draws: a counter of 2 is still one saying. A leftover -7 would count too.
int chosen(const std::vector<std::int16_t> &order) {
    int n = 0;
    for (auto c : order)
        n += c != 0;
    return n;
}

TEST(Generator, SeedZeroGivesTheKnownFirstValues) {
    generator::srand(0);
    EXPECT_EQ(generator::rand(), 0);   // state 1
    EXPECT_EQ(generator::rand(), 346); // state 22695478
    EXPECT_EQ(generator::rand(), 130); // state >> 16 is 32898: the top bit must go
}

TEST(Generator, ReseedingRestartsTheSequenceAndClearsTheHighBits) {
    generator::srand(0xFFFF);
    for (int i = 0; i < 1000; ++i)
        generator::rand();
    generator::srand(0xFFFF);
    std::int16_t first = generator::rand();
    EXPECT_EQ(first, 19674); // from the state 65535, not a leftover high half
}

TEST(Seed, LowSixteenBitsOfTheClockShiftedRightByOne) {
    EXPECT_EQ(seed_from_time(0), 0);
    EXPECT_EQ(seed_from_time(1), 0);
    EXPECT_EQ(seed_from_time(2), 1);
    EXPECT_EQ(seed_from_time(65535), 32767);
    EXPECT_EQ(seed_from_time(65536), 0);
    // 1700000000 modulo 65536 is 61696, and half of that is 30848.
    EXPECT_EQ(seed_from_time(1700000000), 30848);
}

TEST(ChooseSayings, SeedZeroThreeOfTenRepeatsADrawAndMarksItTwice) {
    // Draws 0, 6, 0 (again), 2 from the values 0, 346, 130, ... modulo 10.
    auto order = choose(0, 10, 3);
    // 346 % 10 = 6, while 130 % 10 = 0 takes the first counter to 2 and forces a fourth draw.
    EXPECT_EQ(order, (std::vector<std::int16_t>{2, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(ChooseSayings, MatchesTheDrawsAsWrittenForCountsOfEveryShape) {
    // Counts small and large, at and beside powers of two; requests of three,
    // of half the sayings and of all but one (the most repeats). The
    // counters, repeats included, and the generator's next value must be the
    // same.
    for (std::int16_t available : {2, 3, 7, 10, 255, 256, 257, 1000, 16384, 21845, 32766, 32767}) {
        // A request of 3 is more than 2 sayings allow, so there it is cut to 1.
        for (std::int16_t requested : {std::int16_t{3}, static_cast<std::int16_t>(available / 2),
                                       static_cast<std::int16_t>(available - 1)}) {
            // 32767 is the highest seed that the clock can give, since its low 16 bits are halved.
            for (std::uint16_t seed : {0, 1, 12345, 32767}) {
                auto expected = choose_as_written(seed, available, requested);
                // Taken now, since the next run reseeds the generator.
                std::int16_t expected_next = generator::rand();
                EXPECT_EQ(choose(seed, available, requested), expected)
                    << available << " " << requested << " " << seed;
                EXPECT_EQ(generator::rand(), expected_next)
                    << available << " " << requested << " " << seed;
            }
        }
    }
}

TEST(ChooseSayings, RequestIsCutToOneLessThanAvailable) {
    for (std::int16_t requested : {10, 11, 32767}) {
        auto order = choose(99, 10, requested);
        EXPECT_EQ(chosen(order), 9) << requested;
    }
    auto all_but_one = choose(99, 32767, 32767);
    EXPECT_EQ(chosen(all_but_one), 32766);
}

TEST(ChooseSayings, NothingIsDrawnForZeroNegativeOrASingleSaying) {
    for (std::int16_t requested : {0, -1, -32768}) {
        generator::srand(5);
        std::vector<std::int16_t> order(10, -7);
        choose_sayings(order.data(), 10, requested);
        EXPECT_EQ(order, std::vector<std::int16_t>(10, 0)) << requested;
        std::int16_t next = generator::rand();
        // After a fresh seed the first value must equal the one taken above; a draw in between
        // would have moved the generator on.
        generator::srand(5);
        EXPECT_EQ(next, generator::rand()) << "a draw was made for " << requested;
    }
    // A single saying cuts the request to 0, yet its entry must still be cleared from -7.
    EXPECT_EQ(choose(5, 1, 3), std::vector<std::int16_t>{0});
}

TEST(ChooseSayings, DrawsConsumeOneValuePerTryAndNothingElse) {
    generator::srand(0);
    for (int i = 0; i < 4; ++i)
        generator::rand();
    std::int16_t expected_next = generator::rand();
    generator::srand(0);
    std::vector<std::int16_t> order(10);
    choose_sayings(order.data(), 10, 3); // four draws: 0, 6, 0, 2
    EXPECT_EQ(generator::rand(), expected_next);
}

} // namespace
