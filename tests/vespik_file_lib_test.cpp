// vespik-file's library: pack, unpack and check on bytes in memory. What
// they find is checked as findings and summary fields; how main words them
// is the end-to-end suite's concern.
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

bool operator==(const check_summary &a, const check_summary &b) {
    return a.sayings == b.sayings && a.bytes == b.bytes && a.saved == b.saved &&
           a.problems == b.problems && a.notes == b.notes && a.warnings == b.warnings;
}

void PrintTo(const check_summary &s, std::ostream *os) {
    *os << "{sayings " << s.sayings << ", bytes " << s.bytes << ", saved " << s.saved
        << ", problems " << s.problems << ", notes " << s.notes << ", warnings " << s.warnings
        << "}";
}

} // namespace vespik_file

namespace {

struct packed_file {
    long sayings = -1;
    std::string bytes, error;
};

// Findings as LINE:COLUMN: KIND: WHAT, one a line.
vespik_file::reporter collect(std::string &into) {
    return [&into](const vespik_file::finding &f) {
        into += std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.kind + ": " +
                f.what + "\n";
    };
}

packed_file pack_text(const std::string &text) {
    packed_file result;
    std::FILE *in = stream_of(text);
    memory_output out;
    {
        vespik_file::output_file to(out.stream, "memory");
        vespik_file::failure why;
        if (vespik_file::pack(in, "t.txt", to, collect(result.error), &why)) {
            result.bytes = out.text();
            head_info head;
            std::FILE *again = stream_of(result.bytes);
            result.sayings = read_count(again, &head);
            std::fclose(again);
        }
        EXPECT_EQ(why.file, "");
    }
    std::fclose(in);
    return result;
}

std::string unpack_bytes(const std::string &bytes, int expected_status = 0) {
    std::FILE *in = stream_of(bytes);
    memory_output out;
    vespik_file::output_file to(out.stream, "memory");
    vespik_file::failure why;
    EXPECT_EQ(vespik_file::unpack(in, "t.CMP", to, &why) ? 0 : 1, expected_status) << why.reason;
    std::fclose(in);
    return out.text();
}

struct check_result {
    std::string findings;
    vespik_file::check_summary summary;
};

check_result check_bytes(const std::string &bytes) {
    std::FILE *in = stream_of(bytes);
    check_result result;
    vespik_file::failure why;
    EXPECT_TRUE(vespik_file::check(in, "t.CMP", collect(result.findings), &result.summary, &why))
        << why.reason;
    std::fclose(in);
    return result;
}

TEST(Pack, WritesTheCountThenTheCodedLines) {
    auto packed = pack_text("The theory\r\nof evolution\n\n0 is it.");
    EXPECT_EQ(packed.error, "3:1: warning: empty saying (a blank line): when vespik chooses it, it "
                            "prints only an empty line\n");
    EXPECT_EQ(packed.sayings, 4);
    EXPECT_EQ(packed.bytes, "4\n\x93 \x82\n\x85 \x80\n\n0 \x88 \xbf.\n");
}

TEST(Pack, RoundTripsThroughUnpack) {
    struct text_case {
        std::string text, back;
    };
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
        auto packed = pack_text(c.text);
        if (c.back.empty()) {
            EXPECT_LT(packed.sayings, 0) << c.text;
            continue;
        }
        ASSERT_GE(packed.sayings, 2) << c.text << packed.error;
        EXPECT_EQ(unpack_bytes(packed.bytes), c.back) << c.text;
        // A file that pack made never has a problem, and checks with status 0.
        auto checked = check_bytes(packed.bytes);
        EXPECT_EQ(checked.summary.problems, 0u) << checked.findings;
        EXPECT_EQ(checked.findings.find("problem:"), std::string::npos) << checked.findings;
    }
}

TEST(Pack, FileToTextToFileGivesTheSameBytes) {
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int line = 0; line < 2 + round % 7; ++line) {
            text += 'x';
            text += random_text(random, static_cast<std::size_t>(round % 11));
            text += '\n';
        }
        auto first = pack_text(text);
        ASSERT_GE(first.sayings, 2) << first.error;
        auto again = pack_text(unpack_bytes(first.bytes));
        EXPECT_EQ(again.bytes, first.bytes) << text;
        EXPECT_EQ(check_bytes(first.bytes).summary.problems, 0u);
    }
}

