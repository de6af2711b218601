// vespik-file end to end: the built tool run as a user runs it, its bytes
// out, its messages and status checked exactly. Here: its command line, a
// terminal where a file should be, pack (one text or several, entries
// between delimiter lines, what it refuses and warns of), unpack, check, and
// the errors of reading and writing. Where -o OUT writes, and what is left
// when a run fails or is stopped, is vespik_file_output_test.cpp.
#include "command_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The help is compared by this first line alone, so the rest of it can be reworded without
// touching the table. The same string marks a row of the table as a help row: one that expects
// exactly this text as whole output cannot be written.
const std::string usage_start = "Usage: vespik-file pack [TEXT...] [-o OUT]\n";
// What ends a usage error's line.
const std::string usage_hint = " (try 'vespik-file --help')\n";

// Every form of the command line: the word after -o or -d is its argument,
// -- ends the options, help and version go to standard output, and a usage
// error is status 2, one line with a hint, nothing written.
TEST(Usage, EachFormOfTheCommandLine) {
    // Each field has a default, so a row states only what differs from a silent success: status 0,
    // nothing on either stream and no new file.
    struct form {
        std::vector<std::string> args{};
        int status = 0;
        std::string out{}; // the whole output, or its start for the help
        std::string err{};
        std::vector<std::string> made{}; // files beside the texts afterwards
    };
    // What pack makes of d.txt with --help as the delimiter, and of h.txt with -h: the middle line
    // ends the first entry, which leaves the two sayings a and b under a count of 2.
    const std::string a_b = "2\na\nb\n";
    // Fills in a row for a refused command line. Standard output and the made files stay at their
    // empty defaults, so each such row also checks that nothing was printed and no file appeared.
    auto usage_error = [&](std::vector<std::string> args, const std::string &what) {
        return form{
            .args = std::move(args), .status = 2, .err = "vespik-file: " + what + usage_hint};
    };
    // Each row runs in a directory of its own, so the order of rows is free and a file that one
    // row makes is not seen by the next.
    const form forms[] = {
        {.args = {"--help"}, .out = usage_start},
        {.args = {"pack", "--help"}, .out = usage_start},
        {.args = {"check", "x", "--help"}, .out = usage_start},
        {.args = {"--version"}, .out = "vespik-file " VESPIK_VERSION "\n"},
        // -h is --help, wherever it stands among the options.
        {.args = {"-h"}, .out = usage_start},
        {.args = {"check", "-h"}, .out = usage_start},
        {.args = {"pack", "-o", "x", "-h"}, .out = usage_start},
        // The word after -o or -d is its argument, whatever it looks like.
        {.args = {"pack", "-o", "--help"}, .made = {"--help"}},
        {.args = {"pack", "in.txt", "-o", "--version"}, .made = {"--version"}},
        {.args = {"pack", "-d", "--help", "d.txt"}, .out = a_b},
        {.args = {"pack", "--delimiter", "-h", "h.txt"}, .out = a_b},
        {.args = {"pack", "-o", "--", "--help"}, .out = usage_start},
        // After --, every word is a file.
        {.args = {"pack", "--", "-o"},
         .status = 1,
         .err = "vespik-file: -o: No such file or directory\n"},
        {.args = {"check", "--", "--help"},
         .status = 1,
         .err = "vespik-file: --help: No such file or directory\n"},
        usage_error({"unpack", "--", "-h", "-o", "x"}, "more than one file for unpack: '-o'"),
        {.args = {"pack", "--", "in.txt", "-o", "out"},
         .status = 1,
         .err = "vespik-file: -o: No such file or directory\n"},
        usage_error({"check", "-o", "--help"}, "unknown option '-o' for check"),
        usage_error({}, "no subcommand: say pack, unpack or check"),
        usage_error({"squash"}, "unknown subcommand 'squash'"),
        usage_error({"-x"}, "unknown option '-x'"),
        usage_error({"pack", "--fast"}, "unknown option '--fast' for pack"),
        usage_error({"unpack", "a", "b"}, "more than one file for unpack: 'b'"),
        usage_error({"unpack", "a.CMP", "b.txt"}, "more than one file for unpack: 'b.txt'"),
        usage_error({"pack", "a", "-o"}, "-o needs a file name"),
        usage_error({"unpack", "a", "-o", ""}, "-o needs a file name"),
        usage_error({"pack", "-o", "x", "-o", "y"}, "-o given twice"),
        usage_error({"check", "-o", "x"}, "unknown option '-o' for check"),
        usage_error({"pack", "-d"}, "-d needs a line"),
        usage_error({"pack", "in.txt", "--delimiter"}, "--delimiter needs a line"),
        usage_error({"pack", "-d", "%", "-d%%"}, "-d given twice"),
        usage_error({"pack", "-d", "a\nb"}, "the delimiter is one line: it cannot hold a line end"),
        usage_error({"check", "-d", "%"}, "unknown option '-d' for check"),
        usage_error({"check", "--delimiter=%"}, "unknown option '--delimiter=%' for check"),
        // A sayings file named last for pack is what -o is for.
        usage_error({"pack", "a.txt", "VESPIK.CMP"},
                    "pack reads TEXT files; to write 'VESPIK.CMP', say -o VESPIK.CMP"),
        usage_error({"pack", "a.txt", "b.txt", "mine.cmp"},
                    "pack reads TEXT files; to write 'mine.cmp', say -o mine.cmp"),
        usage_error({"pack", "-", "a.txt", "-"}, "'-' given twice: standard input is read once"),
    };
    for (const auto &f : forms) {
        std::string dir = make_temp_dir();
        // This text is both the file that rows name and what standard input reads. That is how
        // {"pack", "-o", "--help"}, which names no text, can still pack it into a file called
        // --help.
        write_file(dir + "/in.txt", three);
        write_file(dir + "/d.txt", "a\n--help\nb\n");
        write_file(dir + "/h.txt", "a\n-h\nb\n");
        std::string words;
        for (const auto &arg : f.args)
            words += " " + arg;
        auto r = run(vespik_file_in(dir, f.args, dir + "/in.txt"));
        EXPECT_EQ(r.status, f.status) << words;
        // A help row is compared by its start: rfind from position 0 can only match there, so it
        // gives 0 or npos. Every other row is compared whole, and one with no expected output
        // requires silence.
        if (f.out == usage_start)
            EXPECT_EQ(r.out.rfind(usage_start, 0), 0u) << words;
        else
            EXPECT_EQ(r.out, f.out) << words;
        EXPECT_EQ(r.err, f.err) << words;
        // Comparing vectors compares their order too. The made names go in front because they
        // begin with '-', which sorts before the letters; a row that made a file called, say, out
        // would need it put in its sorted place.
        std::vector<std::string> names = {"d.txt", "h.txt", "in.txt"};
        names.insert(names.begin(), f.made.begin(), f.made.end());
        EXPECT_EQ(names_in(dir), names) << words;
        // A file that a row makes must hold the packed form of in.txt, so a row that lists made
        // files has to pack that text and no other.
        for (const auto &name : f.made)
            EXPECT_EQ(read_file(dir + "/" + name), three_packed) << words;
    }
}

