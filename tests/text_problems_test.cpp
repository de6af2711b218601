// The rules of a text, told by hand what a reading meets: each refusal and
// warning decided where the texts before it leave off, whatever reads it.
#include "text_problems.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vespik_file::text_place;
using vespik_file::text_rules;

// Findings as LINE:COLUMN: KIND: WHAT, one a line.
struct said {
    std::string text;
    vespik_file::reporter reporter() {
        // The function returned points at this said, which must outlive it and stay where it is.
        // Findings are appended, so text shows their order too.
        return [this](const vespik_file::finding &f) {
            text += std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
                    name_of(f.kind) + ": " + f.what + "\n";
        };
    }
};

// These two start at the colon, so that a case can put its own line and column before them.
const std::string white_first = ": error: the first saying starts with white space (byte 0x20): "
                                "the count at the head of the file would swallow it\n";
const std::string empty_first = ": error: the first saying is empty: the count at the head of "
                                "the file would swallow the empty line\n";

// A line of one byte, or an empty one, begins and ends.
void one_line(text_rules &rules, std::uint64_t line, int byte) {
    // A negative byte stands for no byte at all: the rules then get 0 with the empty flag set, not
    // the -1. The end column is the number of bytes, 0 or 1, and an empty line counts as white
    // space just as a lone space does.
    bool empty = byte < 0;
    rules.line_begins({line, 1}, empty ? 0 : byte, empty);
    rules.line_ends({{line, empty ? 0u : 1u},
                     empty ? true : byte == ' ',
                     true,
                     empty ? 0 : byte,
                     static_cast<unsigned char>(empty ? 0 : byte)});
}

// The same line is an error as the first saying of all and a warning once a text before has given
// one: a lone space is refused with 0 sayings before it, but only warned of with 1.
TEST(TextRules, TheFirstSayingIsTheFilesWhicheverTextHoldsIt) {
    struct first_case {
        long before; // sayings of the texts before
        int byte;    // of the line; -1 for an empty one
        std::string findings;
    };
    const first_case cases[] = {
        {0, ' ', "1:1" + white_first},
        {0, -1, "1:1" + empty_first},
        {0, 'a', ""},
        {1, ' ',
         "1:1: warning: the saying is only white space: when vespik chooses it, it prints only "
         "blanks\n"},
        {1, -1,
         "1:1: warning: empty saying (a blank line): when vespik chooses it, it prints only an "
         "empty line\n"},
    };
    for (const auto &c : cases) {
        said s;
        auto report = s.reporter();
        text_rules rules(report, text_place{c.before}, false, nullptr, "");
        one_line(rules, 1, c.byte);
        EXPECT_EQ(s.text, c.findings) << c.before << " " << c.byte;
        // Only an error refuses the text; the cases with a warning must leave refused() false.
        EXPECT_EQ(rules.refused(), c.findings.find("error") != std::string::npos);
        // A refused saying is counted too: 0 before and one refused line still give 1.
        EXPECT_EQ(rules.place_after().sayings_before, c.before + 1);
    }
}

TEST(TextRules, TheCountsAreOfAllTheTextsTogether) {
    const std::string only_one = "3:1: error: only one saying: a sayings file needs at least 2, "
                                 "since vespik never prints the last one left\n";
    struct count_case {
        text_place among;
        bool last;
        int lines;
        const std::string *delimiter;
        std::string findings;
    };
    const std::string percent = "%%";
    // A single entry with no delimiter line gets this error in place of only_one, not both.
    const std::string no_delimiter = "3:1: error: no line of the text is exactly %%, the "
                                     "delimiter that -d gives, so it holds one entry at most; "
                                     "give -d the line that stands between the entries\n";
    // The last case passes the limit at its second line (32766 + 2 = 32768), so its finding stands
    // at 2:1, where that line begins, and not at the end of the text.
    const count_case cases[] = {
        {{0}, true, 1, nullptr, only_one},
        {{0}, false, 1, nullptr, ""}, // the next text may bring more
        {{1}, true, 1, nullptr, ""},  // with one before it, two in all
        {{0}, true, 2, nullptr, ""},
        {{0}, true, 1, &percent, no_delimiter},
        {{0, true}, true, 1, &percent, only_one}, // a text before held the delimiter
        {{32766},
         true,
         2,
         nullptr,
         "2:1: error: more than 32767 sayings: a sayings file holds at most 32767\n"},
    };
    for (const auto &c : cases) {
        said s;
        auto report = s.reporter();
        text_rules rules(report, c.among, c.last, c.delimiter, "");
        // With a delimiter the rules are told where entries begin; without one, each line is a
        // saying of its own.
        for (int line = 1; line <= c.lines; ++line)
            if (c.delimiter == nullptr)
                one_line(rules, static_cast<std::uint64_t>(line), 'a');
            else
                rules.entry_begins({static_cast<std::uint64_t>(line), 1});
        // The end is put at 3:1 however many lines were fed, so the errors about a whole text can
        // share that place.
        rules.text_ends({3, 1}, false);
        EXPECT_EQ(s.text, c.findings) << c.among.sayings_before << " " << c.lines;
    }
}

TEST(TextRules, AFirstLineOfPercentIsNamedWithItsHintOnceARun) {
    const std::string error = "2:1: error: a saying that is only %: the text looks like "
                              "entries between lines of %\n";
    const std::string hint =
        "0:0: hint: to pack the entries between lines of %, each as one saying, say -d %\n";
    for (bool hinted : {false, true}) {
        said s;
        auto report = s.reporter();
        text_place among{1};
        among.hinted_at_percent = hinted;
        text_rules rules(report, among, true, nullptr, "");
        one_line(rules, 1, -1); // an empty saying, warned of
        one_line(rules, 2, '%');
        one_line(rules, 3, -1); // the lines between entries, not
        one_line(rules, 4, '%');
        rules.text_ends({5, 1}, false);
        EXPECT_EQ(s.text, "1:1: warning: empty saying (a blank line): when vespik chooses it, "
                          "it prints only an empty line\n" +
                              error + (hinted ? "" : hint))
            << hinted;
        // True either way, whether carried over from the place given or set by this text, so that
        // the hint is not repeated for a later text.
        EXPECT_TRUE(rules.place_after().hinted_at_percent);
    }
}

TEST(TextRules, NoTextAtAllGetsTheHintItWasGiven) {
    // The length is given because the bytes hold NULs: without it the string would stop at the
    // first one.
    const std::string numbers("\0\0\0\x02\0\0\x01\xaf\0\0\0\xbb\0\0\0\x0f\0\0\0\0\0\0\0\0", 24);
    for (const std::string hint : {"", "pack that instead"}) {
        said s;
        auto report = s.reporter();
        text_rules rules(report, text_place{}, true, nullptr, hint);
        // False means the start was turned down and its finding already reported, so no line is
        // fed and text_ends is not called.
        EXPECT_FALSE(rules.take_start(reinterpret_cast<const unsigned char *>(numbers.data()),
                                      numbers.size()));
        EXPECT_EQ(s.text, "1:1: error: not text: many of its bytes are NUL, and the bytes beside "
                          "them make no characters: it looks like binary data, such as a program "
                          "or an index\n" +
                              (hint.empty() ? "" : "0:0: hint: " + hint + "\n"));
    }
}

} // namespace
