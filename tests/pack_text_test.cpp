// What pack says about the text it reads: every problem of a text in one run,
// warnings for empty sayings, and collections of entries between delimiter
// lines.
#include "sayings_file.h"
#include "streams.h"
#include "vespik_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// bytes is filled only when pack succeeds, so it is empty for a refused text whatever had been
// written by then.
struct packed_text {
    bool done = false;
    std::string bytes;
    std::string findings; // one line each, as vespik-file words them
};

// Runs pack from and to memory and collects what it reports. Without a delimiter each line is a
// saying. An empty delimiter is something else: it divides the text at blank lines.
packed_text pack_of(const std::string &text,
                    const std::optional<std::string> &delimiter = std::nullopt) {
    packed_text result;
    std::FILE *in = stream_of(text);
    memory_output out;
    {
        // The inner block ends the life of this object before the memory behind it is read below,
        // so whatever its destructor still does is over by then.
        vespik_file::output_file to(out.stream, "memory");
        vespik_file::failure why;
        result.done = vespik_file::pack(
            in, "t.txt", to,
            [&](const vespik_file::finding &f) {
                result.findings += f.line == 0 ? "t.txt: "
                                               : "t.txt:" + std::to_string(f.line) + ":" +
                                                     std::to_string(f.column) + ": ";
                result.findings += std::string(f.kind) + ": " + f.what + "\n";
            },
            &why, delimiter);
        // A refused text is told through findings and a false result. why is for files that fail,
        // so it must stay empty even when done is false.
        EXPECT_EQ(why.file, "");
    }
    std::fclose(in);
    if (result.done)
        result.bytes = out.text();
    return result;
}

// The common start of the three hints below. It must stay above them, since strings in one source
// file are built from top to bottom and the others copy it.
const std::string hint = "t.txt: hint: a sayings file holds 7-bit text only, since bytes of 0x80 "
                         "and up stand for words; ";
// At most one hint is expected for a text, and it comes last. This one is for texts whose 8-bit
// bytes all form UTF-8 characters, the next for texts where none do, and the mixed one for texts
// that hold both kinds.
const std::string utf8_hint =
    hint + "to convert UTF-8 text, try iconv -f UTF-8 -t ASCII//TRANSLIT\n";
const std::string latin1_hint =
    hint + "the text is not UTF-8: if it is Latin-1, try iconv -f LATIN1 -t ASCII//TRANSLIT\n";
const std::string mixed_hint = hint + "the text is UTF-8 but for the bytes named as not: mend "
                                      "those, then try iconv -f UTF-8 -t ASCII//TRANSLIT\n";
// Blank lines and lines of only white space are warned about separately, and each kind is listed
// and counted by itself.
const std::string empty_saying = "warning: empty saying (a blank line): when vespik chooses it, "
                                 "it prints only an empty line\n";
const std::string white_saying = "warning: the saying is only white space: when vespik chooses "
                                 "it, it prints only blanks\n";
const std::string not_utf8 = " is not 7-bit text, nor part of a UTF-8 character\n";
// Follows the name of the control byte, as in "control byte 0x07 (bell)". It is a warning only:
// the byte is packed as it is.
const std::string control = " in the saying: vespik prints it as it is, and a terminal does not "
                            "show it as text\n";

// The same finding for count lines from first on, at column.
std::string listed_lines_of(int first, int count, const std::string &finding, int column = 1) {
    std::string lines;
    for (int line = first; line < first + count; ++line)
        lines += "t.txt:" + std::to_string(line) + ":" + std::to_string(column) + ": " + finding;
    return lines;
}