TEST(Pack, RefusesWhatVespikCouldNotPrintBack) {
    struct refusal {
        std::string text, error;
    };
    // Every problem is reported; bytes of 0x80 and up end in a hint.
    const std::string only_one = "\n2:1: error: only one saying: a sayings file needs at "
                                 "least 2, since vespik never prints the last one left";
    const std::string control = " in the saying: vespik prints it as it is, and a terminal does "
                                "not show it as text";
    const std::string hint = "\n0:0: hint: a sayings file holds 7-bit text only, since "
                             "bytes of 0x80 and up stand for words; ";
    const std::string utf8_hint = hint + "to convert UTF-8 text, try iconv -f UTF-8 -t "
                                         "ASCII//TRANSLIT";
    const std::string latin1_hint = hint + "the text is not UTF-8: if it is Latin-1, try iconv "
                                           "-f LATIN1 -t ASCII//TRANSLIT";
    const refusal cases[] = {
        {"", "1:1: error: no sayings: a sayings file needs at least 2"},
        {"only one\n", "2:1: error: only one saying: a sayings file needs at least 2, "
                       "since vespik never prints the last one left"},
        {"only one", "1:9: error: only one saying: a sayings file needs at least 2, "
                     "since vespik never prints the last one left"},
        {"\nsecond\n", "1:1: error: the first saying is empty: the count at the head of "
                       "the file would swallow the empty line"},
        {"\r\nsecond\n", "1:1: error: the first saying is empty: the count at the head of "
                         "the file would swallow the empty line"},
        {" first\nsecond\n", "1:1: error: the first saying starts with white space (byte "
                             "0x20): the count at the head of the file would swallow it"},
        {"\tfirst\nsecond\n", "1:1: error: the first saying starts with white space (byte "
                              "0x09): the count at the head of the file would swallow it"},
        {"\rfirst\nsecond\n", "1:1: error: the first saying starts with white space (byte "
                              "0x0D): the count at the head of the file would swallow it"},
        {"\v\n", "1:1: error: the first saying starts with white space (byte 0x0B): the "
                 "count at the head of the file would swallow it\n1:1: warning: control byte "
                 "0x0B (vertical tab)" +
                     control + only_one},
        {"\f\n", "1:1: error: the first saying starts with white space (byte 0x0C): the "
                 "count at the head of the file would swallow it\n1:1: warning: control byte "
                 "0x0C (form feed)" +
                     control + only_one},
        {"first\nsecond caf\xc3\xa9\n",
         "2:11: error: character U+00E9 is not 7-bit text" + utf8_hint},
        {"a\r\n\x80\n",
         "2:1: error: byte 0x80 is not 7-bit text, nor part of a UTF-8 character" + latin1_hint},
        {"a\nb\n\xff",
         "3:1: error: byte 0xFF is not 7-bit text, nor part of a UTF-8 character" + latin1_hint},
    };
    for (const auto &c : cases) {
        auto packed = pack_text(c.text);
        EXPECT_EQ(packed.sayings, -1) << c.text;
        EXPECT_EQ(packed.error, c.error + "\n") << c.text;
        EXPECT_EQ(packed.bytes, "") << c.text;
    }
}

TEST(Pack, HoldsAtMost32767Sayings) {
    std::string text;
    for (int i = 0; i < 32767; ++i)
        text += i % 2 ? "the\n" : "x\n";
    auto most = pack_text(text);
    EXPECT_EQ(most.sayings, 32767) << most.error;
    EXPECT_EQ(most.bytes.rfind("32767\nx\n\x81\nx\n", 0), 0u);
    EXPECT_EQ(check_bytes(most.bytes).summary.problems, 0u);
    const std::string blank = "32768:1: warning: empty saying (a blank line): when vespik "
                              "chooses it, it prints only an empty line\n";
    for (auto [more, also] : {std::pair{"\n", blank}, {"x", ""}, {"x\n", ""}}) {
        auto refused = pack_text(text + more);
        EXPECT_EQ(refused.sayings, -1);
        EXPECT_EQ(refused.error, "32768:1: error: more than 32767 sayings: a sayings file "
                                 "holds at most 32767\n" +
                                     also);
    }
}