TEST(Usage, HelpFitsEightyColumnsAndTellsOfTheDelimiter) {
    auto r = run(vespik_file_in(make_temp_dir(), {"--help"}));
    EXPECT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    // getline drops the LF, so the size is what the line takes on the screen: at most 79 bytes,
    // which leaves the last of 80 columns free.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LT(line.size(), 80u) << line;
    // Both spellings of the option must be in the help: the long one, and the short one with its
    // argument.
    EXPECT_NE(r.out.find("--delimiter"), std::string::npos);
    EXPECT_NE(r.out.find("-d LINE"), std::string::npos);
}
TEST(Usage, MessagesQuoteNamesWithControlBytesAndStayOneLine) {
    // The rows fill these fields by position, so their order here matters. Status 1 is a file that
    // cannot be used, 2 a command line that cannot be.
    struct name_case {
        std::vector<std::string> args{};
        int status = 1;
        std::string err{};
    };
    const std::string missing = ": No such file or directory\n";
    // A name without control bytes is printed as it is, quotes and all. One with them is written
    // as shell words joined together: "no\nsuch" becomes 'no', then $'\n', then 'such', which a
    // shell such as bash reads back as the same name. Bytes without a short escape are octal, so
    // ESC is \033 and DEL \177. A quote inside such a name becomes '\'', and a name that starts
    // with a control byte starts with an empty ''.
    const name_case cases[] = {
        {{"check", "no\nsuch"}, 1, "vespik-file: 'no'$'\\n''such'" + missing},
        {{"unpack", "\x1b[2Jclear"}, 1, "vespik-file: ''$'\\033''[2Jclear'" + missing},
        {{"check", "it's\t\r\x7f"}, 1, "vespik-file: 'it'\\''s'$'\\t\\r\\177'" + missing},
        {{"check", "plain 'name'"}, 1, "vespik-file: plain 'name'" + missing},
        {{"unpack", "f.CMP", "b\nc"},
         2,
         "vespik-file: more than one file for unpack: 'b'$'\\n''c'" + usage_hint},
        {{"pack", "f.txt", "x\n.CMP"},
         2,
         "vespik-file: pack reads TEXT files; to write 'x'$'\\n''.CMP', say -o 'x'$'\\n''.CMP'" +
             usage_hint},
        {{"check", "--x\ny"},
         2,
         "vespik-file: unknown option '--x'$'\\n''y' for check" + usage_hint},
        // A name that ends in / is a directory to be, as the shell's > says.
        {{"unpack", "f.CMP", "-o", "missing/"}, 1, "vespik-file: missing/: Is a directory\n"},
        {{"unpack", "f.CMP", "-o", "f.CMP/"}, 1, "vespik-file: f.CMP/: Is a directory\n"},
        {{"unpack", "f.CMP", "-o", "missing/x/"}, 1, "vespik-file: missing/x/" + missing},
        {{"unpack", "f.CMP", "-o", "f.CMP/x/"}, 1, "vespik-file: f.CMP/x/: Not a directory\n"},
    };
    for (const auto &c : cases) {
        std::string dir = make_temp_dir();
        // f.CMP is a good sayings file, so the rows that unpack it to an odd -o name can fail on
        // that name only. It is also the plain file that stands where f.CMP/x/ would need a
        // directory.
        write_file(dir + "/f.CMP", three_packed);
        auto r = run(vespik_file_in(dir, c.args));
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // Neither a refused name nor a missing input may leave a new file behind, under the name
        // given or another.
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"f.CMP"}) << c.err;
    }
    // Findings and the summary of check name the file the same way.
    std::string dir = make_temp_dir();
    // The head counts 2 and one line follows, which gives one problem and status 1. So one run
    // shows the name twice, in a finding and in the summary.
    write_file(dir + "/a\nb.CMP", "2\nx\n");
    auto r = run(vespik_file_in(dir, {"check", "a\nb.CMP"}));
    EXPECT_EQ(r.status, 1);
    // The quoted name comes first and the line and column follow outside the quotes, so the
    // position stays easy to tell from a name that holds a line end.
    EXPECT_EQ(r.out,
              "'a'$'\\n''b.CMP':1:1: problem: the count 2 is more than the 1 line of "
              "sayings: when vespik chooses saying 2 it prints nothing, so fewer sayings "
              "appear than asked for; pack the file again from its text\n"
              "'a'$'\\n''b.CMP': 1 saying, 4 bytes, 0 bytes saved by word codes; sayings of 1 "
              "byte; 1 "
              "problem, 0 notes\n");
}
// A pseudo-terminal for standard input; the test holds its other end.
struct terminal_input {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // On failure this is -1, which path() and the destructor both look for.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // Gives the name of the end that the tool opens, or an empty string when any step fails. The
    // order is fixed: the other end can be opened only after grantpt and unlockpt have succeeded,
    // and && stops at the first failure.
    std::string path() const {
        const char *name = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0
                               ? ptsname(master)
                               : nullptr;
        // ptsname returns a pointer to storage that a later call may overwrite; the string made
        // here is a copy that stays valid.
        return name != nullptr ? name : "";
    }
    // Closing this end hangs up the terminal, and a read at the other end then no longer waits.
    // The object must therefore outlive every run that has the terminal as standard input, or a
    // tool that wrongly reads it would not be noticed.
    ~terminal_input() {
        if (master >= 0)
            close(master);
    }
};

// The terminal is refused both when no file is given and when '-' asks for standard input by name.
// The second half makes sure that the refusal goes no further than that.
TEST(Terminal, CheckAndUnpackRefuseOneOnStandardInput) {
    terminal_input tty;
    std::string terminal = tty.path();
    // This ends the test at once, because without a terminal the runs below would not meet the
    // case they are about.
    ASSERT_FALSE(terminal.empty()) << "no pseudo-terminal";
    std::string dir = make_temp_dir();
    write_file(dir + "/f.CMP", three_packed);
    const std::string refusal = "vespik-file: standard input is a terminal: give a sayings file, "
                                "such as VESPIK.CMP, or redirect one to standard input\n";
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"check"}, {"check", "-"}, {"unpack"}, {"unpack", "-o", "out.txt"}, {"unpack", "-"}}) {
        auto c = vespik_file_in(dir, args, terminal);
        c.timeout_seconds = 20; // a program that reads the terminal waits for ever
        auto r = run(c);
        // Status 2, as for a usage error: the command line lacked a file. A file that was given
        // but cannot be read gives 1.
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.err, refusal) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        // Checked apart from the status, so that a run that hung is told from one that ended with
        // the wrong message.
        EXPECT_FALSE(r.timed_out) << args[0];
    }
    // A file named, or a file or pipe as standard input, is read as ever.
    auto named = run(vespik_file_in(dir, {"unpack", "f.CMP"}, terminal));
    // The terminal is still standard input here. Since a file is named, what standard input is
    // must not matter.
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, three);
    auto redirected = run(vespik_file_in(dir, {"unpack"}, dir + "/f.CMP"));
    EXPECT_EQ(redirected.out, three);
    // /dev/null is a character device, as a terminal is, but no terminal, so it is read and found
    // empty. Status 1 is therefore the problem that check reports; a refusal would be 2.
    auto piped = run(vespik_file_in(dir, {"check"}, "/dev/null"));
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out.rfind("<stdin>:1:1: problem: ", 0), 0u) << piped.out;
    // One of the refused runs had -o out.txt, so this also shows that the refusal comes before any
    // output file is left.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"f.CMP"});
}

