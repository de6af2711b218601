// vespik-file's library: pack, unpack and check on bytes in memory. What
// they find is checked as findings (pack's as vespik-file words them, check's
// as LINE:COLUMN) and summary fields; how main words the rest is the
// end-to-end suite's concern.
#include "changing_stream.h"
#include "fixtures.h"
#include "print_pass/pass.h"
#include "reference.h"
#include "reference_packer.h"
#include "sayings_file.h"
#include "streams.h"
#include "vespik_file.h"
#include "word_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vespik_file {

// EXPECT_EQ on a whole check_summary needs this operator, and it stands in the namespace of the
// type so that argument-dependent lookup finds it from inside GoogleTest. A field that is not
// listed here is not compared, so a field added to check_summary has to be added both here and in
// PrintTo, or a wrong value in it would pass unseen.
bool operator==(const check_summary &a, const check_summary &b) {
    return a.sayings == b.sayings && a.bytes == b.bytes && a.saved == b.saved &&
           a.shortest == b.shortest && a.longest == b.longest && a.problems == b.problems &&
           a.notes == b.notes && a.warnings == b.warnings;
}

// GoogleTest calls PrintTo, found through the type's namespace, when an EXPECT_EQ on summaries
// fails. Without it the failure message would show the struct as raw bytes.
void PrintTo(const check_summary &s, std::ostream *os) {
    *os << "{sayings " << s.sayings << ", bytes " << s.bytes << ", saved " << s.saved
        << ", shortest " << s.shortest << ", longest " << s.longest << ", problems " << s.problems
        << ", notes " << s.notes << ", warnings " << s.warnings << "}";
}

} // namespace vespik_file

