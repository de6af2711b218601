/*
 * Runs vespik-file as a child process and compares its exit status, both output streams and the
 * files it leaves behind with exact expected text. Most tests build a command with tool(), hand it
 * to run() and then list the temporary directory, so that a stray or missing file shows. The
 * statuses follow one scheme: 0 for success, 1 for input refused, problems found or a failed read
 * or write, and 2 for wrong usage. The interrupt test forks by itself, because it has to act while
 * the program is still running. The last test joins both programs: vespik prints what vespik-file
 * packed, under a pinned clock.
 */
#include "command_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The values are given by position, so they depend on the order of the fields of command. The
// clock is left unpinned. input is the path of a file to serve as standard input, not the text
// itself.
command tool(const std::string &dir, std::vector<std::string> args, std::string input = "") {
    return command{
        VESPIK_FILE_PROGRAM, std::move(args), dir, std::nullopt, std::move(input), "", false};
}

// A text and its packed form, used in both directions. 0x93 stands for "The", 0x82 for "theory",
// 0x85 for "of", 0x80 for "evolution", 0x88 for "is" and 0xBF for "it"; spaces and line ends stay
// as they are, and the count 3 goes on a line in front.
const std::string three = "The theory\nof evolution\nis it\n";
const std::string three_packed = "3\n\x93 \x82\n\x85 \x80\n\x88 \xbf\n";