// Packed sayings are bytes with codes from 0x80 up and do not belong on a screen. What counts is
// where the output ends up, not how it was named: the default, -o - and -o /dev/stdout all reach
// the same terminal.
TEST(Terminal, PackRefusesToWriteToOne) {
    struct terminal_case {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string shown; // what reaches the terminal
    };
    // The message names the output as the user knows it: "standard output" by default and for '-',
    // but the path itself when -o gave one.
    auto refusal = [](const std::string &name) {
        return "vespik-file: " + name +
               " is a terminal: write the sayings file to a file (-o OUT, or > OUT)\n";
    };
    // Writing to a terminal is refused with status 1, not the 2 that a terminal as standard input
    // gets. The third row packs to a real file while standard output is a terminal, which is
    // allowed as nothing goes there.
    const terminal_case cases[] = {
        {{"pack", "in.txt"}, 1, refusal("standard output"), ""},
        {{"pack", "-o", "-"}, 1, refusal("standard output"), ""},
        {{"pack", "in.txt", "-o", "OUT.CMP"}, 0, "", ""},
        {{"pack", "in.txt", "-o", "/dev/stdout"}, 1, refusal("/dev/stdout"), ""},
        {{"unpack", "in.CMP"}, 0, "", three}, // text is what a terminal is for
    };
    for (const auto &c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", three);
        write_file(dir + "/in.CMP", three_packed);
        auto command = vespik_file_in(dir, c.args);
        // The row with -o - names no text, so pack reads standard input. It has to be a file, or
        // the run would be about its input and not its output.
        command.input_path = dir + "/in.txt";
        command.terminal_output = true;
        auto r = run(command);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
        EXPECT_EQ(r.out, c.shown) << c.args[1];
    }
}
// Where -o OUT cannot be made is settled before the texts are read, as the
// shell settles >: one line, none of the text's warnings, nothing left.
TEST(Pack, AnOutThatCannotBeMadeIsOneLineBeforeAnyReading) {
    // The path given to -o and the one line expected for it; the status is 1 in each case.
    struct out_case {
        const char *out;
        std::string err;
    };
    // The two ways in which a parent directory can fail: it does not exist, or its name is that of
    // a plain file.
    const out_case cases[] = {
        {"none/OUT.CMP", "vespik-file: none/OUT.CMP: No such file or directory\n"},
        {"t.txt/OUT.CMP", "vespik-file: t.txt/OUT.CMP: Not a directory\n"},
    };
    for (const auto &c : cases) {
        std::string dir = make_temp_dir();
        // The empty second line would draw a warning if the text were read. As the expected
        // message is exactly one line about OUT, a run that read first would fail here.
        write_file(dir + "/t.txt", "a\n\nb\n \n");
        auto r = run(vespik_file_in(dir, {"pack", "t.txt", "-o", c.out}));
        EXPECT_EQ(r.status, 1) << c.out;
        EXPECT_EQ(r.err, c.err) << c.out;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"t.txt"}) << c.out;
    }
}

