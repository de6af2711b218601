// vespik-file as a user meets it on real text: the delimiter option, what
// pack and check say about text that is likely a mistake, and the help.
#include "command_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the program with --help and checks status 0, then reads standard output line by line for
// the width limit and searches the whole of it for both spellings of the option.
TEST(VespikFileText, HelpFitsEightyColumnsAndTellsOfTheDelimiter) {
    auto r = run(vespik_file_in(make_temp_dir(), {"--help"}));
    EXPECT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    // getline drops the line end, so the limit is on the text alone: 79 characters pass and 80
    // fail, which leaves the last column of an 80-column terminal free.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LT(line.size(), 80u) << line;
    EXPECT_NE(r.out.find("--delimiter"), std::string::npos);
    EXPECT_NE(r.out.find("-d LINE"), std::string::npos);
}

// Runs five spellings of one request against the same text and expects the same bytes from each,
// then six wrong command lines, each of which must end in a usage error.
TEST(VespikFileText, TheDelimiterIsGivenAsAnyOptionOfPack) {
    const std::string text = "One,\n  and on.\n%\nTwo\n%\n";
    // Two entries give the count 2. Inside the first, the line end and the two blanks of indent
    // shrink to one blank, then "and" becomes 0x89 and "on" becomes 0xBB. The closing % ends the
    // second entry and does not open an empty third.
    const std::string packed = "2\nOne, \x89 \xbb.\nTwo\n";
    // The value may follow -d as the next argument, be joined to it, or come after = in the long
    // form, and the option may stand after the text's name. In the last form "-o -" names standard
    // output, "--" ends the options and the final "-" names standard input.
    const std::vector<std::vector<std::string>> forms = {{"pack", "-d", "%", "in.txt"},
                                                         {"pack", "-d%", "in.txt"},
                                                         {"pack", "--delimiter=%", "in.txt"},
                                                         {"pack", "in.txt", "--delimiter", "%"},
                                                         {"pack", "-o", "-", "-d", "%", "--", "-"}};
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", text);
    for (const auto &args : forms) {
        // in.txt is given as standard input to every form, but only the form with "-" needs it;
        // the others open the file by name. Without -o the packed bytes come out on standard
        // output.
        auto r = run(vespik_file_in(dir, args, dir + "/in.txt"));
        // args[1] serves as the label because it differs in all five forms, so a failure points to
        // one of them.
        EXPECT_EQ(r.status, 0) << args[1];
        EXPECT_EQ(r.out, packed) << args[1];
        EXPECT_EQ(r.err, "") << args[1];
    }
    struct usage_case {
        std::vector<std::string> args;
        std::string err;
    };
    // Usage errors end with this pointer to the help; it is kept apart because all six messages
    // share it.
    const std::string hint = " (try 'vespik-file --help')\n";
    // A second -d is refused even when its value differs, here % and then %%. check does not take
    // the option at all, and its message quotes the argument as typed: '-d' alone, but
    // '--delimiter=%' with its value.
    const usage_case usage[] = {
        {{"pack", "-d"}, "vespik-file: -d needs a line" + hint},
        {{"pack", "in.txt", "--delimiter"}, "vespik-file: --delimiter needs a line" + hint},
        {{"pack", "-d", "%", "-d%%"}, "vespik-file: -d given twice" + hint},
        {{"pack", "-d", "a\nb"},
         "vespik-file: the delimiter is one line: it cannot hold a line end" + hint},
        {{"check", "-d", "%"}, "vespik-file: unknown option '-d' for check" + hint},
        {{"check", "--delimiter=%"},
         "vespik-file: unknown option '--delimiter=%' for check" + hint},
    };
    for (const auto &c : usage) {
        auto r = run(vespik_file_in(dir, c.args));
        // Status 2 is for a wrong command line; a text that pack refuses gives status 1 in the
        // tests below. A caller can tell the two apart by this number.
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// Blank lines are warned of but kept as sayings, so the test checks both the messages and the
// bytes written.
TEST(VespikFileText, PackWarnsOfEmptySayingsAndStillWritesTheFile) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", "a\n\nb\n\n");
    auto r = run(vespik_file_in(dir, {"pack", "in.txt", "-o", "VESPIK.CMP"}));
    EXPECT_EQ(r.status, 0);
    const std::string warning = ": warning: empty saying (a blank line): when vespik chooses it, "
                                "it prints only an empty line\n";
    EXPECT_EQ(r.err, "in.txt:2:1" + warning + "in.txt:4:1" + warning);
    // The blank lines must stay in the output: dropping them would leave two sayings under a count
    // of 4.
    EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), "4\na\n\nb\n\n");
}