std::string lines_of(const std::string &line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// Goes with a text of lines "x" and U+00E9: the x is column 1, so the character starts at column 2
// in each. Lines count from 1.
std::string eight_bit_errors(int count) {
    std::string errors;
    for (int line = 1; line <= count; ++line)
        errors +=
            "t.txt:" + std::to_string(line) + ":2: error: character U+00E9 is not 7-bit text\n";
    return errors;
}

TEST(PackText, ReportsEveryProblemOfTheTextInOneRun) {
    // findings is compared as one string, so the order of the messages counts as much as their
    // words. A refused text still gets its warnings, in place among the errors.
    struct text_case {
        const char *name;
        std::string text;
        bool packed; // written, with warnings only
        std::string findings;
    };
    const text_case cases[] = {
        {"several lines of 8 bits, the first byte of each",
         "A \xe2\x80\x94 dash\nplain\nsmart \xe2\x80\x9cquotes\xe2\x80\x9d\n\xc2\xa0lead\n", false,
         "t.txt:1:3: error: character U+2014 (em dash) is not 7-bit text\n"
         "t.txt:3:7: error: character U+201C (curly opening double quote) is not 7-bit text\n"
         "t.txt:4:1: error: character U+00A0 (no-break space) is not 7-bit text\n" +
             utf8_hint},
        {"UTF-8 of two, three and four bytes",
         "caf\xc3\xa9\nwait\xe2\x80\xa6\n\xe2\x80\x93\n\xe2\x80\x99s\nx\xf0\x9f\x98\x80\n", false,
         "t.txt:1:4: error: character U+00E9 is not 7-bit text\n"
         "t.txt:2:5: error: character U+2026 (ellipsis, three dots as one character) is not 7-bit "
         "text\n"
         "t.txt:3:1: error: character U+2013 (en dash) is not 7-bit text\n"
         "t.txt:4:1: error: character U+2019 (curly closing single quote or apostrophe) is not "
         "7-bit text\n"
         "t.txt:5:2: error: character U+1F600 is not 7-bit text\n" +
             utf8_hint},
        {"a byte order mark at the start, and one further on",
         "\xef\xbb\xbf"
         "First\n\xef\xbb\xbfsecond\n",
         false,
         "t.txt:1:1: error: the text starts with a UTF-8 byte order mark, which is not 7-bit "
         "text\n"
         "t.txt:2:1: error: character U+FEFF (byte order mark) is not 7-bit text\n" +
             utf8_hint},
        {"bytes that are no UTF-8: Latin-1, cut short, overlong, a surrogate, past U+10FFFF",
         "na\xefve\nend\xe2\x80\ntwo\xe2\x80 x\n\xc0\xaf\n\xed\xa0\x80\n\xf4\x90\x80\x80\n\x80\n",
         false,
         "t.txt:1:3: error: byte 0xEF" + not_utf8 + "t.txt:2:4: error: byte 0xE2" + not_utf8 +
             "t.txt:3:4: error: byte 0xE2" + not_utf8 + "t.txt:4:1: error: byte 0xC0" + not_utf8 +
             "t.txt:5:1: error: byte 0xED" + not_utf8 + "t.txt:6:1: error: byte 0xF4" + not_utf8 +
             "t.txt:7:1: error: byte 0x80" + not_utf8 + latin1_hint},
        {"UTF-8 but for one byte", "caf\xc3\xa9\nna\xefve\n", false,
         "t.txt:1:4: error: character U+00E9 is not 7-bit text\n"
         "t.txt:2:3: error: byte 0xEF" +
             not_utf8 + mixed_hint},
        {"20 lines: all shown", lines_of("x\xc3\xa9\n", 20), false,
         eight_bit_errors(20) + utf8_hint},
        {"21 lines: the last one counted", lines_of("x\xc3\xa9\n", 21), false,
         eight_bit_errors(20) +
             "t.txt:21:2: error: 1 more line holds bytes of 0x80 or above, the first of them "
             "here\n" +
             utf8_hint},
        {"25 lines: 20 shown, then how many more", lines_of("x\xc3\xa9\n", 25), false,
         eight_bit_errors(20) +
             "t.txt:21:2: error: 5 more lines hold bytes of 0x80 or above, the first of them "
             "here\n" +
             utf8_hint},
        // Columns count from the line's start, not from the block read:
        // one character across the end of the first block, one byte far past it.
        {"8-bit bytes past the first block of a long line",
         "b\n" + std::string(65533, 'a') + "\xc3\xa9\n" + std::string(140000, 'a') + "\xe9\n",
         false,
         "t.txt:2:65534: error: character U+00E9 is not 7-bit text\n"
         "t.txt:3:140001: error: byte 0xE9" +
             not_utf8 + mixed_hint},
        {"with the other refusals, in order", " lead \xe9\n", false,
         "t.txt:1:1: error: the first saying starts with white space (byte 0x20): the count at "
         "the head of the file would swallow it\n"
         "t.txt:1:7: error: byte 0xE9" +
             not_utf8 +
             "t.txt:2:1: error: only one saying: a sayings file needs at least 2, since vespik "
             "never prints the last one left\n" +
             latin1_hint},
        {"blank and white-space lines", "a\n\nb\n \t\n\r\n\r\r\n\n", true,
         "t.txt:2:1: " + empty_saying + "t.txt:4:1: " + white_saying + "t.txt:5:1: " +
             empty_saying + "t.txt:6:1: " + white_saying + "t.txt:7:1: " + empty_saying},
        {"a last line of blanks without LF", "a\nb\n  ", true, "t.txt:3:1: " + white_saying},
        {"control bytes: the first of each line, TAB and CR pass, packed all the same",
         "a\tb\bc\bc\nd\x1b[1m\x7f\ne\rf\x01\n", true,
         "t.txt:1:4: warning: control byte 0x08 (backspace)" + control +
             "t.txt:2:2: warning: control byte 0x1B (escape)" + control +
             "t.txt:3:4: warning: control byte 0x01" + control},
        {"25 empty sayings and 22 of white space: 20 of each listed, then how many more of each",
         "a\n" + lines_of("\n", 25) + lines_of(" \n", 22), true,
         listed_lines_of(2, 20, empty_saying) + listed_lines_of(27, 20, white_saying) +
             "t.txt:22:1: warning: 5 more lines of empty sayings, the first of them here\n"
             "t.txt:47:1: warning: 2 more lines of sayings of only white space, the first of "
             "them here\n"},
        {"21 lines with control bytes", "a\n" + lines_of("x\x07\n", 21), true,
         listed_lines_of(2, 20, "warning: control byte 0x07 (bell)" + control, 2) +
             "t.txt:22:2: warning: 1 more line holds control bytes, the first of them here\n"},
        {"warnings among errors", "a\n\nb\xc3\xa9\n", false,
         "t.txt:2:1: " + empty_saying + "t.txt:3:2: error: character U+00E9 is not 7-bit text\n" +
             utf8_hint},
    };
    // Each text is packed in a single call, so all its findings have to come from one run and not
    // one at a time as the user mends them.
    for (const auto &c : cases) {
        auto result = pack_of(c.text);
        EXPECT_EQ(result.done, c.packed) << c.name;
        EXPECT_EQ(result.findings, c.findings) << c.name;
        if (!c.packed) {
            EXPECT_EQ(result.bytes, "") << c.name;
        }
    }
}

TEST(PackText, EntriesBetweenDelimiterLinesBecomeOneLineEach) {
    // The findings default to empty, which means that the text must be packed without even a
    // warning.
    struct entry_case {
        const char *name;
        std::string text;
        std::string delimiter;
        std::string sayings; // what the file holds, as lines of text, when it is written
        std::string findings = "";
    };
    const entry_case cases[] = {
        {"an indented attribution",
         "Doubt is a teacher.\n    -- Someone, 1901\n%\nThe second\n  saying.\n%\n", "%",
         "Doubt is a teacher. -- Someone, 1901\nThe second saying.\n"},
        {"CR LF", "one\r\n  two\r\n%\r\nthree\r\n%\r\n", "%", "one two\nthree\n"},
        {"empty entries, and runs of white space", "%\n%\n  \n\n%\na \t b\f\vc  \n%\n\n%\nd\n%\n",
         "%", "a b c\nd\n"},
        {"no final delimiter", "a\n%\nb\n  c", "%", "a\nb c\n"},
        {"only a line that is exactly the delimiter divides", "a\n% \n%%\n %\nb\n%\nc\n", "%",
         "a % %% % b\nc\n"},
        {"a delimiter of its own, with CR LF", "a\n-- x\n--\nb\n--\r\n", "--", "a -- x\nb\n"},
        {"paragraphs", "a b\n c\n\n\nd\n\r\ne\n", "", "a b c\nd\ne\n"},
        {"a delimiter beyond 7 bits leaves no trace", "a\n\xe2\x80\x94\nb\n", "\xe2\x80\x94",
         "a\nb\n"},
        {"problems at their places in the text", "ok\n%\n  caf\xc3\xa9\n  then \xe2\x80\x94\n%\n",
         "%", "",
         "t.txt:3:6: error: character U+00E9 is not 7-bit text\n"
         "t.txt:4:8: error: character U+2014 (em dash) is not 7-bit text\n" +
             utf8_hint},
        {"too few entries, at the end of the text", "%\n  only\n\n%\n", "%", "",
         "t.txt:5:1: error: only one saying: a sayings file needs at least 2, since vespik never "
         "prints the last one left\n"},
        {"too many entries, at the first byte of the one too many",
         lines_of("x\n%\n", 32767) + "%\n  y\n", "%", "",
         "t.txt:65536:3: error: more than 32767 sayings: a sayings file holds at most 32767\n"},
    };
    for (const auto &c : cases) {
        auto result = pack_of(c.text, c.delimiter);
        EXPECT_EQ(result.findings, c.findings) << c.name;
        // Holds because the findings in this table are errors or the hints that go with them. A
        // case with only a warning would be packed and would need a field of its own.
        EXPECT_EQ(result.done, c.findings.empty()) << c.name;
        if (c.findings.empty()) {
            // The same bytes as packing the sayings one per line.
            auto lines = pack_of(c.sayings);
            // Checks the expected text itself: sayings that drew a warning or an error would be a
            // poor measure for the entries.
            EXPECT_EQ(lines.findings, "") << c.name;
            EXPECT_EQ(result.bytes, lines.bytes) << c.name;
        }
    }
}

} // namespace