TEST(Pack, ReadsAFileOrStandardInputAndWritesOutOrStandardOutput) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", three);
    // The three forms mean the same: a file by name, both streams spelled as '-', and both left to
    // their defaults.
    const std::vector<std::vector<std::string>> to_stdout = {
        {"pack", "in.txt"}, {"pack", "-", "-o", "-"}, {"pack"}};
    for (const auto &args : to_stdout) {
        auto r = run(vespik_file_in(dir, args, dir + "/in.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, three_packed);
        EXPECT_EQ(r.err, "");
    }
    // The option may come after the text, before it, or joined to its argument as in -oc.CMP. In
    // the last form '-' follows --, and still means standard input and not a file of that name.
    const std::vector<std::vector<std::string>> to_file = {{"pack", "in.txt", "-o", "a.CMP"},
                                                           {"pack", "-o", "b.CMP", "in.txt"},
                                                           {"pack", "-oc.CMP"},
                                                           {"pack", "-o", "d.CMP", "--", "-"}};
    // These runs share one directory, so each form writes a name of its own; the full list is
    // checked once, after the loop.
    for (const auto &args : to_file) {
        auto r = run(vespik_file_in(dir, args, dir + "/in.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    for (const char *name : {"a.CMP", "b.CMP", "c.CMP", "d.CMP"})
        EXPECT_EQ(read_file(dir + "/" + name), three_packed) << name;
    // The exact list also rules out stray files, such as one named '-' from the runs that wrote to
    // standard output.
    EXPECT_EQ(names_in(dir),
              (std::vector<std::string>{"a.CMP", "b.CMP", "c.CMP", "d.CMP", "in.txt"}));
}
TEST(Pack, TheDelimiterIsGivenAsAnyOptionOfPack) {
    // The last % ends the entry Two and starts no third one, so the count is 2 and not 3.
    const std::string text = "One, and on.\n%\nTwo\n%\n";
    // The byte 0x89 stands for "and" and 0xBB for "on"; the comma and the full stop stay as they
    // are beside the codes. When changing such strings, mind that a hex escape in C++ takes in
    // every hex digit that follows it: a letter from a to f straight after a code has to go into a
    // separate literal.
    const std::string packed = "2\nOne, \x89 \xbb.\nTwo\n";
    // The argument can be a word of its own or joined to the option, with = after the long name
    // only, and it can stand before or after the text. The last form reads the same text from
    // standard input.
    const std::vector<std::vector<std::string>> forms = {{"pack", "-d", "%", "in.txt"},
                                                         {"pack", "-d%", "in.txt"},
                                                         {"pack", "--delimiter=%", "in.txt"},
                                                         {"pack", "in.txt", "--delimiter", "%"},
                                                         {"pack", "-o", "-", "-d", "%", "--", "-"}};
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", text);
    for (const auto &args : forms) {
        auto r = run(vespik_file_in(dir, args, dir + "/in.txt"));
        EXPECT_EQ(r.status, 0) << args[1];
        EXPECT_EQ(r.out, packed) << args[1];
        EXPECT_EQ(r.err, "") << args[1];
    }
}

TEST(Pack, WarnsOfEmptySayingsAndStillWritesTheFile) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", "a\n\nb\n\n");
    auto r = run(vespik_file_in(dir, {"pack", "in.txt", "-o", "VESPIK.CMP"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "in.txt:2:1: " + empty_saying + "in.txt:4:1: " + empty_saying);
    EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), "4\na\n\nb\n\n");
}
// Several texts make one file, one after another; each is read as a text
// of its own, and what is found in it is named by it and its own lines.
TEST(Pack, MakesOneFileOfSeveralTexts) {
    // The fields follow the order of a run: the files to write, the words to give, then what must
    // come of it.
    struct several_case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> texts; // name, bytes
        std::vector<std::string> args;                          // after pack, before -o
        int status;
        std::string err;
        std::string packed; // "" when nothing is written
    };
    // In the first row "of" has no LF; joined byte for byte it would run into "evolution" and give
    // 2 sayings, where 3 are expected. Several errors are placed at the end of a text, where its
    // next byte would stand: "only" ends at 1:5, and a text of four lines that each end in LF ends
    // at 5:1.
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
         "b.txt:2:1: " + empty_saying +
             "b.txt:3:9: error: character U+00E9 is not 7-bit text\nb.txt: hint: " + utf8_hint,
         ""},
        {"only the very first saying can be swallowed by the head; a later text may start "
         "blank",
         {{"a.txt", "x\n"}, {"b.txt", "\n  y\n"}},
         {"a.txt", "b.txt"},
         0,
         "b.txt:1:1: " + empty_saying,
         "3\nx\n\n  y\n"},
        // The first saying of the file is the first text's only while it has one.
        {"an empty text before one that starts with blanks",
         {{"a.txt", ""}, {"lead.txt", "  two blanks first\nsecond\n"}},
         {"a.txt", "lead.txt"},
         1,
         "lead.txt:1:1: error: the first saying starts with white space (byte 0x20): the count "
         "at the head of the file would swallow it\n",
         ""},
        {"an empty text before one whose first line is empty",
         {{"a.txt", ""}, {"lead.txt", "\nsecond\nthird\n"}},
         {"a.txt", "lead.txt"},
         1,
         "lead.txt:1:1: error: the first saying is empty: the count at the head of the file "
         "would swallow the empty line\n",
         ""},
        {"an empty standard input before one that starts with blanks",
         {{"in.txt", ""}, {"lead.txt", "  two blanks first\nsecond\n"}},
         {"-", "lead.txt"},
         1,
         "lead.txt:1:1: error: the first saying starts with white space (byte 0x20): the count "
         "at the head of the file would swallow it\n",
         ""},
        {"fewer than 2 sayings in all, said at the end of the last",
         {{"a.txt", ""}, {"b.txt", "only"}},
         {"a.txt", "b.txt"},
         1,
         "b.txt:1:5: error: only one saying: a sayings file needs at least 2, since vespik "
         "never prints the last one left\n",
         ""},
        {"with -d, an entry ends with its text, and each text says how its entries changed",
         {{"a.txt", "one\n  two"}, {"b.txt", "three\n%\nfour\n%\nfive  six\n"}},
         {"-d", "%", "a.txt", "b.txt"},
         0,
         "a.txt: note: 1 entry was joined from several lines into one, and 1 had white space "
         "made single blanks: a saying is one line (see ENTRIES SEPARATED BY % in "
         "vespik-file(1))\n"
         "b.txt: note: 1 entry had white space made single blanks: a saying is one line (see "
         "ENTRIES SEPARATED BY % in vespik-file(1))\n",
         "4\n\xd3 two\nthree\nfour\nfive six\n"},
        // Forgetting -d %: the error and the hint once, not a warning of each
        // empty line between entries.
        {"texts of entries between lines of %, without -d",
         {{"a.txt", "x\n\n%\ny\n"}, {"b.txt", "z\n%\n\nw\n  \n"}},
         {"a.txt", "b.txt"},
         1,
         "a.txt:2:1: " + empty_saying +
             "a.txt:3:1: error: a saying that is only %: the text looks like entries between "
             "lines of %\n"
             "a.txt: hint: to pack the entries between lines of %, each as one saying, say -d %\n"
             "b.txt:2:1: error: a saying that is only %: the text looks like entries between "
             "lines of %\n",
         ""},
        {"-d and a line that the text never holds: that, in place of too few sayings",
         {{"a.txt", "one\n%\ntwo\n%\n"}},
         {"-d", "%%", "a.txt"},
         1,
         "a.txt:5:1: error: no line of the text is exactly %%, the delimiter that -d gives, so "
         "it holds one entry at most; give -d the line that stands between the entries\n",
         ""},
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
    // The rows that expect an error from one text also check that the others are not lost sight
    // of: the messages of all texts must come in the order in which the texts were given.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        // in.txt has a part of its own: no row names it as an argument, it is what '-' reads.
        for (const auto &[name, bytes] : c.texts)
            write_file(dir + "/" + name, bytes);
        // A row gives only what stands between pack and -o, so every run here writes to the same
        // name and the checks below can look for it.
        std::vector<std::string> args = {"pack"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "VESPIK.CMP"});
        // Standard input, when it is among them, reads in.txt.
        bool piped = std::find(c.args.begin(), c.args.end(), "-") != c.args.end();
        auto r = run(vespik_file_in(dir, args, piped ? dir + "/in.txt" : ""));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        auto names = names_in(dir);
        // Whether the file exists is asked first. An empty expected text can stand for "no file"
        // because a packed file holds at least its count and so is not empty.
        bool written = std::find(names.begin(), names.end(), "VESPIK.CMP") != names.end();
        EXPECT_EQ(written, !c.packed.empty());
        // The bytes are read only when there is a file, so a missing one shows as the single
        // failure above.
        if (written) {
            EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), c.packed);
        }
    }
}
// Texts that would make a sayings file that is not what was meant, or that
// vespik could not print back: each refused with its error and hint (NAME
// stands for the text's name), status 1, nothing written and an old OUT
// left as it was, whether the text is named or standard input and whether
// the file goes to -o or standard output.
// Numbers of 32 bits, growing as the offsets of an index or a program's do,
// each in the byte order given.
std::string numbers_of_32_bits(bool big_endian) {
    std::string bytes;
    // The numbers start at 2 and grow by 155 to 183 each time, so the last of the 256 is 43097.
    // All are below 65536, which makes the top two bytes of each NUL, the very pattern that UTF-32
    // text has. Larger steps would lose this and make the case easier to tell from text.
    for (std::uint32_t i = 0, n = 2; i < 256; ++i, n += 0x9b + 7 * (i % 5)) {
        // k is the place of the byte in the output. Big-endian takes the top byte first, with a
        // shift by 24, and little-endian the low one. The second number, 157, becomes 00 00 00 9D
        // or 9D 00 00 00.
        for (int k = 0; k < 4; ++k)
            bytes += static_cast<char>(n >> 8 * (big_endian ? 3 - k : k));
    }
    return bytes;
}