// The error carries line and column, while the hint carries only the name, since its advice holds
// for all of the text.
TEST(VespikFileText, ARefusalNamesTheWholeTextInItsHint) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", "caf\xc3\xa9\nb\n");
    // No text is named among the arguments, so pack reads standard input and its messages say
    // <stdin> rather than in.txt.
    auto r = run(vespik_file_in(dir, {"pack", "-o", "VESPIK.CMP"}, dir + "/in.txt"));
    EXPECT_EQ(r.status, 1);
    // Columns count from 1: "caf" fills 1 to 3, so the character made of bytes C3 A9 is at 4 and
    // is reported once, as U+00E9, not once for each byte.
    EXPECT_EQ(r.err, "<stdin>:1:4: error: character U+00E9 is not 7-bit text\n"
                     "<stdin>: hint: a sayings file holds 7-bit text only, since bytes of 0x80 "
                     "and up stand for words; to convert UTF-8 text, try iconv -f UTF-8 -t "
                     "ASCII//TRANSLIT\n");
    // The directory must hold just the input, which shows that a refusal leaves neither VESPIK.CMP
    // nor any other file behind.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"in.txt"});
}

// Texts that would make a sayings file that is not what was meant: each
// refused with one error and its hint, status 1, nothing written.
TEST(VespikFileText, PackRefusesTextsThatAreNoSayingsOfOneLineEach) {
    struct refusal {
        const char *what;
        std::string text;
        std::string err; // after "in.txt"
    };
    // Starts at the colon because each case puts "in.txt" before it; the encoding's name and
    // to_ascii follow to finish the iconv command.
    const std::string utf = ": hint: a sayings file holds 7-bit text only; to convert the text, "
                            "try iconv -f ";
    const std::string to_ascii = " -t ASCII//TRANSLIT\n";
    // Texts with NUL bytes are built with an explicit length, since a plain literal would be cut
    // at its first NUL. The little-endian UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF
    // FE, so the longer one has to be recognised first. With a mark the hint says UTF-16 or
    // UTF-32; without one it must name the byte order, as UTF-16LE or UTF-16BE.
    const refusal cases[] = {
        {"entries between lines of %, without -d", "One\n  -- Someone\n%\nTwo\n%\r\nThree\n%\n",
         ":3:1: error: a saying that is only %: the text looks like entries between lines of %\n"
         "in.txt: hint: to pack the entries between lines of %, each as one saying, say -d %\n"},
        {"UTF-16, little-endian, with its mark", std::string("\xFF\xFEH\0i\0\n\0", 8),
         ":1:1: error: the text is UTF-16 (little-endian, from its byte order mark), not 7-bit "
         "text\nin.txt" +
             utf + "UTF-16" + to_ascii},
        {"UTF-16, big-endian, with its mark", std::string("\xFE\xFF\0H\0i\0\n", 8),
         ":1:1: error: the text is UTF-16 (big-endian, from its byte order mark), not 7-bit "
         "text\nin.txt" +
             utf + "UTF-16" + to_ascii},
        {"UTF-32, little-endian, with its mark", std::string("\xFF\xFE\0\0H\0\0\0\n\0\0\0", 12),
         ":1:1: error: the text is UTF-32 (little-endian, from its byte order mark), not 7-bit "
         "text\nin.txt" +
             utf + "UTF-32" + to_ascii},
        {"UTF-32, big-endian, with its mark", std::string("\0\0\xFE\xFF\0\0\0H\0\0\0\n", 12),
         ":1:1: error: the text is UTF-32 (big-endian, from its byte order mark), not 7-bit "
         "text\nin.txt" +
             utf + "UTF-32" + to_ascii},
        {"UTF-16 without a mark, little-endian", std::string("a\0b\0\n\0c\0\n\0", 10),
         ":1:1: error: the text looks like UTF-16 (little-endian: many of its bytes are NUL), "
         "not 7-bit text\nin.txt" +
             utf + "UTF-16LE" + to_ascii},
        {"UTF-16 without a mark, big-endian", std::string("\0a\0b\0\n\0c\0\n", 10),
         ":1:1: error: the text looks like UTF-16 (big-endian: many of its bytes are NUL), not "
         "7-bit text\nin.txt" +
             utf + "UTF-16BE" + to_ascii},
        {"a sayings file", "3\n\x93 \x82\nx\n\x85\xff\n",
         ":2:1: error: byte 0x93 is a word code, and the first line a count: the text looks like "
         "a sayings file already (unpack it first, with vespik-file unpack)\n"},
        {"a count first, then Latin-1: not taken for a sayings file", "3\ncaf\xe9\nb\n",
         ":2:4: error: byte 0xE9 is not 7-bit text, nor part of a UTF-8 character\n"
         "in.txt: hint: a sayings file holds 7-bit text only, since bytes of 0x80 and up stand "
         "for words; the text is not UTF-8: if it is Latin-1, try iconv -f LATIN1 -t "
         "ASCII//TRANSLIT\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so that the listing at the end cannot show a file from an
        // earlier one.
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", c.text);
        auto r = run(vespik_file_in(dir, {"pack", "in.txt", "-o", "VESPIK.CMP"}));
        EXPECT_EQ(r.status, 1);
        // The whole of standard error is compared, so a second error for the same text, or a
        // missing hint, fails the case.
        EXPECT_EQ(r.err, "in.txt" + c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"in.txt"});
    }
    // What looks like them but is not packs as ever.
    const std::pair<std::string, std::string> packed[] = {
        {"3\nthe\n%%\n", "3\n3\n\x81\n%%\n"},
        {std::string("a\0b\nc\n", 6), std::string("2\na\0b\nc\n", 8)},
    };
    // In the first text "3" is an ordinary saying, so the file gets its own count of 3 above it;
    // "the" packs to 0x81 and %% is not taken for a lone %. In the second, one NUL in six bytes is
    // not enough to look like UTF-16, and the NUL is kept: 6 bytes plus the head "2" and its LF
    // make 8.
    for (const auto &[text, file] : packed) {
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", text);
        auto r = run(vespik_file_in(dir, {"pack", "in.txt", "-o", "VESPIK.CMP"}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), file);
    }
}