namespace {

// Findings as LINE:COLUMN: KIND: WHAT, one a line.
vespik_file::reporter collect(std::string &into) {
    // The returned reporter holds a reference to the caller's string, so the string must outlive
    // it. Findings are appended in the order they are reported, which lets the tests check the
    // order as well as the wording.
    return [&into](const vespik_file::finding &f) {
        into += std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + name_of(f.kind) +
                ": " + f.what + "\n";
    };
}

// pack run on text in memory, as vespik-file runs it on a file named t.txt:
// the bytes it wrote, their count, and its findings one a line as
// vespik-file words them (t.txt:LINE:COLUMN: KIND: WHAT).
struct packed_text {
    // What pack returned: false when the text was refused.
    bool done = false;
    // Stays -1 when pack refused the text, which the tests use as the sign of a refusal. Otherwise
    // it is read back from the written bytes, not taken from pack.
    long sayings = -1; // the count at the head of what was written
    std::string bytes;
    std::string findings;
};

// The delimiter has three meanings: left out, each line of the text is a saying; empty, paragraphs
// divided by blank lines are the entries; anything else, lines that are exactly that string divide
// the entries.
packed_text pack_of(const std::string &text,
                    const std::optional<std::string> &delimiter = std::nullopt) {
    // All of the expectations in here are EXPECT, not ASSERT, since ASSERT needs a function that
    // returns void. A failed one is recorded and the caller still gets its result.
    packed_text result;
    std::FILE *in = stream_of(text);
    memory_output out;
    {
        vespik_file::output_file to(out.stream, "memory");
        vespik_file::failure why;
        result.done = vespik_file::pack(
            in, "t.txt", to,
            [&](const vespik_file::finding &f) {
                result.findings += f.line == 0 ? "t.txt: "
                                               : "t.txt:" + std::to_string(f.line) + ":" +
                                                     std::to_string(f.column) + ": ";
                result.findings += std::string(name_of(f.kind)) + ": " + f.what + "\n";
            },
            &why, delimiter);
        // A refused text is told through the findings and a false result, not through the failure.
        // The failure's file name therefore has to stay empty for the texts that pack refuses too;
        // it is set when the reading itself goes wrong, as when the text changes between readings.
        EXPECT_EQ(why.file, "");
    }
    std::fclose(in);
    result.bytes = out.text();
    // Only a finished file has a count at its head. Reading it from a second stream over the
    // written bytes tests the head that a reader of the file would meet.
    if (result.done) {
        head_info head;
        std::FILE *again = stream_of(result.bytes);
        result.sayings = read_count(again, &head);
        std::fclose(again);
    }
    return result;
}

// Turns unpack's true into status 0 and false into 1 and compares that with expected_status,
// printing the failure's reason on a mismatch. The text is returned in either case, so a caller's
// own comparison still runs and shows what came out.
std::string unpack_bytes(const std::string &bytes, int expected_status = 0) {
    std::FILE *in = stream_of(bytes);
    memory_output out;
    vespik_file::output_file to(out.stream, "memory");
    vespik_file::failure why;
    EXPECT_EQ(vespik_file::unpack(in, "t.CMP", to, &why) ? 0 : 1, expected_status) << why.reason;
    std::fclose(in);
    return out.text();
}

// What one run of check gives: the findings as collect words them, without a file name, and the
// summary's figures.
struct check_result {
    std::string findings;
    vespik_file::check_summary summary;
};

// Runs check on bytes in memory. The findings and the summary are both filled by the one call, so
// a test can hold the two against each other.
check_result check_bytes(const std::string &bytes) {
    std::FILE *in = stream_of(bytes);
    check_result result;
    vespik_file::failure why;
    // A broken sayings file is no failure of check: it returns true and tells of the damage as
    // findings, even for an empty file or one without a count. False would mean that the check
    // itself could not be done.
    EXPECT_TRUE(vespik_file::check(in, "t.CMP", collect(result.findings), &result.summary, &why))
        << why.reason;
    std::fclose(in);
    return result;
}

// The start of a hint, which concerns the whole text and so carries no line or column. One of the
// hint texts from the shared test headers follows it.
const std::string hint = "t.txt: hint: ";
// Begins with the kind and ends with LF, so that it can be put right after a "t.txt:LINE:COLUMN: "
// prefix and followed by the next finding.
const std::string ends_with_cr = "warning: the saying ends with a CR: unpacked and packed again, "
                                 "it is taken for a CR LF line end and lost\n";
// The second half of an error: the test puts the place and the byte before it, as in "t.txt:2:1:
// error: byte 0x80".
const std::string not_utf8 = " is not 7-bit text, nor part of a UTF-8 character\n";

// The same finding for count lines from first on, at column.
std::string listed_lines_of(int first, int count, const std::string &finding, int column = 1) {
    // The finding must bring its own kind and LF, since only the place is put before it. With
    // first 2 and count 20 the lines run from 2 to 21.
    std::string lines;
    for (int line = first; line < first + count; ++line)
        lines.append("t.txt:")
            .append(std::to_string(line))
            .append(":")
            .append(std::to_string(column))
            .append(": ")
            .append(finding);
    return lines;
}

// The line is repeated as it stands, so it must hold its own LF, or the copies would run together
// into one line.
std::string lines_of(const std::string &line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// A character of UTF-8 on each of count lines from the first on.
std::string eight_bit_errors(int count) {
    // Column 2, because the texts this goes with have a plain x before the character on each line.
    // Columns count bytes from 1.
    return listed_lines_of(1, count, "error: character U+00E9 is not 7-bit text\n", 2);
}

// One small text with several edge cases: CR LF and LF mixed, an empty third line that is warned
// of but still counted, a saying that starts with a digit, and a last line without LF that is
// given one. That makes 4 sayings, hence the 4 at the head. Blanks between words stay as bytes of
// their own between the codes.
TEST(Pack, WritesTheCountThenTheCodedLines) {
    auto packed = pack_of("The theory\r\nof evolution\n\n0 is it.");
    EXPECT_EQ(packed.findings, "t.txt:3:1: " + empty_saying);
    EXPECT_EQ(packed.sayings, 4);
    EXPECT_EQ(packed.bytes, "4\n\x93 \x82\n\x85 \x80\n\n0 \x88 \xbf.\n");
}

TEST(Pack, RoundTripsThroughUnpack) {
    struct text_case {
        // An empty back stands for a text that pack must refuse. No accepted text can be meant by
        // it, as a packed file has at least two sayings and so unpacks to at least two line ends.
        std::string text, back;
    };
    // What comes back differs from the text only in its line ends: a missing last LF is added, and
    // the one CR right before an LF is dropped as part of the line end. So "a\r\r\n" comes back as
    // "a\r\n", while the CR inside "b\rc" stays. A CR at the very end with no LF after it is part
    // of the saying and gets an LF behind it. Lines that look like a number, such as -5 and 7,
    // must not be mistaken for the count.
    const text_case cases[] = {
        {"a\nb\n", "a\nb\n"},
        {"a\nb", "a\nb\n"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\r\r\nb\rc\n", "a\r\nb\rc\n"},
        {"-5 is the theory\n+3\n\n\n", "-5 is the theory\n+3\n\n\n"},
        {"7\n  leading blanks stay on later lines\n", "7\n  leading blanks stay on later lines\n"},
        {"\x93 \x82 of evolution", ""}, // refused: bytes from 0x80
        {"It is\tthen\x7f done, if so.\nIf non-evolutionists do... \v\f\n",
         "It is\tthen\x7f done, if so.\nIf non-evolutionists do... \v\f\n"},
        {"x\nlast ends in CR\r", "x\nlast ends in CR\r\n"},
    };
    for (const auto &c : cases) {
        auto packed = pack_of(c.text);
        if (c.back.empty()) {
            EXPECT_LT(packed.sayings, 0) << c.text;
            continue;
        }
        // ASSERT ends the test here, since unpacking bytes without a count would only add failures
        // that follow from the first. At least 2 is what pack demands of a text, so a lower count
        // means it was refused or miscounted.
        ASSERT_GE(packed.sayings, 2) << c.text << packed.findings;
        EXPECT_EQ(unpack_bytes(packed.bytes), c.back) << c.text;
        // A file that pack made never has a problem, and checks with status 0.
        auto checked = check_bytes(packed.bytes);
        // Warnings may well remain, since one of the texts holds control bytes such as a vertical
        // tab. Only problems are ruled out, once by the summary's counter and once by the wording
        // of the findings, so that the two cannot disagree unnoticed.
        EXPECT_EQ(checked.summary.problems, 0u) << checked.findings;
        EXPECT_EQ(checked.findings.find("problem:"), std::string::npos) << checked.findings;
    }
}

TEST(Pack, FileToTextToFileGivesTheSameBytes) {
    // The fixed seed gives the same engine output on each run, so a failing round can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        // Gives 2 to 8 lines, never fewer than the 2 sayings pack needs. The sizes asked for below
        // run from 0 to 10, and as 7 and 11 share no factor, each pairing of line count and size
        // comes up within 77 rounds, so at least twice in 200.
        for (int line = 0; line < 2 + round % 7; ++line) {
            // The leading x keeps the first saying from being empty or starting with white space,
            // either of which pack refuses because the count at the head would swallow it.
            text += 'x';
            text += random_text(random, static_cast<std::size_t>(round % 11));
            text += '\n';
        }
        auto first = pack_of(text);
        ASSERT_GE(first.sayings, 2) << first.findings;
        auto again = pack_of(unpack_bytes(first.bytes));
        // A second packing that was refused would leave empty bytes and so fail here as well.
        // Equal bytes mean that pack makes the same choice of codes for the unpacked text as for
        // the original.
        EXPECT_EQ(again.bytes, first.bytes) << text;
        EXPECT_EQ(check_bytes(first.bytes).summary.problems, 0u);
    }
}

// The findings are compared as one string, so their number, order and wording all count. Errors
// and warnings come as their lines are read, the "more lines" summaries after the listed ones, and
// the hint last. The hint depends on the bytes of the whole text: one wording when they all form
// UTF-8 characters, another when none do, and a third when both sorts occur.
TEST(Pack, ReportsEveryProblemOfTheTextInOneRun) {
    struct text_case {
        const char *name;
        std::string text;
        bool packed; // written, with warnings only
        std::string findings;
    };
    auto only_one = [](int line, int column) {
        return ":" + std::to_string(line) + ":" + std::to_string(column) +
               ": error: only one saying: a sayings file needs at least 2, since vespik never "
               "prints the last one left\n";
    };
    // Starts at the colon like only_one's result, while white_first below already holds the file
    // name.
    const std::string empty_first = ":1:1: error: the first saying is empty: the count at the "
                                    "head of the file would swallow the empty line\n";
    auto white_first = [](const std::string &byte) {
        return "t.txt:1:1: error: the first saying starts with white space (byte " + byte +
               "): the count at the head of the file would swallow it\n";
    };
    // Some sizes are chosen to hit block ends. With "b\n" before them, 65533 letters fill offsets
    // 2 to 65534, so the two bytes of U+00E9 lie at 65535 and 65536, either side of a 65536-byte
    // boundary. In the CR case 16 bytes and 131054 letters put the two CRs at 131070 and 131071
    // and the LF at 131072, the start of a new block. The byte order mark is split from "First"
    // because F is a hex digit and would be read as part of the escape before it.
    const text_case cases[] = {
        // What vespik could not print back, each refused.
        {"no text", "", false, "t.txt:1:1: error: no sayings: a sayings file needs at least 2\n"},
        {"one saying", "only one\n", false, "t.txt" + only_one(2, 1)},
        {"one saying without LF", "only one", false, "t.txt" + only_one(1, 9)},
        {"the first saying empty", "\nsecond\n", false, "t.txt" + empty_first},
        {"the first saying empty, CR LF", "\r\nsecond\n", false, "t.txt" + empty_first},
        {"the first saying after a blank", " first\nsecond\n", false, white_first("0x20")},
        {"the first saying after a TAB", "\tfirst\nsecond\n", false, white_first("0x09")},
        {"the first saying after a CR", "\rfirst\nsecond\n", false, white_first("0x0D")},
        {"a vertical tab alone", "\v\n", false,
         white_first("0x0B") + "t.txt:1:1: warning: control byte 0x0B (vertical tab)" + control +
             "t.txt" + only_one(2, 1)},
        {"a form feed alone", "\f\n", false,
         white_first("0x0C") + "t.txt:1:1: warning: control byte 0x0C (form feed)" + control +
             "t.txt" + only_one(2, 1)},
        {"UTF-8 on the second line", "first\nsecond caf\xc3\xa9\n", false,
         "t.txt:2:11: error: character U+00E9 is not 7-bit text\n" + hint + utf8_hint},
        {"a byte of 0x80 after CR LF", "a\r\n\x80\n", false,
         "t.txt:2:1: error: byte 0x80" + not_utf8 + hint + latin1_hint},
        {"a byte of 0xFF on a last line without LF", "a\nb\n\xff", false,
         "t.txt:3:1: error: byte 0xFF" + not_utf8 + hint + latin1_hint},
        {"several lines of 8 bits, the first byte of each",
         "A \xe2\x80\x94 dash\nplain\nsmart \xe2\x80\x9cquotes\xe2\x80\x9d\n\xc2\xa0lead\n", false,
         "t.txt:1:3: error: character U+2014 (em dash) is not 7-bit text\n"
         "t.txt:3:7: error: character U+201C (curly opening double quote) is not 7-bit text\n"
         "t.txt:4:1: error: character U+00A0 (no-break space) is not 7-bit text\n" +
             hint + utf8_hint},
        {"UTF-8 of two, three and four bytes",
         "caf\xc3\xa9\nwait\xe2\x80\xa6\n\xe2\x80\x93\n\xe2\x80\x99s\nx\xf0\x9f\x98\x80\n", false,
         "t.txt:1:4: error: character U+00E9 is not 7-bit text\n"
         "t.txt:2:5: error: character U+2026 (ellipsis, three dots as one character) is not 7-bit "
         "text\n"
         "t.txt:3:1: error: character U+2013 (en dash) is not 7-bit text\n"
         "t.txt:4:1: error: character U+2019 (curly closing single quote or apostrophe) is not "
         "7-bit text\n"
         "t.txt:5:2: error: character U+1F600 is not 7-bit text\n" +
             hint + utf8_hint},
        {"a byte order mark at the start, and one further on",
         "\xef\xbb\xbf"
         "First\n\xef\xbb\xbfsecond\n",
         false,
         "t.txt:1:1: error: the text starts with a UTF-8 byte order mark, which is not 7-bit "
         "text\n"
         "t.txt:2:1: error: character U+FEFF (byte order mark) is not 7-bit text\n" +
             hint + utf8_hint},
        {"bytes that are no UTF-8: Latin-1, cut short, overlong, a surrogate, past U+10FFFF",
         "na\xefve\nend\xe2\x80\ntwo\xe2\x80 x\n\xc0\xaf\n\xed\xa0\x80\n\xf4\x90\x80\x80\n\x80\n",
         false,
         "t.txt:1:3: error: byte 0xEF" + not_utf8 + "t.txt:2:4: error: byte 0xE2" + not_utf8 +
             "t.txt:3:4: error: byte 0xE2" + not_utf8 + "t.txt:4:1: error: byte 0xC0" + not_utf8 +
             "t.txt:5:1: error: byte 0xED" + not_utf8 + "t.txt:6:1: error: byte 0xF4" + not_utf8 +
             "t.txt:7:1: error: byte 0x80" + not_utf8 + hint + latin1_hint},
        {"UTF-8 but for one byte", "caf\xc3\xa9\nna\xefve\n", false,
         "t.txt:1:4: error: character U+00E9 is not 7-bit text\n"
         "t.txt:2:3: error: byte 0xEF" +
             not_utf8 + hint + mixed_hint},
        {"20 lines: all shown", lines_of("x\xc3\xa9\n", 20), false,
         eight_bit_errors(20) + hint + utf8_hint},
        {"21 lines: the last one counted", lines_of("x\xc3\xa9\n", 21), false,
         eight_bit_errors(20) +
             "t.txt:21:2: error: 1 more line holds bytes of 0x80 or above, the first of them "
             "here\n" +
             hint + utf8_hint},
        {"25 lines: 20 shown, then how many more", lines_of("x\xc3\xa9\n", 25), false,
         eight_bit_errors(20) +
             "t.txt:21:2: error: 5 more lines hold bytes of 0x80 or above, the first of them "
             "here\n" +
             hint + utf8_hint},
        // Columns count from the line's start, not from the block read:
        // one character across the end of the first block, one byte far past it.
        {"8-bit bytes past the first block of a long line",
         "b\n" + std::string(65533, 'a') + "\xc3\xa9\n" + std::string(140000, 'a') + "\xe9\n",
         false,
         "t.txt:2:65534: error: character U+00E9 is not 7-bit text\n"
         "t.txt:3:140001: error: byte 0xE9" +
             not_utf8 + hint + mixed_hint},
        {"with the other refusals, in order", " lead \xe9\n", false,
         "t.txt:1:1: error: the first saying starts with white space (byte 0x20): the count at "
         "the head of the file would swallow it\n"
         "t.txt:1:7: error: byte 0xE9" +
             not_utf8 +
             "t.txt:2:1: error: only one saying: a sayings file needs at least 2, since vespik "
             "never prints the last one left\n" +
             hint + latin1_hint},
        {"blank and white-space lines", "a\n\nb\n \t\n\r\n\r\r\n\n", true,
         "t.txt:2:1: " + empty_saying + "t.txt:4:1: " + white_saying +
             "t.txt:5:1: " + empty_saying + "t.txt:6:1: " + white_saying +
             "t.txt:6:1: " + ends_with_cr + "t.txt:7:1: " + empty_saying},
        // Unpacked, such a CR stands before the LF: packed again, it would be lost.
        {"sayings that end with a CR, before an LF, across blocks and at the end",
         "first\r\r\nsecond\r\n" + std::string(131054, 'a') + "\r\r\nthird\n\n\r\nlast\r", true,
         "t.txt:1:6: " + ends_with_cr + "t.txt:3:131055: " + ends_with_cr + "t.txt:5:1: " +
             empty_saying + "t.txt:6:1: " + empty_saying + "t.txt:7:5: " + ends_with_cr},
        {"22 sayings that end with a CR: 20 listed, then how many more", lines_of("x\r\r\n", 22),
         true,
         listed_lines_of(1, 20, ends_with_cr, 2) +
             "t.txt:21:2: warning: 2 more lines of sayings that end with a CR, the first of them "
             "here\n"},
        {"a last line of blanks without LF", "a\nb\n  ", true, "t.txt:3:1: " + white_saying},
        {"control bytes: the first of each line, TAB and CR pass, packed all the same",
         "a\tb\bc\bc\nd\x1b[1m\x7f\ne\rf\x01\n", true,
         "t.txt:1:4: warning: control byte 0x08 (backspace)" + backspace +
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
             hint + utf8_hint},
    };
    // Only the name is printed with a failure, since some of the texts run to many thousands of
    // bytes.
    for (const auto &c : cases) {
        auto result = pack_of(c.text);
        EXPECT_EQ(result.done, c.packed) << c.name;
        EXPECT_EQ(result.findings, c.findings) << c.name;
        // A refused text must leave nothing behind, not even a count, also when its error stands
        // on the last line. For packed texts the bytes are left to the other tests.
        if (!c.packed) {
            EXPECT_EQ(result.bytes, "") << c.name;
        }
    }
}

// The refusal of an entry that, made one line, is the delimiter.
std::string delimiter_entry(const std::string &at, const std::string &delimiter) {
    return "t.txt:" + at + ": error: the entry is the delimiter " + delimiter +
           " but for its white space: made one line it would be " + delimiter +
           ", which unpack would take for a delimiter; to end an entry there, make the line "
           "exactly " +
           delimiter + "\n";
}

// The note of entries that changed shape as they were made one line.
std::string shape_note(const std::string &what) {
    // The note speaks of the text as a whole, so it has no line or column. It ends with LF and is
    // expected after the findings.
    return "t.txt: note: " + what +
           ": a saying is one line (see ENTRIES SEPARATED BY % in vespik-file(1))\n";
}

// The expected result of packing entries is written as plain sayings, one a line, and packed in
// turn by pack_of without a delimiter. So the cases show how the entries are joined and need not
// spell out any coded bytes.
TEST(Pack, EntriesBetweenDelimiterLinesBecomeOneLineEach) {
    struct entry_case {
        const char *name;
        std::string text;
        std::string delimiter;
        std::string sayings; // what the file holds, as lines of text, when it is written
        // Not empty means that the text is refused, so a case that is packed cannot list a warning
        // here; what it reports goes into note.
        std::string findings = "";
        std::string note = ""; // of a text that is packed
    };
    // The two numbers may count the same entry: "one" and an indented "two" become "one two",
    // which is one entry joined and also one whose white space was changed. The two counts are not
    // parts of a sum.
    const std::string one_joined_one_blank =
        shape_note("1 entry was joined from several lines into one, and 1 had white space made "
                   "single blanks");
    const entry_case cases[] = {
        {"an indented attribution",
         "Doubt is a teacher.\n    -- Someone, 1901\n%\nThe second\n  saying.\n%\n", "%",
         "Doubt is a teacher. -- Someone, 1901\nThe second saying.\n", "",
         shape_note("2 entries were joined from several lines into one, and 2 had white space "
                    "made single blanks")},
        {"CR LF, which is a line end, not white space", "one\r\n  two\r\n%\r\nthree\r\n%\r\n", "%",
         "one two\nthree\n", "", one_joined_one_blank},
        {"empty entries, and runs of white space", "%\n%\n  \n\n%\na \t b\f\vc  \n%\n\n%\nd\n%\n",
         "%", "a b c\nd\n", "", shape_note("1 entry had white space made single blanks")},
        {"no final delimiter", "a\n%\nb\n  c", "%", "a\nb c\n", "", one_joined_one_blank},
        {"only a line that is exactly the delimiter divides", "a\n% \n%%\n %\nb\n%\nc\n", "%",
         "a % %% % b\nc\n", "", one_joined_one_blank},
        {"a delimiter of its own, with CR LF", "a\n-- x\n--\nb\n--\r\n", "--", "a -- x\nb\n", "",
         shape_note("1 entry was joined from several lines into one")},
        {"paragraphs", "a b\n c\n\n\nd\n\r\ne\n", "", "a b c\nd\ne\n", "", one_joined_one_blank},
        {"trailing blanks, and single ones between words, in entries of one line each",
         "a b  \n%\nc d\n%\ne f\t\n%\n", "%", "a b\nc d\ne f\n", "",
         shape_note("2 entries had white space made single blanks")},
        {"a delimiter beyond 7 bits leaves no trace", "a\n\xe2\x80\x94\nb\n", "\xe2\x80\x94",
         "a\nb\n"},
        {"problems at their places in the text", "ok\n%\n  caf\xc3\xa9\n  then \xe2\x80\x94\n%\n",
         "%", "",
         "t.txt:3:6: error: character U+00E9 is not 7-bit text\n"
         "t.txt:4:8: error: character U+2014 (em dash) is not 7-bit text\n" +
             hint + utf8_hint},
        {"too few entries, at the end of the text", "%\n  only\n\n%\n", "%", "",
         "t.txt:5:1: error: only one saying: a sayings file needs at least 2, since vespik never "
         "prints the last one left\n"},
        // Unpacked, such a saying would be a delimiter line: it ends an entry.
        {"an entry that is the delimiter but for white space, refused at its first byte",
         "The first saying.\n%\n% \n%\nThe third saying.\n%\n %\n%\n%\t\n%\n\n  %\n\n%\n", "%", "",
         delimiter_entry("3:1", "%") + delimiter_entry("7:2", "%") + delimiter_entry("9:1", "%") +
             delimiter_entry("12:3", "%")},
        {"an entry that is a delimiter of words once its blanks are single",
         "a\n-- end --\n--  end --\n-- end --\nb\n", "-- end --", "",
         delimiter_entry("3:1", "-- end --")},
        {"too many entries, at the first byte of the one too many",
         lines_of("x\n%\n", 32767) + "%\n  y\n", "%", "",
         "t.txt:65536:3: error: more than 32767 sayings: a sayings file holds at most 32767\n"},
    };
    for (const auto &c : cases) {
        auto result = pack_of(c.text, c.delimiter);
        // At most one of the two parts is set in each case, so the sum is just whichever applies.
        // It also proves that a refused text gets no note about the shape of its entries.
        EXPECT_EQ(result.findings, c.findings + c.note) << c.name;
        EXPECT_EQ(result.done, c.findings.empty()) << c.name;
        if (c.findings.empty()) {
            // The same bytes as packing the sayings one per line.
            auto lines = pack_of(c.sayings);
            // The comparison text must pack without any finding of its own. Otherwise two refused
            // texts would both have empty bytes and the comparison below would pass for nothing.
            EXPECT_EQ(lines.findings, "") << c.name;
            EXPECT_EQ(result.bytes, lines.bytes) << c.name;
        }
    }
}

// 32767 is the largest value of a signed 16-bit count, which is how the count at the head is read.
TEST(Pack, HoldsAtMost32767Sayings) {
    std::string text;
    // Even steps give x and odd ones "the", so the sayings start x, the, x, and coded lines
    // alternate with plain ones up to the limit.
    for (int i = 0; i < 32767; ++i)
        text += i % 2 ? "the\n" : "x\n";
    auto most = pack_of(text);
    EXPECT_EQ(most.sayings, 32767) << most.findings;
    // rfind with position 0 can match only at the very start, so this tests for a prefix without
    // searching the whole file. The byte 0x81 is the coded "the".
    EXPECT_EQ(most.bytes.rfind("32767\nx\n\x81\nx\n", 0), 0u);
    EXPECT_EQ(check_bytes(most.bytes).summary.problems, 0u);
    const std::string blank = "t.txt:32768:1: " + empty_saying;
    // The first element is written out as a pair because the braces of the others have no type by
    // themselves; they take the type deduced from it. The saying too many is tried as an empty
    // line, as a line without LF and as a full line. Only the empty one brings a second finding,
    // for its emptiness, at the same place as the error.
    for (auto [more, also] : {std::pair{"\n", blank}, {"x", ""}, {"x\n", ""}}) {
        auto refused = pack_of(text + more);
        EXPECT_EQ(refused.sayings, -1);
        EXPECT_EQ(refused.findings, "t.txt:32768:1: error: more than 32767 sayings: a sayings "
                                    "file holds at most 32767\n" +
                                        also);
    }
}

// pack as a whole: each saying as the reference packs it, whatever the
// line ends and however the sayings are read.
TEST(Pack, WritesEachSayingAsTheReferencePacksIt) {
    // One engine with a fixed seed feeds both long texts, so changing the first draw changes the
    // second one too.
    std::mt19937 random(17);
    std::string long_line = random_text(random, 50000);
    std::string words_apart; // single blanks between words, as an entry's are made
    for (std::size_t i = 0; i < 30000; ++i) {
        // A blank goes before each third run, so three runs join into one word. The test for 0
        // keeps a blank off the front: an entry loses its outer white space, and the expected
        // saying would then no longer match. Words must not be parted by more than one blank for
        // the same reason.
        if (i != 0 && i % 3 == 0)
            words_apart += ' ';
        // The sizes asked for go round from 1 to 9.
        words_apart += random_run(random, 1 + i % 9);
    }
    struct pack_case {
        const char *name;
        std::string text;
        std::optional<std::string> delimiter;
        std::vector<std::string> sayings; // none: refused
    };
    // The long entry is two lines, the second indented, which must come out joined by exactly one
    // blank. Between short sayings, a long one also shows that nothing of it leaks into its
    // neighbours. The refused texts have a good first saying, so that any output begun before the
    // bad byte would be seen.
    const pack_case cases[] = {
        {"LF", "The theory\nof evolution is\n", std::nullopt, {"The theory", "of evolution is"}},
        {"CR LF, and a CR inside",
         "non-evolution\r\nat\rthe\r\n",
         std::nullopt,
         {"non-evolution", "at\rthe"}},
        {"a long line between short ones",
         "if\n" + long_line + "\nso\n",
         std::nullopt,
         {"if", long_line, "so"}},
        {"entries",
         "Doubt is\n  a theory.\r\n%\r\nthe\n%\nnonon\n",
         "%",
         {"Doubt is a theory.", "the", "nonon"}},
        {"a long entry",
         "x\n%\n" + words_apart + "\n  " + words_apart + "\n%\n",
         "%",
         {"x", words_apart + " " + words_apart}},
        {"8-bit bytes refused", "the theory\ncaf\xc3\xa9 it\n", std::nullopt, {}},
        {"8-bit bytes of an entry refused", "the\n%\ncaf\xc3\xa9 it\n", "%", {}},
    };
    for (const auto &c : cases) {
        auto result = pack_of(c.text, c.delimiter);
        std::string expected;
        if (!c.sayings.empty()) {
            // The expected file is built by hand from the count in decimal, an LF, and each saying
            // coded by itself with its own LF. For a refused text it stays empty, so the same
            // comparison also demands that nothing was written.
            expected = std::to_string(c.sayings.size()) + "\n";
            for (const auto &saying : c.sayings)
                expected += reference_pack(saying) + "\n";
        }
        EXPECT_EQ(result.done, !c.sayings.empty()) << c.name;
        EXPECT_EQ(result.bytes, expected) << c.name;
    }
}

// The text is read more than once, and here the stream gives other bytes after the first reading.
// pack must notice this and fail, whichever of size, number of sayings, findings, bytes or stamp
// is the one to differ.
TEST(Pack, FailsWhenTheTextChangesBetweenItsReadings) {
    struct change_case {
        const char *what;
        std::string after;
        bool stamp_changes;
    };
    // The empty third line gives one warning, so that the test can tell whether findings are
    // repeated by a later reading.
    const std::string before = "The theory\nof evolution\n\nis it\n";
    // The cases go from easy to hard to notice. In the third, a blank takes the place of an LF, so
    // the size stays while 4 sayings become 3. Turning the blank of "is it" into a bell byte keeps
    // size and sayings and adds only a warning. "is at" keeps all of these, so only a comparison
    // of the contents can find it. The first case is the control: equal readings must succeed.
    const change_case cases[] = {
        {"nothing changed", before, false},
        {"a saying more", before + "x\n", false},
        {"the same size, a saying less", "The theory\nof evolution \nis it\n", false},
        {"the same sayings, a byte more", "The theory\nof evolution\n\nis it!\n", false},
        {"the same size and sayings, a warning more", "The theory\nof evolution\n\nis\ait\n",
         false},
        {"a byte of 0x80 and up", "The theory\nof evolution\n\nis \xe9t\n", false},
        {"only the bytes: the same size, time, sayings and findings",
         "The theory\nof evolution\n\nis at\n", false},
        {"the same bytes, a new time of change", before, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        changing_text text{before, c.after};
        std::FILE *in = open_changing(text);
        ASSERT_NE(in, nullptr);
        int stamps = 0;
        vespik_file::text_source source;
        source.in = in;
        source.name = "t.txt";
        // Each call gives a new number when the stamp is meant to change, and the same empty
        // string otherwise. The function holds references to the counter and the case, so both
        // must live until pack is done.
        source.stamp = [&] { return c.stamp_changes ? std::to_string(stamps++) : ""; };
        std::string findings;
        source.report = collect(findings);
        memory_output out;
        vespik_file::failure why;
        bool done;
        {
            vespik_file::output_file to(out.stream, "memory");
            // This form of pack takes a list of sources, each with its own stream, name, stamp and
            // reporter, in place of the single stream that pack_of hands over.
            done = vespik_file::pack(std::vector{source}, to, &why);
        }
        std::fclose(in);
        bool unchanged = c.after == before && !c.stamp_changes;
        EXPECT_EQ(done, unchanged);
        // Unlike a refusal, a changed text is a failure with a file and a reason. That holds even
        // for the byte of 0x80 and up that only the later reading meets: it is told as a change
        // and not as an error in the text.
        EXPECT_EQ(why.file, unchanged ? "" : "t.txt");
        EXPECT_EQ(why.reason, unchanged ? "" : "changed while it was read");
        // What the first reading found, said once.
        EXPECT_EQ(findings, "3:1: warning: empty saying (a blank line): when vespik chooses it, "
                            "it prints only an empty line\n");
        // The bytes are checked only for the unchanged text; after a failure the test says nothing
        // about what may have been written.
        if (unchanged) {
            EXPECT_EQ(out.text(), "4\n\x93 \x82\n\x85 \x80\n\n\x88 \xbf\n");
        }
    }
}

// Unpacking follows the count only as far as finding where the sayings start. All lines after it
// are printed, whether the count is too small, too large, 0 or beyond 16 bits.
TEST(Unpack, PrintsEveryLineAsVespikDoes) {
    struct unpack_case {
        std::string file, text;
    };
    // The codes carry no blanks: 0x85 and 0x80 side by side give "ofevolution", and a blank shows
    // only where the file has one. A missing last LF is not added, and a CR before an LF is kept.
    // "+7x" shows that a sign belongs to the count and that no white space is needed between the
    // count and the first saying.
    const unpack_case cases[] = {
        {"2\n\x93 \x82\n\x85\x80x\n", "The theory\nofevolutionx\n"},
        {"3\r\n\n  \xd0 \xd7\xce\n", "It Ifif\n"},      // the head swallows white space
        {"1\na\nb\nc", "a\nb\nc"},                      // past the count; no final LF
        {"2 here\n\xd8\xff\r\n", "here\n\xd8\xff\r\n"}, // bytes above the table stay
        {"65539\nx\n", "x\n"},
        {"0\nx\n", "x\n"},
        {"5\n", ""},
        {"+7x", "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unpack_bytes(c.file), c.text) << c.file;
}

// A text where a sayings file belongs is named so, with the mend.
TEST(Unpack, RefusesAFileWithoutACount) {
    const std::string no_count =
        "no count at its head, so vespik cannot read it (try vespik-file check)";
    const std::string a_text =
        "no count at its head: it looks like a text: make a sayings file of it with vespik-file "
        "pack";
    // White space before the missing count does not change the verdict, and a sign without a digit
    // is no count. An empty file, one of only white space, and ones that start with a control byte
    // or a word code get the plain reason, without the advice to pack.
    const std::pair<std::string, std::string> cases[] = {
        {"", no_count},         {"  \n", no_count},     {"\x01\x02\n", no_count},
        {"\x93 x\n", no_count}, {"abc\ndef\n", a_text}, {"  The theory\n", a_text},
        {"+\nx\n", a_text},
    };
    for (const auto &[file, reason] : cases) {
        std::FILE *in = stream_of(file);
        memory_output out;
        vespik_file::failure why;
        {
            vespik_file::output_file to(out.stream, "memory");
            // Here the failure is the result being tested, so unpack is called directly:
            // unpack_bytes does not hand back the reason.
            EXPECT_FALSE(vespik_file::unpack(in, "t.CMP", to, &why));
        }
        EXPECT_EQ(why.file, "t.CMP");
        EXPECT_EQ(why.reason, reason) << file;
        // The head is judged before any output, so a refused file must not leave a single byte.
        EXPECT_EQ(out.text(), "");
        std::fclose(in);
    }
}

// Each case gives the whole list of findings and the whole summary, so a finding that is worded
// but not counted, or counted but not worded, fails the test.
TEST(Check, ReportsProblemsAndNotesOfBrokenFiles) {
    struct check_case {
        std::string file;
        std::string findings;
        vespik_file::check_summary summary;
    };
    // n lines with bytes that are no word code, then one without: past the
    // first 20 such lines, the rest are one finding.
    auto no_word_lines = [](int n) {
        // The head says n + 1 for the n odd lines and the plain one after them, so that the count
        // itself gives no finding.
        check_case c{std::to_string(n + 1) + "\n", "", {}};
        for (int line = 2; line <= n + 1; ++line) {
            c.file += "x\xff\xf0\n";
            if (line <= 21)
                c.findings += std::to_string(line) +
                              ":2: problem: byte 0xFF and 1 more byte of the line are no word "
                              "codes (those are 0x80 to 0xD7): vespik prints them as they are\n";
        }
        c.file += "a\n";
        if (n > 20)
            c.findings += "22:2: problem: " +
                          (n == 21 ? std::string("1 more line holds")
                                   : std::to_string(n - 20) + " more lines hold") +
                          " bytes that are no word code, the first of them here\n";
        // The size is the head's digits and LF, 4 bytes for each odd line and 2 for the last: for
        // n of 20 that is 2 + 1 + 80 + 2 = 85. Problems count all n lines, also those that are not
        // listed one by one. Nothing is saved, as no line holds a word code.
        c.summary = {.sayings = static_cast<std::uint64_t>(n + 1),
                     .bytes =
                         std::to_string(n + 1).size() + 1 + 4 * static_cast<std::uint64_t>(n) + 2,
                     .saved = 0,
                     .shortest = 1,
                     .longest = 3,
                     .problems = static_cast<std::uint64_t>(n),
                     .notes = 0};
        return c;
    };
    // A line longer than the first block that check reads, and the column of
    // the k-th byte after it.
    constexpr std::size_t past_a_block = print_block_size + 10000;
    // The k-th byte after the run of letters has column past_a_block + k, since columns start at
    // 1.
    auto column = [](std::size_t k) { return std::to_string(past_a_block + k); };
    // The lengths when the count covers no line.
    constexpr std::uint64_t none = UINT64_MAX;
    // The saved figure is the printed length less the stored one: 0x80 prints as the 9 letters of
    // "evolution", so it saves 8. Counts wrap at 16 bits: 65539 less 65536 is 3, 32768 becomes
    // -32768, and -32769 becomes 32767, which is then too many for the lines and so a second
    // problem. The sayings field counts the lines really there, even past the count, but the
    // lengths cover only lines within it. White space after the head is swallowed, so "4\n\n\n"
    // has no sayings at all.
    const check_case cases[] = {
        {"3\na \x80\nb\nc\n",
         "",
         {.sayings = 3,
          .bytes = 10,
          .saved = 8,
          .shortest = 1,
          .longest = 11,
          .problems = 0,
          .notes = 0}},
        {"",
         "1:1: problem: the file is empty: vespik needs a count at its head\n",
         {.sayings = 0,
          .bytes = 0,
          .saved = 0,
          .shortest = none,
          .longest = 0,
          .problems = 1,
          .notes = 0}},
        {" \n\t",
         "2:2: problem: the file holds only white space: vespik needs a count at its head\n",
         {.sayings = 0,
          .bytes = 3,
          .saved = 0,
          .shortest = none,
          .longest = 0,
          .problems = 1,
          .notes = 0}},
        {"\n abc\n",
         "2:2: problem: no count at its head: vespik refuses a file that does not start "
         "with a number; it looks like a text: make a sayings file of it with vespik-file pack\n",
         {.sayings = 0,
          .bytes = 6,
          .saved = 0,
          .shortest = none,
          .longest = 0,
          .problems = 1,
          .notes = 0}},
        {"\x01\x02\n",
         "1:1: problem: no count at its head: vespik refuses a file that does not start "
         "with a number\n",
         {.sayings = 0,
          .bytes = 3,
          .saved = 0,
          .shortest = none,
          .longest = 0,
          .problems = 1,
          .notes = 0}},
        {"0\na\nb\n",
         "1:1: problem: the count 0 is below 1: vespik refuses the file\n",
         {.sayings = 2,
          .bytes = 6,
          .saved = 0,
          .shortest = none,
          .longest = 0,
          .problems = 1,
          .notes = 0}},
        {"-2\na\nb\n",
         "1:1: problem: the count -2 is below 1: vespik refuses the file\n",
         {.sayings = 2,
          .bytes = 7,
          .saved = 0,
          .shortest = none,
          .longest = 0,
          .problems = 1,
          .notes = 0}},
        {"65539\na\nb\nc\n",
         "1:1: problem: the count 65539 does not fit in 16 bits: vespik reads it as 3\n",
         {.sayings = 3,
          .bytes = 12,
          .saved = 0,
          .shortest = 1,
          .longest = 1,
          .problems = 1,
          .notes = 0}},
        {"65537\na\n",
         "1:1: problem: the count 65537 does not fit in 16 bits: vespik reads it as 1\n"
         "1:1: note: the count is 1: vespik never prints the last saying left, so it "
         "prints nothing\n",
         {.sayings = 1,
          .bytes = 8,
          .saved = 0,
          .shortest = 1,
          .longest = 1,
          .problems = 1,
          .notes = 1}},
        {"32768\na\nb\n",
         "1:1: problem: the count 32768 does not fit in 16 bits: vespik reads it as "
         "-32768, which is below 1, so vespik refuses the file\n",
         {.sayings = 2,
          .bytes = 10,
          .saved = 0,
          .shortest = none,
          .longest = 0,
          .problems = 1,
          .notes = 0}},
        {"32767\na\nb\n",
         "1:1: problem: the count 32767 is more than the 2 lines of sayings: when vespik chooses "
         "one of sayings 3 to 32767 it prints nothing, so fewer sayings appear than asked for; "
         "pack the file again from its text\n",
         {.sayings = 2,
          .bytes = 10,
          .saved = 0,
          .shortest = 1,
          .longest = 1,
          .problems = 1,
          .notes = 0}},
        {"-32768\na\nb\n",
         "1:1: problem: the count -32768 is below 1: vespik refuses the file\n",
         {.sayings = 2,
          .bytes = 11,
          .saved = 0,
          .shortest = none,
          .longest = 0,
          .problems = 1,
          .notes = 0}},
        {"-32769\na\nb\n",
         "1:1: problem: the count -32769 does not fit in 16 bits: vespik reads it as 32767\n"
         "1:1: problem: the count 32767 is more than the 2 lines of sayings: when vespik chooses "
         "one of sayings 3 to 32767 it prints nothing, so fewer sayings appear than asked for; "
         "pack the file again from its text\n",
         {.sayings = 2,
          .bytes = 11,
          .saved = 0,
          .shortest = 1,
          .longest = 1,
          .problems = 2,
          .notes = 0}},
        {"5\n\x93\nb\n",
         "1:1: problem: the count 5 is more than the 2 lines of sayings: when vespik chooses one "
         "of sayings 3 to 5 it prints nothing, so fewer sayings appear than asked for; pack the "
         "file again from its text\n",
         {.sayings = 2,
          .bytes = 6,
          .saved = 2,
          .shortest = 1,
          .longest = 3,
          .problems = 1,
          .notes = 0}},
        {"2\na\nb\nc\nd\n",
         "4:1: problem: this line and the 1 line after it lie past the count 2 at the "
         "head: vespik never prints them\n",
         {.sayings = 4,
          .bytes = 10,
          .saved = 0,
          .shortest = 1,
          .longest = 1,
          .problems = 1,
          .notes = 0}},
        // The lengths are of the lines the count covers only; the plain run stops at it.
        {"2\nab\nabc\nabcdef\nq\n",
         "4:1: problem: this line and the 1 line after it lie past the count 2 at the "
         "head: vespik never prints them\n",
         {.sayings = 4,
          .bytes = 18,
          .saved = 0,
          .shortest = 2,
          .longest = 3,
          .problems = 1,
          .notes = 0}},
        {"2\nb\n",
         "1:1: problem: the count 2 is more than the 1 line of sayings: when vespik chooses "
         "saying 2 it prints nothing, so fewer sayings appear than asked for; pack the file "
         "again from its text\n",
         {.sayings = 1,
          .bytes = 4,
          .saved = 0,
          .shortest = 1,
          .longest = 1,
          .problems = 1,
          .notes = 0}},
        {"1\na\n",
         "1:1: note: the count is 1: vespik never prints the last saying left, so it "
         "prints nothing\n",
         {.sayings = 1,
          .bytes = 4,
          .saved = 0,
          .shortest = 1,
          .longest = 1,
          .problems = 0,
          .notes = 1}},
        // One finding for a line, however many such bytes it holds.
        {"2\na\xd8\xff\nb\n",
         "2:2: problem: byte 0xD8 and 1 more byte of the line are no word codes (those are 0x80 "
         "to 0xD7): vespik prints them as they are\n",
         {.sayings = 2,
          .bytes = 8,
          .saved = 0,
          .shortest = 1,
          .longest = 3,
          .problems = 1,
          .notes = 0}},
        // What a line holds, in the order of its columns, though found in another.
        {"2\n\xff\r\xd8\x08\r\xfe\nb\n",
         "2:1: problem: byte 0xFF and 2 more bytes of the line are no word codes (those are "
         "0x80 to 0xD7): vespik prints them as they are\n"
         "2:2: note: CR byte in the line: vespik prints it as it is, as part of the saying\n"
         "2:4: warning: control byte 0x08 (backspace)" +
             backspace,
         {.sayings = 2,
          .bytes = 11,
          .saved = 0,
          .shortest = 1,
          .longest = 6,
          .problems = 1,
          .notes = 1,
          .warnings = 1}},
        // A line that needs a closer look is measured as printed, its codes as their words.
        {"2\n\x81\x08\x81\nab\n",
         "2:2: warning: control byte 0x08 (backspace)" + backspace,
         {.sayings = 2,
          .bytes = 9,
          .saved = 4,
          .shortest = 2,
          .longest = 7,
          .problems = 0,
          .notes = 0,
          .warnings = 1}},
        no_word_lines(20),
        no_word_lines(21),
        no_word_lines(23),
        no_word_lines(25),
        {"2\r\n\r\n  a\nb",
         "2:1: note: the head swallows 4 bytes of white space here (empty lines, or blanks "
         "before the first saying): the first saying starts at line 3, column 3\n"
         "4:2: note: the last line ends without LF: vespik prints it with no line end and "
         "no empty line after it\n",
         {.sayings = 2,
          .bytes = 10,
          .saved = 0,
          .shortest = 1,
          .longest = 1,
          .problems = 0,
          .notes = 2}},
        {"2 a\nb\r\rc\r\n",
         "1:3: note: the first saying starts on the line of the head, right after the "
         "count\n"
         "2:2: note: CR byte in the line: vespik prints it as it is, as part of the saying\n",
         {.sayings = 2,
          .bytes = 10,
          .saved = 0,
          .shortest = 1,
          .longest = 5,
          .problems = 0,
          .notes = 2}},
        // Columns count from the line's start, not from the piece read: the
        // bytes stand past the first block of the read.
        {"2\n" + std::string(past_a_block, 'a') + "\xff\r\x08\nb\n",
         "2:" + column(1) +
             ": problem: byte 0xFF is no word code (those are 0x80 to 0xD7): vespik prints it "
             "as it is\n" +
             "2:" + column(2) +
             ": note: CR byte in the line: vespik prints it as it is, as part of the saying\n" +
             "2:" + column(3) + ": warning: control byte 0x08 (backspace)" + backspace,
         {.sayings = 2,
          .bytes = 2 + past_a_block + 6,
          .saved = 0,
          .shortest = 1,
          .longest = past_a_block + 3,
          .problems = 1,
          .notes = 1,
          .warnings = 1}},
        // And on the line of the head, from the line's start too.
        {"2 a\xff\nb\n",
         "1:3: note: the first saying starts on the line of the head, right after the count\n"
         "1:4: problem: byte 0xFF is no word code (those are 0x80 to 0xD7): vespik prints it as "
         "it is\n",
         {.sayings = 2,
          .bytes = 7,
          .saved = 0,
          .shortest = 1,
          .longest = 2,
          .problems = 1,
          .notes = 1}},
        {"4\n\n\n",
         "1:1: problem: the count 4 is more than the 0 lines of sayings: when vespik chooses one "
         "of sayings 1 to 4 it prints nothing, so fewer sayings appear than asked for; pack the "
         "file again from its text\n",
         {.sayings = 0,
          .bytes = 4,
          .saved = 0,
          .shortest = none,
          .longest = 0,
          .problems = 1,
          .notes = 0}},
        {"\n\n  +0002\n\x84\n\x97 \x84\nx\n",
         "6:1: problem: this line lies past the count 2 at the head: vespik never "
         "prints it\n",
         {.sayings = 3,
          .bytes = 18,
          .saved = 35,
          .shortest = 13,
          .longest = 26,
          .problems = 1,
          .notes = 0}},
    };
    for (const auto &c : cases) {
        // check_bytes also expects check to succeed, so each of these files, however broken, must
        // be examined to its end.
        auto result = check_bytes(c.file);
        EXPECT_EQ(result.findings, c.findings) << c.file;
        // This comparison uses the operator and the PrintTo from the top, so a mismatch shows all
        // the listed fields of both summaries at once.
        EXPECT_EQ(result.summary, c.summary) << c.file;
    }
}

} // namespace
