/*
 * End-to-end tests of the command: they put a VESPIK.CMP into a fresh directory, run the program
 * there and compare its output, error text and exit status. Most pin the clock, because the second
 * fixes the seed and so the sayings chosen. ten_sayings and ten_printed go together by index, and
 * printed joins the expected entries, so a change to one table needs the same change in the other.
 */
#include "command_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Ten sayings: word codes, a CR inside a line, bytes above the table.
const std::string ten_sayings = "10\r\n"
                                "\x86 \x88 a \x82.\n"     // 0
                                "Line one\r\n"            // 1
                                "\xa8 \x88 \xa9.\n"       // 2
                                "\xd8 raw \xff\n"         // 3
                                "four\n"                  // 4
                                "\x93 \xb7 \x88 round.\n" // 5
                                "six\n"                   // 6
                                "seven\n"                 // 7
                                "\x8b \x8d \x80\n"        // 8
                                "nine\n";                 // 9

// Entry k is line k of ten_sayings as it must come out, plus one more LF. Codes become words, so
// \x86 \x88 a \x82 gives "Evolution is a theory", while the CR and the bytes from 0xD8 up stay as
// they are.
const std::vector<std::string> ten_printed = {
    "Evolution is a theory.\n\n",
    "Line one\r\n\n",
    "God is Creator.\n\n",
    "\xd8 raw \xff\n\n",
    "four\n\n",
    "The world is round.\n\n",
    "six\n\n",
    "seven\n\n",
    "evidence for evolution\n\n",
    "nine\n\n",
};

// Give the lines in ascending order: sayings come out in file order, whatever order they were
// drawn in.
std::string printed(std::initializer_list<int> lines) {
    std::string text;
    for (int line : lines)
        text += ten_printed[static_cast<std::size_t>(line)];
    return text;
}

// The low 16 bits of this second are 61696, and half of that is the seed.
const long long pinned_second = 1700000000; // seed 30848

// Passing std::nullopt as the clock leaves the program with the real time.
command vespik_in(const std::string &dir, std::vector<std::string> args = {},
                  std::optional<long long> clock = pinned_second) {
    return command{VESPIK_PROGRAM, std::move(args), dir, clock, "", "", false};
}

std::string dir_with(const std::string &file_bytes) {
    std::string dir = make_temp_dir();
    write_file(dir + "/VESPIK.CMP", file_bytes);
    return dir;
}

// Only the first argument counts, read as a leading number whose low 16 bits are taken as signed:
// 65539 gives 3, 4294967298 gives 2, and 32768 turns negative and prints nothing. Requests of 9,
// 10 and 32767 all print nine sayings, since one of the ten is always left out.
TEST(Command, ArgumentFormsAtAPinnedSecond) {
    struct argument_case {
        std::vector<std::string> args;
        std::string out;
    };
    // At this second the draws choose line 3 first, then 0, then 8.
    const argument_case cases[] = {
        {{}, printed({3})},
        {{"1"}, printed({3})},
        {{"2"}, printed({0, 3})},
        {{"3"}, printed({0, 3, 8})},
        {{"+3"}, printed({0, 3, 8})},
        {{" \t3"}, printed({0, 3, 8})},
        {{"2x"}, printed({0, 3})},
        {{"3", "1", "junk"}, printed({0, 3, 8})},
        {{"65537"}, printed({3})},
        {{"65539"}, printed({0, 3, 8})},
        {{"4294967298"}, printed({0, 3})},
        {{"9"}, printed({0, 1, 2, 3, 5, 6, 7, 8, 9})},
        {{"10"}, printed({0, 1, 2, 3, 5, 6, 7, 8, 9})},
        {{"32767"}, printed({0, 1, 2, 3, 5, 6, 7, 8, 9})},
        {{"0"}, ""},
        {{"-2"}, ""},
        {{"abc"}, ""},
        {{""}, ""},
        {{"32768"}, ""},
        {{"65535"}, ""},
        {{"x5"}, ""},
    };
    std::string dir = dir_with(ten_sayings);
    for (const auto &c : cases) {
        auto r = run(vespik_in(dir, c.args));
        std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.err, "") << shown;
        EXPECT_EQ(r.status, 0) << shown;
    }
}

