// The clock past 2038, end to end. Where time_t once had 32 bits, a program
// that still reads the clock through the 32-bit time gets -1 there (the test
// shim fails as the C library does), and so chooses as at second 65535.
#include "command_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct pinned_case {
    long long second;
    const char *out; // vespik 2 on three sayings
};

const pinned_case cases[] = {
    {65535, "first\n\nsecond\n\n"},           // the choice of -1: none below makes it
    {(1LL << 31) + 4, "first\n\nthird\n\n"},  // just past the last second of 32 bits
    {(1LL << 32) + 2, "second\n\nthird\n\n"}, // past what 32 bits hold even unsigned
    {253402300799LL, "first\n\nthird\n\n"},   // the last second of the year 9999
};

TEST(Clock, SecondsPast2038ChooseByTheirLow16Bits) {
    std::string dir = make_temp_dir();
    write_file(dir + "/VESPIK.CMP", "3\nfirst\nsecond\nthird\n");
    for (const auto &pinned : cases) {
        command c;
        c.program = VESPIK_PROGRAM;
        c.args = {"2"};
        c.dir = dir;
        c.clock = pinned.second;
        auto r = run(c);
        EXPECT_EQ(r.out, pinned.out) << "at second " << pinned.second;
        EXPECT_EQ(r.err, "") << "at second " << pinned.second;
        EXPECT_EQ(r.status, 0) << "at second " << pinned.second;
    }
}

} // namespace