TEST(FileTool, UsageErrorsAreStatusTwoWithAHint) {
    struct usage_case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string hint = " (try 'vespik-file --help')\n";
    // None of the files named here exist, so status 2 instead of 1 shows that the arguments are
    // judged before a file is opened. A word with a dash in the place of the subcommand is
    // reported as an option.
    const usage_case cases[] = {
        {{}, "vespik-file: no subcommand: say pack, unpack or check" + hint},
        {{"squash"}, "vespik-file: unknown subcommand 'squash'" + hint},
        {{"-x"}, "vespik-file: unknown option '-x'" + hint},
        {{"pack", "--fast"}, "vespik-file: unknown option '--fast' for pack" + hint},
        {{"unpack", "a", "b"}, "vespik-file: more than one file for unpack: 'b'" + hint},
        {{"pack", "a", "-o"}, "vespik-file: -o needs a file name" + hint},
        {{"pack", "-o", "x", "-o", "y"}, "vespik-file: -o given twice" + hint},
        {{"check", "-o", "x"}, "vespik-file: unknown option '-o' for check" + hint},
    };
    std::string dir = make_temp_dir();
    for (const auto &c : cases) {
        auto r = run(tool(dir, c.args));
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Two of the rows name an output, so an empty directory shows that none was created before the
    // arguments were refused.
    EXPECT_TRUE(names_in(dir).empty());
}

TEST(FileTool, HelpAndVersionGoToStandardOutput) {
    std::string dir = make_temp_dir();
    // In the last row --help comes after a file that does not exist, and it must still win: the
    // file is not opened.
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"--help"}, {"pack", "--help"}, {"check", "x", "--help"}}) {
        auto r = run(tool(dir, args));
        EXPECT_EQ(r.status, 0);
        // Only the first line of the help is compared, so the rest can be reworded without
        // touching this test.
        EXPECT_EQ(r.out.rfind("Usage: vespik-file pack [TEXT] [-o OUT]\n", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    auto r = run(tool(dir, {"--version"}));
    EXPECT_EQ(r.status, 0);
    // The version macro must be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(r.out, "vespik-file " VESPIK_VERSION "\n");
}

TEST(FileTool, PackReadsAFileOrStandardInputAndWritesOutOrStandardOutput) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", three);
    // A named file, a dash for both ends, and no names at all. Each run also gets in.txt as
    // standard input, so one expected result serves all three.
    const std::vector<std::vector<std::string>> to_stdout = {
        {"pack", "in.txt"}, {"pack", "-", "-o", "-"}, {"pack"}};
    for (const auto &args : to_stdout) {
        auto r = run(tool(dir, args, dir + "/in.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, three_packed);
        EXPECT_EQ(r.err, "");
    }
    // The option may come after or before the file and may have its value attached. After "--" a
    // lone dash still means standard input.
    const std::vector<std::vector<std::string>> to_file = {{"pack", "in.txt", "-o", "a.CMP"},
                                                           {"pack", "-o", "b.CMP", "in.txt"},
                                                           {"pack", "-oc.CMP"},
                                                           {"pack", "-o", "d.CMP", "--", "-"}};
    for (const auto &args : to_file) {
        auto r = run(tool(dir, args, dir + "/in.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    for (const char *name : {"a.CMP", "b.CMP", "c.CMP", "d.CMP"})
        EXPECT_EQ(read_file(dir + "/" + name), three_packed) << name;
    // The whole listing is compared, so a temporary file left beside an output would fail here.
    EXPECT_EQ(names_in(dir),
              (std::vector<std::string>{"a.CMP", "b.CMP", "c.CMP", "d.CMP", "in.txt"}));
}

TEST(FileTool, RefusedTextWritesNothingAndLeavesOutAlone) {
    // The hint has a default so that rows without one can leave it out; an empty hint means that
    // no hint line is expected.
    struct refusal {
        std::string text, err, hint = "";
    };
    const refusal cases[] = {
        {" lead\nb\n", "the first saying starts with white space (byte 0x20): the count at the "
                       "head of the file would swallow it"},
        {"a\nna\xefve\n", "byte 0xEF is not 7-bit text, nor part of a UTF-8 character",
         "a sayings file holds 7-bit text only, since bytes of 0x80 and up stand for words; the "
         "text is not UTF-8: if it is Latin-1, try iconv -f LATIN1 -t ASCII//TRANSLIT"},
        {"alone\n", "only one saying: a sayings file needs at least 2, since vespik never prints "
                    "the last one left"},
    };
    const char *where[] = {"1:1", "2:3", "2:1"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", cases[i].text);
        write_file(dir + "/VESPIK.CMP", three_packed);
        // Each text is refused in three ways: from a file to a file, from standard input to a
        // file, and from a file to standard output. The directory is shared by the three, as a
        // refused run must leave it as it found it.
        for (const auto &[args, name] :
             {std::pair{std::vector<std::string>{"pack", "in.txt", "-o", "VESPIK.CMP"}, "in.txt"},
              std::pair{std::vector<std::string>{"pack", "-o", "VESPIK.CMP"}, "<stdin>"},
              std::pair{std::vector<std::string>{"pack", "in.txt"}, "in.txt"}}) {
            auto r = run(tool(dir, args, dir + "/in.txt"));
            EXPECT_EQ(r.status, 1);
            // The error carries a position but the hint only the name. The inner parentheses make
            // a std::string first, since name is a plain character pointer and cannot be added to
            // a literal.
            EXPECT_EQ(
                r.err,
                std::string(name) + ":" + where[i] + ": error: " + cases[i].err + "\n" +
                    (cases[i].hint.empty() ? "" : name + (": hint: " + cases[i].hint + "\n")));
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), three_packed);
            EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "in.txt"}));
        }
    }
}

TEST(FileTool, ReadAndWriteErrorsNameTheFileAndTheReason) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", three);
    write_file(dir + "/VESPIK.CMP", three_packed);
    mkdir((dir + "/folder").c_str(), 0755);
    struct error_case {
        std::vector<std::string> args;
        std::string err;
    };
    // The rows go from an input that cannot be opened, through a folder, which opens but cannot be
    // read as a file, to an output that cannot be made and a text given to unpack. Where
    // VESPIK.CMP is the output, it must outlive the failure.
    const error_case cases[] = {
        {{"pack", "missing.txt", "-o", "VESPIK.CMP"},
         "vespik-file: missing.txt: No such file or directory\n"},
        {{"unpack", "missing.CMP", "-o", "out.txt"},
         "vespik-file: missing.CMP: No such file or directory\n"},
        {{"check", "missing.CMP"}, "vespik-file: missing.CMP: No such file or directory\n"},
        {{"pack", "folder", "-o", "VESPIK.CMP"}, "vespik-file: folder: Is a directory\n"},
        {{"unpack", "folder"}, "vespik-file: folder: Is a directory\n"},
        {{"check", "folder"}, "vespik-file: folder: Is a directory\n"},
        {{"pack", "in.txt", "-o", "nowhere/VESPIK.CMP"},
         "vespik-file: nowhere/VESPIK.CMP: No such file or directory\n"},
        {{"pack", "in.txt", "-o", "folder"}, "vespik-file: folder: Is a directory\n"},
        {{"unpack", "in.txt", "-o", "out.txt"},
         "vespik-file: in.txt: no count at its head, so vespik cannot read it (try vespik-file "
         "check)\n"},
    };
    for (const auto &c : cases) {
        auto r = run(tool(dir, c.args));
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), three_packed);
        // No row may leave out.txt or a temporary behind, not even those that fail after the
        // arguments were accepted.
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "folder", "in.txt"}));
        // The folder is looked into as well, in case an output aimed at it had put a file inside.
        EXPECT_TRUE(names_in(dir + "/folder").empty());
    }
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"pack", "in.txt"}, {"unpack", "VESPIK.CMP"}, {"check", "VESPIK.CMP"}}) {
        auto c = tool(dir, args);
        // Every write to /dev/full fails for want of space. These outputs are short enough to fit
        // in a stdio buffer, so the error may first appear when the buffer is flushed at the end,
        // and it must be noticed there too.
        c.output_path = "/dev/full";
        auto r = run(c);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "vespik-file: standard output: No space left on device\n") << args[0];
    }
}

