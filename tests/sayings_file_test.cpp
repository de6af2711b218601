/*
 * Feeds literal bytes through streams and compares what comes back with fixed results. The head
 * tests read on after read_count, which shows where it left the stream. The print tests start at a
 * body without a head and pass counters indexed by line number from 0; their shared helper also
 * expects both error fields to be 0.
 */
#include "print_pass/pass.h"
#include "sayings_file.h"
#include "streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Spot checks at both ends and at words that differ only in case (the/The,
// it/It, if/If): a table shifted by one, cut short or reordered fails them.
TEST(WordTable, HasTheEightyEightWordsAtTheirCodes) {
    // Codes run from 0x80, so 88 words end at 0xD7: 0xD7 - 0x80 = 87, the last index.
    EXPECT_EQ(std::size(w), 88u);
    EXPECT_STREQ(w[0x80 - 0x80], "evolution");
    EXPECT_STREQ(w[0x81 - 0x80], "the");
    EXPECT_STREQ(w[0x93 - 0x80], "The");
    EXPECT_STREQ(w[0x97 - 0x80], "Evolutionism");
    EXPECT_STREQ(w[0xA8 - 0x80], "God");
    EXPECT_STREQ(w[0xBF - 0x80], "it");
    EXPECT_STREQ(w[0xCE - 0x80], "if");
    EXPECT_STREQ(w[0xD0 - 0x80], "It");
    EXPECT_STREQ(w[0xD7 - 0x80], "If");
}

struct head_case {
    const char *bytes;
    std::int16_t count;
    bool has_number;
    const char *rest; // what the body starts with
};

TEST(ReadCount, ReadsTheHeadAsDecimalThenSkipsAllWhiteSpace) {
    // The count keeps the low 16 bits, signed: 65537 - 65536 = 1, and -32769 + 65536 = 32767. The
    // long run of nines gives -1 because 10^n is a multiple of 65536 from n = 16 on. A lone sign
    // is consumed although no number follows, so only the line end is left.
    const head_case cases[] = {
        {"3\nabc\n", 3, true, "abc\n"},
        {"3\r\nabc\n", 3, true, "abc\n"},
        {"  \t+12\n\n\n  first\n", 12, true, "first\n"},
        {"7x\n", 7, true, "x\n"},
        {"5\n\x93 x\n", 5, true, "\x93 x\n"},
        {"4", 4, true, ""},
        {"-3\nx\n", -3, true, "x\n"},
        {"0\nx\n", 0, true, "x\n"},
        {"65537\nx\n", 1, true, "x\n"},
        {"32767\nx\n", 32767, true, "x\n"},
        {"32768\nx\n", -32768, true, "x\n"},
        {"-32768\nx\n", -32768, true, "x\n"},
        {"-32769\nx\n", 32767, true, "x\n"},
        {"65536\n", 0, true, ""},
        {"4294967298\n", 2, true, ""},
        {"0000000000000000000000000000009\nx", 9, true, "x"},
        {"99999999999999999999999999999999999999\n", -1, true, ""},
        {"", 0, false, ""},
        {" \r\n\t ", 0, false, ""},
        {"+\n", 0, false, "\n"},
        {"abc\n", 0, false, "abc\n"},
    };
    for (const auto &c : cases) {
        std::FILE *f = stream_of(c.bytes);
        head_info head;
        EXPECT_EQ(read_count(f, &head), c.count) << c.bytes;
        EXPECT_EQ(head.has_number, c.has_number) << c.bytes;
        std::string rest;
        // ch is an int so that a byte 0xFF stays distinct from EOF.
        for (int ch; (ch = std::getc(f)) != EOF;)
            rest += static_cast<char>(ch);
        EXPECT_EQ(rest, c.rest) << c.bytes;
        std::fclose(f);
    }
}

std::string print(const std::string &body, const std::vector<std::int16_t> &order) {
    std::FILE *f = stream_of(body);
    memory_output out;
    pass_result result =
        print_sayings(f, order.data(), static_cast<std::int16_t>(order.size()), out.stream);
    EXPECT_EQ(result.read_error, 0);
    EXPECT_EQ(result.write_error, 0);
    std::fclose(f);
    return out.text();
}

TEST(PrintSayings, ExpandsWordCodesWithNothingAddedAround) {
    EXPECT_EQ(print("\x93 \x82\n", {1}), "The theory\n\n");
    EXPECT_EQ(print("\x80s\x81\n", {1}), "evolutionsthe\n\n");
    EXPECT_EQ(print("\xd7\xd0.\xd7\n", {1}), "IfIt.If\n\n");
}

TEST(PrintSayings, PrintsChosenLinesInFileOrderAndDropsTheRest) {
    std::string body = "zero\none\ntwo\nthree\n";
    // A counter of 3 prints its line once, just as a 1 does.
    EXPECT_EQ(print(body, {0, 3, 0, 1}), "one\n\nthree\n\n");
    EXPECT_EQ(print(body, {1, 0, 0, 0}), "zero\n\n");
    EXPECT_EQ(print(body, {0, 0, 0, 0}), "");
}

TEST(PrintSayings, KeepsCarriageReturnsAndEmptyLinesAsTheyAre) {
    // Four line feeds follow the first CR: the line's own, its added one, then the same pair for
    // the empty line.
    EXPECT_EQ(print("a\r\n\nb\r\r\n", {1, 1, 1}), "a\r\n\n\n\nb\r\r\n\n");
}

TEST(PrintSayings, LastLineWithoutLineEndGetsNoEmptyLine) {
    EXPECT_EQ(print("a\nlast", {0, 1}), "last");
    EXPECT_EQ(print("", {1, 1}), "");
}

TEST(PrintSayings, BytesAboveTheTableGoOutUnchanged) {
    // 0xD8 is the first byte past the table. The expected literal is split because the e of
    // evolution would otherwise be read as a further hex digit of \xff.
    EXPECT_EQ(print("\xd8\xff\x80\xfe\n", {1}), "\xd8\xff"
                                                "evolution\xfe\n\n");
    // The length is given because the NUL would end a plain C string.
    EXPECT_EQ(print(std::string("a\0b\n", 4), {1}), std::string("a\0b\n\n", 5));
}

TEST(PrintSayings, LinesPastTheCountAreNeverPrinted) {
    EXPECT_EQ(print("a\nb\nc\nd\n", {0, 1}), "b\n\n");
    // A file far longer than 65536 lines: the line number must not come back round to 0.
    std::string body;
    for (int i = 0; i < 70000; ++i)
        body += "line" + std::to_string(i) + "\n";
    EXPECT_EQ(print(body, {1, 0}), "line0\n\n");
}

TEST(PrintSayings, AChosenNumberWithNoLinePrintsNothing) {
    EXPECT_EQ(print("a\nb\n", {0, 1, 1, 1}), "b\n\n");
}

} // namespace