// NAME stands here once, at the very start. The index test relies on that when it puts its own
// name over the first four bytes.
const std::string not_text = "NAME:1:1: error: not text: many of its bytes are NUL, and the "
                             "bytes beside them make no characters: it looks like binary data, "
                             "such as a program or an index\n";

TEST(Pack, RefusedTextWritesNothingAndLeavesOutAlone) {
    // The text is a std::string and not a plain literal because several of the texts hold NUL
    // bytes.
    struct refusal {
        const char *what;
        std::string text;
        std::string err;
    };
    // Begins with the LF that ends the error line. A row that adds a hint therefore leaves the LF
    // off its error text, and a row without one carries it itself.
    const std::string hint = "\nNAME: hint: ";
    // Texts with NULs are built with an explicit length, since a string made from the literal
    // alone would stop at the first NUL; a changed text needs its number changed too. The mark of
    // little-endian UTF-32, FF FE 00 00, begins with the mark of UTF-16, so the longer one has to
    // be looked for first. In the last row 0xE9 lies above 0xD7, the last word code, so a leading
    // count does not make the text a sayings file.
    const refusal cases[] = {
        {"white space first", " lead\nb\n",
         "NAME:1:1: error: the first saying starts with white space (byte 0x20): the count at "
         "the head of the file would swallow it\n"},
        {"a byte of Latin-1", "a\nna\xefve\n",
         "NAME:2:3: error: byte 0xEF is not 7-bit text, nor part of a UTF-8 character" + hint +
             latin1_hint},
        {"a character of UTF-8", "caf\xc3\xa9\nb\n",
         "NAME:1:4: error: character U+00E9 is not 7-bit text" + hint + utf8_hint},
        {"one saying", "alone\n",
         "NAME:2:1: error: only one saying: a sayings file needs at least 2, since vespik never "
         "prints the last one left\n"},
        {"entries between lines of %, without -d", "One\n  -- Someone\n%\nTwo\n%\r\nThree\n%\n",
         "NAME:3:1: error: a saying that is only %: the text looks like entries between lines of "
         "%" +
             hint + "to pack the entries between lines of %, each as one saying, say -d %\n"},
        {"UTF-16, little-endian, with its mark", std::string("\xFF\xFEH\0i\0\n\0", 8),
         "NAME:1:1: error: the text is UTF-16 (little-endian, from its byte order mark), not "
         "7-bit text" +
             hint + wide_hint("UTF-16")},
        {"UTF-16, big-endian, with its mark", std::string("\xFE\xFF\0H\0i\0\n", 8),
         "NAME:1:1: error: the text is UTF-16 (big-endian, from its byte order mark), not 7-bit "
         "text" +
             hint + wide_hint("UTF-16")},
        {"UTF-32, little-endian, with its mark", std::string("\xFF\xFE\0\0H\0\0\0\n\0\0\0", 12),
         "NAME:1:1: error: the text is UTF-32 (little-endian, from its byte order mark), not "
         "7-bit text" +
             hint + wide_hint("UTF-32")},
        {"UTF-32, big-endian, with its mark", std::string("\0\0\xFE\xFF\0\0\0H\0\0\0\n", 12),
         "NAME:1:1: error: the text is UTF-32 (big-endian, from its byte order mark), not 7-bit "
         "text" +
             hint + wide_hint("UTF-32")},
        {"UTF-16 without a mark, little-endian", std::string("a\0b\0\n\0c\0\n\0", 10),
         "NAME:1:1: error: the text looks like UTF-16 (little-endian: many of its bytes are "
         "NUL), not 7-bit text" +
             hint + wide_hint("UTF-16LE")},
        {"UTF-16 without a mark, big-endian", std::string("\0a\0b\0\n\0c\0\n", 10),
         "NAME:1:1: error: the text looks like UTF-16 (big-endian: many of its bytes are NUL), "
         "not 7-bit text" +
             hint + wide_hint("UTF-16BE")},
        // UTF-32 has NULs where UTF-16 has letters: it is told before UTF-16.
        {"UTF-32 without a mark, little-endian",
         std::string("a\0\0\0b\0\0\0\n\0\0\0\xe9\0\0\0\n\0\0\0", 20),
         "NAME:1:1: error: the text looks like UTF-32 (little-endian: the top two of every four "
         "bytes are NUL), not 7-bit text" +
             hint + wide_hint("UTF-32LE")},
        {"UTF-32 without a mark, big-endian",
         std::string("\0\0\0a\0\0\0b\0\0\0\n\0\0\x04\x10\0\0\0\n", 20),
         "NAME:1:1: error: the text looks like UTF-32 (big-endian: the top two of every four "
         "bytes are NUL), not 7-bit text" +
             hint + wide_hint("UTF-32BE")},
        {"UTF-16 without a mark, English with an \xc3\xa9",
         std::string("c\0a\0f\0\xe9\0\n\0b\0e\0\n\0", 16),
         "NAME:1:1: error: the text looks like UTF-16 (little-endian: many of its bytes are "
         "NUL), not 7-bit text" +
             hint + wide_hint("UTF-16LE")},
        // The NULs of numbers are no text of 16 or 32 bits.
        {"binary data: numbers of 32 bits, big-endian as an index's", numbers_of_32_bits(true),
         not_text},
        {"binary data: numbers of 32 bits, little-endian as a program's", numbers_of_32_bits(false),
         not_text},
        {"a sayings file", "3\n\x93 \x82\nx\n\x85\xff\n",
         "NAME:2:1: error: byte 0x93 is a word code, and the first line a count: the text looks "
         "like a sayings file already (unpack it first, with vespik-file unpack)\n"},
        {"a count first, then Latin-1: not taken for a sayings file", "3\ncaf\xe9\nb\n",
         "NAME:2:4: error: byte 0xE9 is not 7-bit text, nor part of a UTF-8 character" + hint +
             latin1_hint},
    };
    // Puts the real name in place of each NAME, in the hint as well as in the error. The text is
    // taken by value, so the row stays as it is for the next run. The search goes on from where
    // the replacement begins, so the loop ends only for names that do not themselves contain NAME.
    auto named = [](std::string err, const std::string &name) {
        for (auto at = err.find("NAME"); at != std::string::npos; at = err.find("NAME", at))
            err.replace(at, 4, name);
        return err;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", c.text);
        // An old sayings file with known bytes stands under the output name, so that a run that
        // truncated or replaced it before refusing the text would be seen.
        write_file(dir + "/VESPIK.CMP", three_packed);
        // The same text by name to a file, from standard input to a file, and by name to standard
        // output. Only the name in the message differs, in.txt or <stdin>.
        for (const auto &[args, name] :
             {std::pair{std::vector<std::string>{"pack", "in.txt", "-o", "VESPIK.CMP"}, "in.txt"},
              std::pair{std::vector<std::string>{"pack", "-o", "VESPIK.CMP"}, "<stdin>"},
              std::pair{std::vector<std::string>{"pack", "in.txt"}, "in.txt"}}) {
            auto r = run(vespik_file_in(dir, args, dir + "/in.txt"));
            // The number of words tells the three runs apart in a failure: 4 for the named text
            // with -o, 3 for standard input and 2 for standard output.
            EXPECT_EQ(r.status, 1) << args.size();
            EXPECT_EQ(r.err, named(c.err, name)) << args.size();
            EXPECT_EQ(r.out, "") << args.size();
            EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), three_packed) << args.size();
            EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "in.txt"}));
        }
    }
    // What looks like them but is not packs as ever.
    const std::pair<std::string, std::string> packed[] = {
        {"3\nthe\n%%\n", "3\n3\n\x81\n%%\n"},
        {std::string("a\0b\nc\n", 6), std::string("2\na\0b\nc\n", 8)},
    };
    // The first text begins with a number but holds no word code, and its %% is not the lone %
    // that is refused; its "3" becomes a saying under a count of 3. The second has one NUL in six
    // bytes, too few to be taken for wide text or binary data, and the NUL is packed unchanged.
    for (const auto &[text, file] : packed) {
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", text);
        auto r = run(vespik_file_in(dir, {"pack", "in.txt", "-o", "VESPIK.CMP"}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), file);
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "in.txt"}));
    }
}