// Several texts make one file, one after another; each is read as a text
// of its own, and what is found in it is named by it and its own lines.
TEST(VespikFileText, PackMakesOneFileOfSeveralTexts) {
    // One run of pack: the files to create, the arguments that name them in order, and what must
    // come out. The texts created and the texts named may differ, as with standard input or a file
    // that does not exist.
    struct several_case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> texts; // name, bytes
        std::vector<std::string> args;                          // after pack, before -o
        int status;
        std::string err;
        std::string packed; // "" when nothing is written
    };
    // Holds no name or position, so each case can put its own in front, such as "b.txt:2:1: ".
    const std::string warning = "warning: empty saying (a blank line): when vespik chooses it, "
                                "it prints only an empty line\n";
    const several_case cases[] = {
        {"a last line without LF ends with its text",
         {{"a.txt", "The theory\nof"}, {"b.txt", "evolution\n"}},
         {"a.txt", "b.txt"},
         0,
         "",
         "3\n\x93 \x82\n\x85\n\x80\n"},
        {"a problem in the second text, at its own line",
         {{"a.txt", "one\ntwo\n"}, {"b.txt", "three\n\nfour caf\xc3\xa9\n"}},
         {"a.txt", "b.txt"},
         1,
         "b.txt:2:1: " + warning +
             "b.txt:3:9: error: character U+00E9 is not 7-bit text\n"
             "b.txt: hint: a sayings file holds 7-bit text only, since bytes of 0x80 and up "
             "stand for words; to convert UTF-8 text, try iconv -f UTF-8 -t ASCII//TRANSLIT\n",
         ""},
        {"only the very first saying can be swallowed by the head; a later text may start "
         "blank",
         {{"a.txt", "x\n"}, {"b.txt", "\n  y\n"}},
         {"a.txt", "b.txt"},
         0,
         "b.txt:1:1: " + warning,
         "3\nx\n\n  y\n"},
        {"fewer than 2 sayings in all, said at the end of the last",
         {{"a.txt", ""}, {"b.txt", "only"}},
         {"a.txt", "b.txt"},
         1,
         "b.txt:1:5: error: only one saying: a sayings file needs at least 2, since vespik "
         "never prints the last one left\n",
         ""},
        {"with -d, an entry ends with its text",
         {{"a.txt", "one\n  two"}, {"b.txt", "three\n%\nfour\n"}},
         {"-d", "%", "a.txt", "b.txt"},
         0,
         "",
         "3\n\xd3 two\nthree\nfour\n"},
        {"standard input among them",
         {{"a.txt", "a\n"}, {"in.txt", "b\n"}},
         {"a.txt", "-", "a.txt"},
         0,
         "",
         "3\na\nb\na\n"},
        {"a text that cannot be read: nothing written",
         {{"a.txt", "a\nb\n"}},
         {"a.txt", "none.txt"},
         1,
         "vespik-file: none.txt: No such file or directory\n",
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        for (const auto &[name, bytes] : c.texts)
            write_file(dir + "/" + name, bytes);
        // The case's own arguments go between the command and -o, so their order, which sets the
        // order of the sayings, is passed on unchanged.
        std::vector<std::string> args = {"pack"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "VESPIK.CMP"});
        // Standard input, when it is among them, reads in.txt.
        bool piped = std::find(c.args.begin(), c.args.end(), "-") != c.args.end();
        auto r = run(vespik_file_in(dir, args, piped ? dir + "/in.txt" : ""));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        auto names = names_in(dir);
        // Looks for the output by name before reading it, because several cases expect that it
        // does not exist.
        bool written = std::find(names.begin(), names.end(), "VESPIK.CMP") != names.end();
        // An empty string can stand for "no file" since a packed file starts with its count line
        // and so is never empty.
        EXPECT_EQ(written, !c.packed.empty());
        if (written) {
            EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), c.packed);
        }
    }
}