TEST(FileTool, OutReplacesAnOldFileAndKeepsItsPermissions) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", three);
    write_file(dir + "/VESPIK.CMP", "2\nold\nfile\n");
    // 0640 is neither the usual 0644 of a new file nor the 0600 that mkstemp gives a temporary, so
    // finding it again shows that the mode was carried over from the old file.
    chmod((dir + "/VESPIK.CMP").c_str(), 0640);
    auto r = run(tool(dir, {"pack", "in.txt", "-o", "VESPIK.CMP"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), three_packed);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/VESPIK.CMP").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The way back, over the very text that was packed: the result must equal the original byte
    // for byte.
    r = run(tool(dir, {"unpack", "VESPIK.CMP", "-o", "in.txt"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/in.txt"), three);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "in.txt"}));
}

TEST(FileTool, CheckReportsOnStandardOutputWithItsStatus) {
    std::string dir = make_temp_dir();
    write_file(dir + "/good.CMP", three_packed);
    write_file(dir + "/bad.CMP", "4\na\xf0\nb\n");
    auto good = run(tool(dir, {"check", "good.CMP"}));
    EXPECT_EQ(good.status, 0);
    // The text is 30 bytes and its packed lines are 12, so 18 bytes are saved; the count line "3"
    // with its line end makes the file 14 bytes.
    EXPECT_EQ(good.out,
              "good.CMP: 3 sayings, 14 bytes, 18 bytes saved by word codes; 0 problems, 0 notes\n");
    EXPECT_EQ(good.err, "");
    auto bad = run(tool(dir, {"check"}, dir + "/bad.CMP"));
    // Problems give status 1, but they are the report that was asked for, so they go to standard
    // output and standard error stays empty.
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out,
              "<stdin>:2:2: problem: byte 0xF0 is no word code (those are 0x80 to 0xD7): vespik "
              "prints it as it is\n"
              "<stdin>:1:1: problem: the count 4 is more than the 2 lines of sayings: a chosen "
              "number from 2 to 3 has no line and prints nothing, so fewer sayings appear than "
              "asked for\n"
              "<stdin>: 2 sayings, 7 bytes, 0 bytes saved by word codes; 2 problems, 0 notes\n");
    EXPECT_EQ(bad.err, "");
}

TEST(FileTool, AnInterruptLeavesNoTemporaryBehind) {
    std::string dir = make_temp_dir();
    // A FIFO as standard input lets the test hold the program in the middle of its input for as
    // long as it needs.
    std::string fifo = dir + "/input";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    write_file(dir + "/VESPIK.CMP", three_packed);
    pid_t pid = fork();
    if (pid == 0) {
        // This open waits until the parent opens the other end for writing, and the parent's open
        // waits for this one, so neither side gets ahead.
        int in = open(fifo.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        execl(VESPIK_FILE_PROGRAM, VESPIK_FILE_PROGRAM, "unpack", "-o", "VESPIK.CMP", nullptr);
        // Reached only if exec fails. _exit keeps the child from running the parent's exit
        // handlers and flushing its copied buffers a second time.
        _exit(127);
    }
    int feed = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    ASSERT_EQ(write(feed, "2\nhalf", 7), 7); // and the rest never comes
    // Wait until the temporary beside VESPIK.CMP exists, then interrupt.
    for (int tries = 0; tries < 500 && names_in(dir).size() < 3; ++tries)
        usleep(10000);
    EXPECT_EQ(names_in(dir).size(), 3u);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The writing end stays open until the child is gone. Closed earlier, it would give the child
    // an end of input, and the run could finish instead of being interrupted.
    close(feed);
    // The program must clean up and still die of the signal, so that its caller sees an
    // interrupted run and not an ordinary exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "input"}));
    EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), three_packed);
}

// The lines of the sample without their line ends. Text after the last line end would be left out,
// so the sample has to end with one.
std::vector<std::string> sample_lines() {
    std::vector<std::string> lines;
    std::string text = read_file(SAMPLE_TEXT);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(FileTool, TheSamplePacksAndVespikPrintsItsSayingsForThePinnedSecond) {
    auto lines = sample_lines();
    ASSERT_EQ(lines.size(), 102u); // the choices below were worked out for 102 sayings
    std::string dir = make_temp_dir();
    auto r = run(tool(dir, {"pack", SAMPLE_TEXT, "-o", "VESPIK.CMP"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string packed = read_file(dir + "/VESPIK.CMP");
    // The packed sample made by the build must be the same file, byte for byte, as the one packed
    // here.
    EXPECT_EQ(packed, read_file(BUILT_SAMPLE));
    EXPECT_EQ(packed.rfind("102\n", 0), 0u);
    // The packed file must be under three quarters of the size of the text, so word codes that
    // stopped being used would show here.
    EXPECT_LT(packed.size(), read_file(SAMPLE_TEXT).size() * 3 / 4);

    r = run(tool(dir, {"unpack", "VESPIK.CMP"}));
    EXPECT_EQ(r.out, read_file(SAMPLE_TEXT));
    r = run(tool(dir, {"check", "VESPIK.CMP"}));
    EXPECT_EQ(r.status, 0) << r.out;

    // Saying numbers from a separate model of the generator and the draw.
    struct pinned {
        long long second;
        std::string requested;
        std::vector<int> chosen;
    };
    // The chosen numbers count from 0 and are in rising order, as vespik prints in the order of
    // the file and not of the draws. Second 0 is a clock value like the others, unlike the nullopt
    // used in tool().
    const pinned cases[] = {
        {1700000000, "3", {12, 55, 98}},
        {1700000000, "1", {55}},
        {0, "5", {0, 28, 40, 68, 70}},
        {1234567890, "2", {6, 90}},
    };
    for (const auto &c : cases) {
        std::string expected;
        for (int k : c.chosen)
            expected += lines[static_cast<std::size_t>(k)] + "\n\n";
        // The lines come from the plain text and the output from the packed file, so this checks
        // the word codes as well as the draw.
        auto shown = run(command{VESPIK_PROGRAM, {c.requested}, dir, c.second, "", "", false});
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.out, expected) << c.second;
    }
    // All but one: the one left out at this second is number 65.
    std::string all_but;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (k != 65)
            all_but += lines[k] + "\n\n";
    // Asking for 101 of 102 leaves out a single saying, so this also covers nearly every line of
    // the sample.
    EXPECT_EQ(run(command{VESPIK_PROGRAM, {"101"}, dir, 86400, "", "", false}).out, all_but);
}

} // namespace