// NAME.dat, the index that lies beside a collection NAME, given for it: the
// hint names the collection, only where it is there and a text.
TEST(Pack, AnIndexGivenForItsCollectionIsNamedWithTheCollection) {
    struct index_case {
        const char *what;
        // Without a value no file is written at all, which is not the same as an empty file.
        std::optional<std::string> beside; // the bytes of NAME, when it is there
        std::string hint;
    };
    // The hint is a whole command to run, so it names the collection and carries the -d % that its
    // entries need.
    const std::string to_pack = "quotes.dat: hint: quotes.dat looks like the index of the "
                                "collection quotes beside it: to pack that, say vespik-file "
                                "pack -d % quotes\n";
    // The error is the same in all three rows; only the hint depends on the neighbour. The last
    // row puts binary data there, which pack would refuse in its turn, so naming it would be of no
    // help.
    const index_case cases[] = {
        {"the collection beside it", "a\n%\nb\n%\n", to_pack},
        {"nothing beside it", std::nullopt, ""},
        {"no text beside it", numbers_of_32_bits(true), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        write_file(dir + "/quotes.dat", numbers_of_32_bits(true));
        if (c.beside)
            write_file(dir + "/quotes", *c.beside);
        auto r = run(vespik_file_in(dir, {"pack", "quotes.dat", "-o", "VESPIK.CMP"}));
        EXPECT_EQ(r.status, 1);
        // A copy is changed, since the constant is shared; 4 is the length of NAME.
        std::string err = not_text;
        err.replace(0, 4, "quotes.dat");
        EXPECT_EQ(r.err, err + c.hint);
        // The hint is advice only: the collection is not packed in place of the index.
        EXPECT_FALSE(std::filesystem::exists(dir + "/VESPIK.CMP"));
    }
}

// Entries of several lines with indented attributions, in CR LF text, text
// before the first % and none after the last.
const std::string collection = "Doubt is a good teacher,\r\n"
                               "but a poor master.\r\n"
                               "\t-- An old saying\r\n"
                               "%\r\n"
                               "  The evidence decides,   if we let it.\r\n"
                               "%\r\n"
                               "\r\n"
                               "%\r\n"
                               "Belief is not proof,\r\n"
                               "        and proof is not everything.\r\n"
                               "                -- Anon.\r\n"
                               "%\r\n";
// What unpack -d % must give once the collection is packed. Line ends, the tab and runs of blanks
// have become single spaces, and blanks at the start are gone. Nothing stands between the second
// and third % of the collection, so that entry is dropped and three sayings remain. The % after
// the last one closes it.
const std::string exported = "Doubt is a good teacher, but a poor master. -- An old saying\n"
                             "%\n"
                             "The evidence decides, if we let it.\n"
                             "%\n"
                             "Belief is not proof, and proof is not everything. -- Anon.\n"
                             "%\n";

// The first pack evens out the white space, and after that there is nothing left for pack to
// change. That is why the comparison is between packed files and not between the export and the
// first text.
TEST(Entries, ExportedWithTheDelimiterThePackedFileComesBackByteForByte) {
    std::string dir = make_temp_dir();
    write_file(dir + "/quotes.txt", collection);
    auto packed = run(vespik_file_in(dir, {"pack", "-d", "%", "quotes.txt", "-o", "A.CMP"}));
    // All the steps below read A.CMP, so there is no use in going on without it.
    ASSERT_EQ(packed.status, 0) << packed.err;
    // The first form names the packed file; the second names none and reads the same file as
    // standard input. Both write over export.txt, so the second also replaces an output that
    // exists.
    for (const auto &args :
         std::vector<std::vector<std::string>>{{"unpack", "-d", "%", "A.CMP", "-o", "export.txt"},
                                               {"unpack", "--delimiter=%", "-o", "export.txt"}}) {
        auto r = run(vespik_file_in(dir, args, dir + "/A.CMP"));
        EXPECT_EQ(r.status, 0) << args[1];
        EXPECT_EQ(r.err, "") << args[1];
        EXPECT_EQ(read_file(dir + "/export.txt"), exported) << args[1];
        auto again = run(vespik_file_in(dir, {"pack", "-d", "%", "export.txt", "-o", "B.CMP"}));
        EXPECT_EQ(again.status, 0) << again.err;
        // Equal bytes mean that the sayings, their order and the count all survived the way out
        // and back.
        EXPECT_EQ(read_file(dir + "/B.CMP"), read_file(dir + "/A.CMP")) << args[1];
    }
    // Another delimiter, an empty line too, works the same way.
    auto blank = run(vespik_file_in(dir, {"unpack", "-d", "", "A.CMP", "-o", "blank.txt"}));
    // No saying of the collection is empty, so an empty line as the delimiter cannot be mistaken
    // for one and there is nothing to warn of.
    EXPECT_EQ(blank.err, "");
    auto from_blank = run(vespik_file_in(dir, {"pack", "-d", "", "blank.txt", "-o", "C.CMP"}));
    EXPECT_EQ(from_blank.status, 0) << from_blank.err;
    EXPECT_EQ(read_file(dir + "/C.CMP"), read_file(dir + "/A.CMP"));
    // Three packed files and three texts, and nothing else left from any of the runs.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"A.CMP", "B.CMP", "C.CMP", "blank.txt",
                                                       "export.txt", "quotes.txt"}));
}