// pack as a whole: each saying as the reference packs it, whatever the
// line ends and however the sayings are read.
TEST(Pack, WritesEachSayingAsTheReferencePacksIt) {
    std::mt19937 random(17);
    std::string long_line = random_text(random, 50000);
    std::string words_apart; // single blanks between words, as an entry's are made
    for (std::size_t i = 0; i < 30000; ++i) {
        if (i != 0 && i % 3 == 0)
            words_apart += ' ';
        words_apart += random_run(random, 1 + i % 9);
    }
    struct pack_case {
        const char *name;
        std::string text;
        std::optional<std::string> delimiter;
        std::vector<std::string> sayings; // none: refused
    };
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
        std::FILE *in = stream_of(c.text);
        memory_output out;
        bool done;
        {
            vespik_file::output_file to(out.stream, "memory");
            vespik_file::failure why;
            done = vespik_file::pack(
                in, "t.txt", to, [](const vespik_file::finding &) {}, &why, c.delimiter);
            EXPECT_EQ(why.file, "") << c.name;
        }
        std::fclose(in);
        std::string expected;
        if (!c.sayings.empty()) {
            expected = std::to_string(c.sayings.size()) + "\n";
            for (const auto &saying : c.sayings)
                expected += reference_pack(saying) + "\n";
        }
        EXPECT_EQ(done, !c.sayings.empty()) << c.name;
        EXPECT_EQ(out.text(), expected) << c.name;
    }
}

// A text that reads one way until it is sought back to its start, and
// another way after: a file changed between pack's two readings.
struct changing_text {
    std::string before, after;
    std::size_t at = 0;
    bool sought = false;
};

std::FILE *open_changing(changing_text &text) {
    cookie_io_functions_t io{};
    io.read = [](void *cookie, char *buffer, std::size_t size) -> ssize_t {
        auto &t = *static_cast<changing_text *>(cookie);
        const std::string &bytes = t.sought ? t.after : t.before;
        std::size_t n = t.at < bytes.size() ? std::min(size, bytes.size() - t.at) : 0;
        bytes.copy(buffer, n, t.at);
        t.at += n;
        return static_cast<ssize_t>(n);
    };
    io.seek = [](void *cookie, off64_t *offset, int whence) {
        auto &t = *static_cast<changing_text *>(cookie);
        if (whence == SEEK_SET) {
            t.sought = t.sought || t.at != 0;
            t.at = static_cast<std::size_t>(*offset);
        }
        *offset = static_cast<off64_t>(t.at);
        return 0;
    };
    return fopencookie(&text, "rb", io);
}

TEST(Pack, FailsWhenTheTextChangesBetweenItsReadings) {
    struct change_case {
        const char *what;
        std::string after;
        bool stamp_changes;
    };
    const std::string before = "The theory\nof evolution\n\nis it\n";
    const change_case cases[] = {
        {"nothing changed", before, false},
        {"a saying more", before + "x\n", false},
        {"the same size, a saying less", "The theory\nof evolution \nis it\n", false},
        {"a byte of 0x80 and up", "The theory\nof evolution\n\nis \xe9t\n", false},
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
        source.stamp = [&] { return c.stamp_changes ? std::to_string(stamps++) : ""; };
        std::string findings;
        source.report = collect(findings);
        memory_output out;
        vespik_file::failure why;
        bool done;
        {
            vespik_file::output_file to(out.stream, "memory");
            done = vespik_file::pack(std::vector{source}, to, &why);
        }
        std::fclose(in);
        bool unchanged = c.after == before && !c.stamp_changes;
        EXPECT_EQ(done, unchanged);
        EXPECT_EQ(why.file, unchanged ? "" : "t.txt");
        EXPECT_EQ(why.reason, unchanged ? "" : "changed while it was read");
        // What the first reading found, said once.
        EXPECT_EQ(findings, "3:1: warning: empty saying (a blank line): when vespik chooses it, "
                            "it prints only an empty line\n");
        if (unchanged) {
            EXPECT_EQ(out.text(), "4\n\x93 \x82\n\x85 \x80\n\n\x88 \xbf\n");
        }
    }
}