// The same finding for 20 lines from first on.
std::string twenty(const std::string &file, int first, const std::string &finding) {
    std::string lines;
    for (int line = first; line < first + 20; ++line)
        lines += file + std::to_string(line) + ":1: " + finding;
    return lines;
}

// check reports on standard output, unlike pack, whose warnings go to standard error. Warnings and
// notes leave the status at 0; a problem makes it 1.
TEST(VespikFileText, CheckWarnsOfEmptySayingsAndControlBytesWithStatusZero) {
    struct check_case {
        const char *name;
        std::string file;
        int status;
        std::string out;
    };
    // Ends with an LF, so a case can follow it directly with the next expected line.
    const std::string empty = "warning: empty saying (a blank line): when vespik chooses it, it "
                              "prints only an empty line\n";
    const std::string control = " in the saying: vespik prints it as it is, and a terminal does "
                                "not show it as text\n";
    const check_case cases[] = {
        {"no warning: the summary as ever", "2\na\nb\n", 0,
         "f.CMP: 2 sayings, 6 bytes, 0 bytes saved by word codes; 0 problems, 0 notes\n"},
        {"empty sayings and sayings of white space", "4\na\n\n \t\r\n\n", 0,
         "f.CMP:3:1: " + empty +
             "f.CMP:4:1: warning: the saying is only white space: when vespik chooses it, it "
             "prints only blanks\n"
             "f.CMP:4:3: note: CR byte in the line: vespik prints it as it is, as part of the "
             "saying\n"
             "f.CMP:5:1: " +
             empty +
             "f.CMP: 4 sayings, 10 bytes, 0 bytes saved by word codes; 0 problems, 1 note, 3 "
             "warnings\n"},
        {"control bytes: the first of each line, TAB and CR pass",
         "3\na\tb\bb\x1b[1m\nc\r\x7f\n\x01\n", 0,
         "f.CMP:2:4: warning: control byte 0x08 (backspace)" + control +
             "f.CMP:3:2: note: CR byte in the line: vespik prints it as it is, as part of the "
             "saying\n"
             "f.CMP:3:3: warning: control byte 0x7F (delete)" +
             control + "f.CMP:4:1: warning: control byte 0x01" + control +
             "f.CMP: 3 sayings, 18 bytes, 0 bytes saved by word codes; 0 problems, 1 note, 3 "
             "warnings\n"},
        {"past 20 of a kind, one line for the rest; the summary counts them all",
         "24\na\n" + std::string(22, '\n') + std::string(23, '\r') + "\n", 0,
         twenty("f.CMP:", 3, empty) +
             "f.CMP:25:1: warning: the saying is only white space: when vespik chooses it, it "
             "prints only blanks\n"
             "f.CMP:25:1: note: CR byte in the line: vespik prints it as it is, as part of the "
             "saying\n"
             "f.CMP:23:1: warning: 2 more lines of empty sayings, the first of them here\n"
             "f.CMP: 24 sayings, 51 bytes, 0 bytes saved by word codes; 0 problems, 1 note, 23 "
             "warnings\n"},
        {"beside a problem", "3\n\x81\n\n", 1,
         "f.CMP:3:1: " + empty +
             "f.CMP:1:1: problem: the count 3 is more than the 2 lines of sayings: a chosen "
             "number from 2 to 2 has no line and prints nothing, so fewer sayings appear than "
             "asked for\n"
             "f.CMP: 2 sayings, 5 bytes, 2 bytes saved by word codes; 1 problem, 0 notes, 1 "
             "warning\n"},
    };
    std::string dir = make_temp_dir();
    for (const auto &c : cases) {
        // One directory serves all cases: each puts its bytes under the same name, so the expected
        // messages can all begin with f.CMP.
        write_file(dir + "/f.CMP", c.file);
        auto r = run(vespik_file_in(dir, {"check", "f.CMP"}));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

} // namespace