TEST(Entries, EachSayingThatWouldNotComeBackIsWarnedOfAndStillWritten) {
    struct entries_case {
        const char *name;
        std::string file;
        std::string out;
        std::string err;
    };
    // The ending shared by the five warnings about white space. The byte is named before it, at
    // the place where the white space begins.
    const std::string again = ": packed again with -d, white space is made one space and "
                              "dropped at the ends\n";
    const entries_case cases[] = {
        {"empty, blank and the delimiter itself", "5\na\n\n \n%\n%\r\n",
         "a\n%\n\n%\n \n%\n%\n%\n%\r\n%\n",
         "f.CMP:3:1: warning: the saying is empty: packed again with -d, it is no saying\n"
         "f.CMP:4:1: warning: the saying is only white space: packed again with -d, it is no "
         "saying\n"
         "f.CMP:5:1: warning: the saying is the delimiter line: packed again with -d, it ends an "
         "entry and is lost\n"
         "f.CMP:6:1: warning: the saying is the delimiter line: packed again with -d, it ends an "
         "entry and is lost\n"},
        {"white space that pack -d makes single blanks", "5\na  b\n c\nd\tx\ne\r\nf \t\n",
         "a  b\n%\n c\n%\nd\tx\n%\ne\r\n%\nf \t\n%\n",
         "f.CMP:2:2: warning: a run of white space (byte 0x20)" + again +
             "f.CMP:3:1: warning: the saying starts with white space (byte 0x20)" + again +
             "f.CMP:4:2: warning: white space other than a space (byte 0x09)" + again +
             "f.CMP:5:2: warning: the saying ends with white space (byte 0x0D)" + again +
             "f.CMP:6:2: warning: the saying ends with white space (byte 0x20)" + again},
        {"a byte with no word, a word code, a last line without LF, a head that miscounts",
         "3\n\x81 caf\xe9\nz\xd8", "the caf\xe9\n%\nz\xd8\n%\n",
         "f.CMP:2:6: warning: byte 0xE9 is no word code: pack refuses a text that holds it\n"
         "f.CMP:3:2: warning: byte 0xD8 is no word code: pack refuses a text that holds it\n"
         "f.CMP: warning: the head counts 3 but the file holds 2 lines: packed again, every "
         "line is a saying\n"},
    };
    std::string dir = make_temp_dir();
    for (const auto &c : cases) {
        // Each row writes over the same f.CMP, and the output goes to standard output, so nothing
        // carries over from one row to the next.
        write_file(dir + "/f.CMP", c.file);
        auto r = run(vespik_file_in(dir, {"unpack", "-d", "%", "f.CMP"}));
        // The warnings do not change the status: the sayings are all written, and only packing
        // them again would alter them.
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
    // Past 20 of a kind, one line tells how many more there are.
    std::string file = "26\na\n";
    // With "a" this makes 26 sayings, as the head says, so no warning about a wrong count mixes
    // with those about empty sayings.
    for (int i = 0; i < 25; ++i)
        file += "\n";
    write_file(dir + "/f.CMP", file);
    auto r = run(vespik_file_in(dir, {"unpack", "-d", "%", "f.CMP", "-o", "out.txt"}));
    EXPECT_EQ(r.status, 0);
    std::string err;
    for (int line = 3; line < 23; ++line)
        err += "f.CMP:" + std::to_string(line) +
               ":1: warning: the saying is empty: packed again with -d, it is no saying\n";
    err += "f.CMP:23:1: warning: 5 more lines hold empty sayings, the first of them here\n";
    EXPECT_EQ(r.err, err);
    // The limit is on warnings, not on output: "a" and its delimiter take 4 bytes, and each of the
    // 25 empty sayings 3, its LF and the delimiter line, 79 in all.
    EXPECT_EQ(read_file(dir + "/out.txt").size(), 4u + 25 * 3);
}

// The same finding for 20 lines from first on.
std::string twenty(const std::string &file, int first, const std::string &finding) {
    std::string lines;
    // The file must be given with its colon, as "x.CMP:", and the finding must end in LF, since
    // neither is added here. The finding is placed at column 1 of each line.
    for (int line = first; line < first + 20; ++line)
        lines += file + std::to_string(line) + ":1: " + finding;
    return lines;
}

// What check reports, on standard output, and its status: 1 for a problem,
// 0 with notes and warnings only; past 20 findings of a kind, one line for
// the rest. The file is named or standard input.
TEST(Check, ReportsOnStandardOutputWithItsStatus) {
    // The name says which row failed; the expected output is the whole report, findings and
    // summary.
    struct check_case {
        const char *name;
        std::string file;
        int status;
        std::string out;
        // Last and false by default, so that only the row about standard input has to give it.
        // There the report says <stdin> in place of x.CMP.
        bool from_stdin = false;
    };
    const check_case cases[] = {
        {"three sayings of codes", three_packed, 0,
         "x.CMP: 3 sayings, 14 bytes, 18 bytes saved by word codes; sayings of 5 to 12 bytes; 0 "
         "problems, 0 notes\n"},
        {"standard input, two problems", "4\na\xf0\nb\n", 1,
         "<stdin>:2:2: problem: byte 0xF0 is no word code (those are 0x80 to 0xD7): vespik "
         "prints it as it is\n"
         "<stdin>:1:1: problem: the count 4 is more than the 2 lines of sayings: when vespik "
         "chooses one of sayings 3 to 4 it prints nothing, so fewer sayings appear than asked "
         "for; pack the file again from its text\n"
         "<stdin>: 2 sayings, 7 bytes, 0 bytes saved by word codes; sayings of 1 to 2 bytes; 2 "
         "problems, 0 notes\n",
         true},
        {"the summary in the singular", "5", 1,
         "x.CMP:1:1: problem: the count 5 is more than the 0 lines of sayings: when vespik "
         "chooses one of sayings 1 to 5 it prints nothing, so fewer sayings appear than asked "
         "for; pack the file again from its text\n"
         "x.CMP: 0 sayings, 1 byte, 0 bytes saved by word codes; 1 problem, 0 notes\n"},
        {"a note alone", "1\n\x88\n", 0,
         "x.CMP:1:1: note: the count is 1: vespik never prints the last saying left, so it prints "
         "nothing\n"
         "x.CMP: 1 saying, 4 bytes, 1 byte saved by word codes; sayings of 2 bytes; 0 problems, 1 "
         "note\n"},
        {"no warning: the summary as ever", "2\na\nb\n", 0,
         "x.CMP: 2 sayings, 6 bytes, 0 bytes saved by word codes; sayings of 1 byte; 0 problems, 0 "
         "notes\n"},
        {"empty sayings and sayings of white space", "4\na\n\n \t\r\n\n", 0,
         "x.CMP:3:1: " + empty_saying + "x.CMP:4:1: " + white_saying +
             "x.CMP:4:3: note: CR byte in the line: vespik prints it as it is, as part of the "
             "saying\n"
             "x.CMP:5:1: " +
             empty_saying +
             "x.CMP: 4 sayings, 10 bytes, 0 bytes saved by word codes; sayings of 0 to 3 bytes; 0 "
             "problems, 1 note, 3 "
             "warnings\n"},
        {"control bytes: the first of each line, TAB and CR pass",
         "3\na\tb\bb\x1b[1m\nc\r\x7f\n\x01\n", 0,
         "x.CMP:2:4: warning: control byte 0x08 (backspace)" + backspace +
             "x.CMP:3:2: note: CR byte in the line: vespik prints it as it is, as part of the "
             "saying\n"
             "x.CMP:3:3: warning: control byte 0x7F (delete)" +
             control + "x.CMP:4:1: warning: control byte 0x01" + control +
             "x.CMP: 3 sayings, 18 bytes, 0 bytes saved by word codes; sayings of 1 to 9 bytes; 0 "
             "problems, 1 note, 3 "
             "warnings\n"},
        {"past 20 of a kind, one line for the rest; the summary counts them all",
         "24\na\n" + std::string(22, '\n') + std::string(23, '\r') + "\n", 0,
         twenty("x.CMP:", 3, empty_saying) + "x.CMP:25:1: " + white_saying +
             "x.CMP:25:1: note: CR byte in the line: vespik prints it as it is, as part of the "
             "saying\n"
             "x.CMP:23:1: warning: 2 more lines of empty sayings, the first of them here\n"
             "x.CMP: 24 sayings, 51 bytes, 0 bytes saved by word codes; sayings of 0 to 23 bytes; "
             "0 "
             "problems, 1 note, 23 "
             "warnings\n"},
        {"beside a problem", "3\n\x81\n\n", 1,
         "x.CMP:3:1: " + empty_saying +
             "x.CMP:1:1: problem: the count 3 is more than the 2 lines of sayings: when vespik "
             "chooses saying 3 it prints nothing, so fewer sayings appear than asked for; pack "
             "the file again from its text\n"
             "x.CMP: 2 sayings, 5 bytes, 2 bytes saved by word codes; sayings of 0 to 3 bytes; 1 "
             "problem, 0 notes, 1 "
             "warning\n"},
    };
    for (const auto &c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/x.CMP", c.file);
        auto r = c.from_stdin ? run(vespik_file_in(dir, {"check"}, dir + "/x.CMP"))
                              : run(vespik_file_in(dir, {"check", "x.CMP"}));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        // The findings are what check is asked for, so even with problems and status 1 standard
        // error stays empty. It is kept for files that cannot be read or written.
        EXPECT_EQ(r.err, "") << c.name;
        // check only reads: the directory must hold the one file, with nothing made beside it.
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"x.CMP"}) << c.name;
    }
}