TEST(Unpack, PrintsEveryLineAsVespikDoes) {
    struct unpack_case {
        std::string file, text;
    };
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

TEST(Unpack, RefusesAFileWithoutACount) {
    for (const char *file : {"", "  \n", "abc\ndef\n", "+\nx\n"}) {
        std::FILE *in = stream_of(file);
        memory_output out;
        vespik_file::failure why;
        {
            vespik_file::output_file to(out.stream, "memory");
            EXPECT_FALSE(vespik_file::unpack(in, "t.CMP", to, &why));
        }
        EXPECT_EQ(why.file, "t.CMP");
        EXPECT_EQ(why.reason, "no count at its head, so vespik cannot read it (try "
                              "vespik-file check)");
        EXPECT_EQ(out.text(), "");
        std::fclose(in);
    }
}

TEST(Check, ReportsProblemsAndNotesOfBrokenFiles) {
    struct check_case {
        std::string file;
        std::string findings;
        vespik_file::check_summary summary;
    };
    // n lines with bytes that are no word code, then one without: past the
    // first 20 such lines, the rest are one finding.
    auto no_word_lines = [](int n) {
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
        c.summary = {.sayings = static_cast<std::uint64_t>(n + 1),
                     .bytes =
                         std::to_string(n + 1).size() + 1 + 4 * static_cast<std::uint64_t>(n) + 2,
                     .saved = 0,
                     .problems = static_cast<std::uint64_t>(n > 20 ? 21 : n),
                     .notes = 0};
        return c;
    };
    const check_case cases[] = {
        {"3\na \x80\nb\nc\n",
         "",
         {.sayings = 3, .bytes = 10, .saved = 8, .problems = 0, .notes = 0}},
        {"",
         "1:1: problem: the file is empty: vespik needs a count at its head\n",
         {.sayings = 0, .bytes = 0, .saved = 0, .problems = 1, .notes = 0}},
        {" \n\t",
         "2:2: problem: the file holds only white space: vespik needs a count at its head\n",
         {.sayings = 0, .bytes = 3, .saved = 0, .problems = 1, .notes = 0}},
        {"\n abc\n",
         "2:2: problem: no count at its head: vespik refuses a file that does not start "
         "with a number\n",
         {.sayings = 0, .bytes = 6, .saved = 0, .problems = 1, .notes = 0}},
        {"0\na\nb\n",
         "1:1: problem: the count 0 is below 1: vespik refuses the file\n",
         {.sayings = 2, .bytes = 6, .saved = 0, .problems = 1, .notes = 0}},
        {"-2\na\nb\n",
         "1:1: problem: the count -2 is below 1: vespik refuses the file\n",
         {.sayings = 2, .bytes = 7, .saved = 0, .problems = 1, .notes = 0}},
        {"65539\na\nb\nc\n",
         "1:1: problem: the count 65539 does not fit in 16 bits: vespik reads it as 3\n",
         {.sayings = 3, .bytes = 12, .saved = 0, .problems = 1, .notes = 0}},
        {"65537\na\n",
         "1:1: problem: the count 65537 does not fit in 16 bits: vespik reads it as 1\n"
         "1:1: note: the count is 1: vespik never prints the last saying left, so it "
         "prints nothing\n",
         {.sayings = 1, .bytes = 8, .saved = 0, .problems = 1, .notes = 1}},
        {"32768\na\nb\n",
         "1:1: problem: the count 32768 does not fit in 16 bits: vespik reads it as "
         "-32768, which is below 1, so vespik refuses the file\n",
         {.sayings = 2, .bytes = 10, .saved = 0, .problems = 1, .notes = 0}},
        {"32767\na\nb\n",
         "1:1: problem: the count 32767 is more than the 2 lines of sayings: a chosen number "
         "from 2 to 32766 has no line and prints nothing, so fewer sayings appear than asked for\n",
         {.sayings = 2, .bytes = 10, .saved = 0, .problems = 1, .notes = 0}},
        {"-32768\na\nb\n",
         "1:1: problem: the count -32768 is below 1: vespik refuses the file\n",
         {.sayings = 2, .bytes = 11, .saved = 0, .problems = 1, .notes = 0}},
        {"-32769\na\nb\n",
         "1:1: problem: the count -32769 does not fit in 16 bits: vespik reads it as 32767\n"
         "1:1: problem: the count 32767 is more than the 2 lines of sayings: a chosen number "
         "from 2 to 32766 has no line and prints nothing, so fewer sayings appear than asked for\n",
         {.sayings = 2, .bytes = 11, .saved = 0, .problems = 2, .notes = 0}},
        {"5\n\x93\nb\n",
         "1:1: problem: the count 5 is more than the 2 lines of sayings: a chosen number "
         "from 2 to 4 has no line and prints nothing, so fewer sayings appear than asked for\n",
         {.sayings = 2, .bytes = 6, .saved = 2, .problems = 1, .notes = 0}},
        {"2\na\nb\nc\nd\n",
         "4:1: problem: this line and the 1 line after it lie past the count 2 at the "
         "head: vespik never prints them\n",
         {.sayings = 4, .bytes = 10, .saved = 0, .problems = 1, .notes = 0}},
        {"1\na\n",
         "1:1: note: the count is 1: vespik never prints the last saying left, so it "
         "prints nothing\n",
         {.sayings = 1, .bytes = 4, .saved = 0, .problems = 0, .notes = 1}},
        // One finding for a line, however many such bytes it holds.
        {"2\na\xd8\xff\nb\n",
         "2:2: problem: byte 0xD8 and 1 more byte of the line are no word codes (those are 0x80 "
         "to 0xD7): vespik prints them as they are\n",
         {.sayings = 2, .bytes = 8, .saved = 0, .problems = 1, .notes = 0}},
        // What a line holds, in the order of its columns, though found in another.
        {"2\n\xff\r\xd8\x08\r\xfe\nb\n",
         "2:1: problem: byte 0xFF and 2 more bytes of the line are no word codes (those are "
         "0x80 to 0xD7): vespik prints them as they are\n"
         "2:2: note: CR byte in the line: vespik prints it as it is, as part of the saying\n"
         "2:4: warning: control byte 0x08 (backspace) in the saying: vespik prints it as it "
         "is, and a terminal does not show it as text\n",
         {.sayings = 2, .bytes = 11, .saved = 0, .problems = 1, .notes = 1, .warnings = 1}},
        no_word_lines(20),
        no_word_lines(21),
        no_word_lines(23),
        {"2\r\n\r\n  a\nb",
         "2:1: note: the head swallows 4 bytes of white space here (empty lines, or blanks "
         "before the first saying): the first saying starts at line 3, column 3\n"
         "4:2: note: the last line ends without LF: vespik prints it with no line end and "
         "no empty line after it\n",
         {.sayings = 2, .bytes = 10, .saved = 0, .problems = 0, .notes = 2}},
        {"2 a\nb\r\rc\r\n",
         "1:3: note: the first saying starts on the line of the head, right after the "
         "count\n"
         "2:2: note: CR byte in the line: vespik prints it as it is, as part of the saying\n",
         {.sayings = 2, .bytes = 10, .saved = 0, .problems = 0, .notes = 2}},
        // Columns count from the line's start, not from the piece read: the
        // bytes stand past the first block of the read.
        {"2\n" + std::string(140000, 'a') + "\xff\r\x08\nb\n",
         "2:140001: problem: byte 0xFF is no word code (those are 0x80 to 0xD7): vespik prints "
         "it as it is\n"
         "2:140002: note: CR byte in the line: vespik prints it as it is, as part of the saying\n"
         "2:140003: warning: control byte 0x08 (backspace) in the saying: vespik prints it as it "
         "is, and a terminal does not show it as text\n",
         {.sayings = 2, .bytes = 140008, .saved = 0, .problems = 1, .notes = 1, .warnings = 1}},
        // And on the line of the head, from the line's start too.
        {"2 a\xff\nb\n",
         "1:3: note: the first saying starts on the line of the head, right after the count\n"
         "1:4: problem: byte 0xFF is no word code (those are 0x80 to 0xD7): vespik prints it as "
         "it is\n",
         {.sayings = 2, .bytes = 7, .saved = 0, .problems = 1, .notes = 1}},
        {"4\n\n\n",
         "1:1: problem: the count 4 is more than the 0 lines of sayings: a chosen number "
         "from 0 to 3 has no line and prints nothing, so fewer sayings appear than asked for\n",
         {.sayings = 0, .bytes = 4, .saved = 0, .problems = 1, .notes = 0}},
        {"\n\n  +0002\n\x84\n\x97 \x84\nx\n",
         "6:1: problem: this line lies past the count 2 at the head: vespik never "
         "prints it\n",
         {.sayings = 3, .bytes = 18, .saved = 35, .problems = 1, .notes = 0}},
    };
    for (const auto &c : cases) {
        auto result = check_bytes(c.file);
        EXPECT_EQ(result.findings, c.findings) << c.file;
        EXPECT_EQ(result.summary, c.summary) << c.file;
    }
}

} // namespace