TEST(Command, TheChoiceFollowsTheClockInTwoSecondSteps) {
    std::string dir = dir_with(ten_sayings);
    EXPECT_EQ(run(vespik_in(dir, {"9"}, 0)).out, printed({0, 1, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(run(vespik_in(dir, {"3"}, 0)).out, printed({0, 2, 6}));
    EXPECT_EQ(run(vespik_in(dir, {"1"}, 2)).out, printed({6}));
    EXPECT_EQ(run(vespik_in(dir, {"1"}, 3)).out, printed({6}));
    EXPECT_EQ(run(vespik_in(dir, {"1"}, 65536 + 2)).out, printed({6}));
}

TEST(Command, WithTheRealClockPrintsOneSayingOfTheFile) {
    std::string dir = dir_with(ten_sayings);
    auto r = run(vespik_in(dir, {}, std::nullopt));
    EXPECT_EQ(r.status, 0);
    // The second is unknown here, so the output only has to equal one whole entry of the table.
    bool found = false;
    for (const auto &saying : ten_printed)
        found = found || r.out == saying;
    EXPECT_TRUE(found) << r.out;
}

// A count of 1 leaves nothing to choose, and 65537 keeps only its low 16 bits, which are 1. The
// other two files have no body: in "3\n\n\n" the empty lines belong to the head, so the chosen
// numbers have no line to print.
TEST(Command, ASingleSayingOrAHeadOnlyPrintsNothing) {
    for (const char *file : {"1\nonly\n", "65537\nonly\n", "5\n", "3\n\n\n"}) {
        auto r = run(vespik_in(dir_with(file), {"3"}));
        EXPECT_EQ(r.out, "") << file;
        EXPECT_EQ(r.err, "") << file;
        EXPECT_EQ(r.status, 0) << file;
    }
}

TEST(Command, LinesPastTheCountAreNeverPrinted) {
    // Two sayings, then lines that the count does not cover.
    std::string dir = dir_with("2\nfirst\nsecond\nthird\nfourth\n");
    // Steps of two give a new seed each time, 0 to 19. The request for 5 is cut to 1, so exactly
    // one of the two counted lines may appear.
    for (long long second = 0; second < 40; second += 2) {
        auto r = run(vespik_in(dir, {"5"}, second));
        EXPECT_TRUE(r.out == "first\n\n" || r.out == "second\n\n") << r.out;
        EXPECT_EQ(r.status, 0);
    }
}

// The message is expected on standard output, not standard error. The dangling link covers a name
// that exists in the directory but still cannot be opened.
TEST(Command, MissingFileGivesTheMessageAndStatusTen) {
    const std::string message = "I can't open file: VESPIK.CMP!\n";
    std::string empty = make_temp_dir();
    std::string dangling = make_temp_dir();
    ASSERT_EQ(symlink("nowhere", (dangling + "/VESPIK.CMP").c_str()), 0);
    std::vector<std::string> dirs{empty, dangling};
    if (geteuid() != 0) { // root reads any file, so the permission case cannot be made
        std::string unreadable = dir_with(ten_sayings);
        chmod((unreadable + "/VESPIK.CMP").c_str(), 0);
        dirs.push_back(unreadable);
    }
    for (const auto &dir : dirs) {
        auto r = run(vespik_in(dir, {"3"}));
        EXPECT_EQ(r.out, message) << dir;
        EXPECT_EQ(r.err, "") << dir;
        EXPECT_EQ(r.status, 10) << dir;
    }
}

// The first four heads hold no digits where the number should stand. The others give a count below
// 1 once cut to 16 bits: 32768 becomes -32768 and 65536 becomes 0.
TEST(Command, MalformedHeadIsOneLineOnStandardError) {
    const char *heads[] = {"",          " \r\n",      "+\nabc\n",      "abc\ndef\n",
                           "0\na\nb\n", "-3\na\nb\n", "32768\na\nb\n", "65536\na\nb\n"};
    for (const char *head : heads) {
        auto r = run(vespik_in(dir_with(head), {"1"}));
        EXPECT_EQ(r.out, "") << head;
        EXPECT_EQ(r.status, 1) << head;
        EXPECT_EQ(r.err.rfind("vespik: VESPIK.CMP: malformed sayings file: ", 0), 0u) << r.err;
        // The first LF must be the last byte, so the message is a single line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// On Linux a directory can be opened for reading but not read, so this gets past the open that
// gives status 10 and fails at the first read.
TEST(Command, ReadErrorNamesTheFileAndTheReason) {
    std::string dir = make_temp_dir();
    ASSERT_EQ(mkdir((dir + "/VESPIK.CMP").c_str(), 0755), 0);
    auto r = run(vespik_in(dir, {"3"}));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vespik: VESPIK.CMP: Is a directory\n");
    EXPECT_EQ(r.status, 1);
}

// Writing to /dev/full fails with "No space left on device". Three short sayings fit in a usual
// stream buffer, so their error may show only at the final flush, while 2999 sayings of over 500
// bytes each, about 1.5 MB, meet it midway. Comparing the whole error text proves that it is
// reported once.
TEST(Command, WriteErrorIsReportedOnceAndFails) {
    std::string big = "3000\n";
    for (int i = 0; i < 3000; ++i)
        big += std::string(500, 'a' + i % 26) + " \x80\n";
    for (const auto &[file, arg] : {std::pair{ten_sayings, "3"}, std::pair{big, "2999"}}) {
        auto c = vespik_in(dir_with(file), {arg});
        c.output_path = "/dev/full";
        auto r = run(c);
        EXPECT_EQ(r.err, "vespik: standard output: No space left on device\n");
        EXPECT_EQ(r.status, 1);
    }
}

// With descriptor 1 free, a file the program opens can take that number. The reason is therefore
// left unchecked, and only the prefix, the single line and the status are compared.
TEST(Command, ClosedStandardOutputIsAFailure) {
    auto c = vespik_in(dir_with(ten_sayings), {"3"});
    c.close_output = true;
    auto r = run(c);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("vespik: standard output: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

} // namespace