TEST(Failures, ReadAndWriteErrorsNameTheFileAndTheReason) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", three);
    write_file(dir + "/VESPIK.CMP", three_packed);
    // An empty directory, used both as an input that cannot be read and as an output that cannot
    // be written.
    mkdir((dir + "/folder").c_str(), 0755);
    struct error_case {
        std::vector<std::string> args{};
        std::string err{};
    };
    // Every row gives status 1, since the command line is sound and a file is what fails. The last
    // one is different in kind: the file can be read but has no count at its head, so the message
    // tells which subcommand was meant.
    const error_case cases[] = {
        {{"pack", "missing.txt", "-o", "VESPIK.CMP"},
         "vespik-file: missing.txt: No such file or directory\n"},
        {{"unpack", "missing.CMP", "-o", "out.txt"},
         "vespik-file: missing.CMP: No such file or directory\n"},
        {{"check", "missing.CMP"}, "vespik-file: missing.CMP: No such file or directory\n"},
        // An empty name is no name for standard input, as with cat.
        {{"pack", "", "-o", "VESPIK.CMP"}, "vespik-file: : No such file or directory\n"},
        {{"pack", "folder", "-o", "VESPIK.CMP"}, "vespik-file: folder: Is a directory\n"},
        {{"unpack", "folder"}, "vespik-file: folder: Is a directory\n"},
        {{"check", "folder"}, "vespik-file: folder: Is a directory\n"},
        {{"pack", "in.txt", "-o", "nowhere/VESPIK.CMP"},
         "vespik-file: nowhere/VESPIK.CMP: No such file or directory\n"},
        {{"pack", "in.txt", "-o", "folder"}, "vespik-file: folder: Is a directory\n"},
        {{"unpack", "in.txt", "-o", "out.txt"},
         "vespik-file: in.txt: no count at its head: it looks like a text: make a sayings file of "
         "it with vespik-file pack\n"},
    };
    // The rows share one directory because none may change it. The checks follow each run, so the
    // first row to leave something behind is among those that fail.
    for (const auto &c : cases) {
        auto r = run(vespik_file_in(dir, c.args));
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        // Several rows name this file as output while their input fails; its old bytes must still
        // be there.
        EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), three_packed);
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "folder", "in.txt"}));
        // Looked into as well, since a file left inside the directory that was named as output
        // would not show in the list above.
        EXPECT_TRUE(names_in(dir + "/folder").empty());
    }
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"pack", "in.txt"}, {"unpack", "VESPIK.CMP"}, {"check", "VESPIK.CMP"}}) {
        auto c = vespik_file_in(dir, args);
        // Opening /dev/full succeeds but each write to it fails for lack of space. The outputs are
        // only a few bytes long, so the error must be noticed even when nothing is written until
        // the very end, and for check's report as much as for the packed file.
        c.output_path = "/dev/full";
        auto r = run(c);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "vespik-file: standard output: No space left on device\n") << args[0];
    }
}
// The one test with a text of real size, and with files that the build provides: the text and the
// sayings file already made from it.
TEST(Sample, PacksToTheBuiltSampleAndBack) {
    std::string dir = make_temp_dir();
    auto r = run(vespik_file_in(dir, {"pack", SAMPLE_TEXT, "-o", "VESPIK.CMP"}));
    // Without the packed file the comparisons below would mean nothing, so the test stops here.
    ASSERT_EQ(r.status, 0) << r.err;
    std::string packed = read_file(dir + "/VESPIK.CMP");
    // The tool must give the same bytes as the build did, so the same text always has to pack to
    // the same file.
    EXPECT_EQ(packed, read_file(BUILT_SAMPLE));
    // The number of sayings in the sample text. It has to be changed here when sayings are added
    // or taken away.
    EXPECT_EQ(packed.rfind("102\n", 0), 0u);
    // The word codes must save more than a quarter of the text, the count line included. The
    // product is taken before the division, so rounding costs less than one byte.
    EXPECT_LT(packed.size(), read_file(SAMPLE_TEXT).size() * 3 / 4);

    r = run(vespik_file_in(dir, {"unpack", "VESPIK.CMP"}));
    // Unlike a text packed with -d, one packed line by line comes back exactly, white space and
    // all.
    EXPECT_EQ(r.out, read_file(SAMPLE_TEXT));
    r = run(vespik_file_in(dir, {"check", "VESPIK.CMP"}));
    // Status 0 means that check found no problem; notes and warnings would still pass. On failure
    // the report is shown with the message.
    EXPECT_EQ(r.status, 0) << r.out;
}
} // namespace
