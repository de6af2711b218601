// vespik-file's command line as a user meets it: which word is an option and
// which a file, a terminal where a sayings file should come, and file names
// that would break a message.
#include "command_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string usage_start = "Usage: vespik-file pack [TEXT...] [-o OUT]\n";

TEST(CommandLine, OptionArgumentsAndTheEndOfOptions) {
    struct form {
        std::vector<std::string> args{};
        int status = 0;
        std::string out{}; // the whole output, or its start for the help
        std::string err{};
        std::vector<std::string> made{}; // files beside in.txt and d.txt afterwards
    };
    const std::string a_b = "2\na\nb\n";
    const form forms[] = {
        // The word after -o or -d is its argument, whatever it looks like.
        {.args = {"pack", "-o", "--help"}, .made = {"--help"}},
        {.args = {"pack", "in.txt", "-o", "--version"}, .made = {"--version"}},
        {.args = {"pack", "-d", "--help", "d.txt"}, .out = a_b},
        {.args = {"pack", "--delimiter", "-h", "h.txt"}, .out = a_b},
        {.args = {"pack", "-o", "--", "--help"}, .out = usage_start},
        // -h is --help, wherever it stands among the options.
        {.args = {"-h"}, .out = usage_start},
        {.args = {"check", "-h"}, .out = usage_start},
        {.args = {"pack", "-o", "x", "-h"}, .out = usage_start},
        // After --, every word is a file.
        {.args = {"pack", "--", "-o"},
         .status = 1,
         .err = "vespik-file: -o: No such file or directory\n"},
        {.args = {"check", "--", "--help"},
         .status = 1,
         .err = "vespik-file: --help: No such file or directory\n"},
        {.args = {"unpack", "--", "-h", "-o", "x"},
         .status = 2,
         .err = "vespik-file: more than one file for unpack: '-o' (try 'vespik-file --help')\n"},
        {.args = {"pack", "--", "in.txt", "-o", "out"},
         .status = 1,
         .err = "vespik-file: -o: No such file or directory\n"},
        {.args = {"check", "-o", "--help"},
         .status = 2,
         .err = "vespik-file: unknown option '-o' for check (try 'vespik-file --help')\n"},
    };
    for (const auto &f : forms) {
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", three);
        write_file(dir + "/d.txt", "a\n--help\nb\n");
        write_file(dir + "/h.txt", "a\n-h\nb\n");
        std::string words;
        for (const auto &arg : f.args)
            words += " " + arg;
        auto r = run(vespik_file_in(dir, f.args, dir + "/in.txt"));
        EXPECT_EQ(r.status, f.status) << words;
        if (f.out == usage_start)
            EXPECT_EQ(r.out.rfind(usage_start, 0), 0u) << words;
        else
            EXPECT_EQ(r.out, f.out) << words;
        EXPECT_EQ(r.err, f.err) << words;
        std::vector<std::string> names = {"d.txt", "h.txt", "in.txt"};
        names.insert(names.begin(), f.made.begin(), f.made.end());
        EXPECT_EQ(names_in(dir), names) << words;
        for (const auto &name : f.made)
            EXPECT_EQ(read_file(dir + "/" + name), three_packed) << words;
    }
}

// A pseudo-terminal for standard input; the test holds its other end.
struct terminal_input {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    std::string path() const {
        const char *name = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0
                               ? ptsname(master)
                               : nullptr;
        return name != nullptr ? name : "";
    }
    ~terminal_input() {
        if (master >= 0)
            close(master);
    }
};

TEST(CommandLine, CheckAndUnpackRefuseATerminalOnStandardInput) {
    terminal_input tty;
    std::string terminal = tty.path();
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
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.err, refusal) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_FALSE(r.timed_out) << args[0];
    }
    // A file named, or a file or pipe as standard input, is read as ever.
    auto named = run(vespik_file_in(dir, {"unpack", "f.CMP"}, terminal));
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, three);
    auto redirected = run(vespik_file_in(dir, {"unpack"}, dir + "/f.CMP"));
    EXPECT_EQ(redirected.out, three);
    auto piped = run(vespik_file_in(dir, {"check"}, "/dev/null"));
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out.rfind("<stdin>:1:1: problem: ", 0), 0u) << piped.out;
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"f.CMP"});
}

TEST(CommandLine, MessagesQuoteNamesWithControlBytesAndStayOneLine) {
    struct name_case {
        std::vector<std::string> args{};
        int status = 1;
        std::string err{};
    };
    const std::string missing = ": No such file or directory\n";
    const std::string hint = " (try 'vespik-file --help')\n";
    const name_case cases[] = {
        {{"check", "no\nsuch"}, 1, "vespik-file: 'no'$'\\n''such'" + missing},
        {{"unpack", "\x1b[2Jclear"}, 1, "vespik-file: ''$'\\033''[2Jclear'" + missing},
        {{"check", "it's\t\r\x7f"}, 1, "vespik-file: 'it'\\''s'$'\\t\\r\\177'" + missing},
        {{"check", "plain 'name'"}, 1, "vespik-file: plain 'name'" + missing},
        {{"unpack", "f.CMP", "b\nc"},
         2,
         "vespik-file: more than one file for unpack: 'b'$'\\n''c'" + hint},
        {{"pack", "f.txt", "x\n.CMP"},
         2,
         "vespik-file: pack reads TEXT files; to write 'x'$'\\n''.CMP', say -o 'x'$'\\n''.CMP'" +
             hint},
        {{"check", "--x\ny"}, 2, "vespik-file: unknown option '--x'$'\\n''y' for check" + hint},
        // A name that ends in / is a directory to be, as the shell's > says.
        {{"unpack", "f.CMP", "-o", "missing/"}, 1, "vespik-file: missing/: Is a directory\n"},
        {{"unpack", "f.CMP", "-o", "f.CMP/"}, 1, "vespik-file: f.CMP/: Is a directory\n"},
        {{"unpack", "f.CMP", "-o", "missing/x/"}, 1, "vespik-file: missing/x/" + missing},
        {{"unpack", "f.CMP", "-o", "f.CMP/x/"}, 1, "vespik-file: f.CMP/x/: Not a directory\n"},
    };
    for (const auto &c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/f.CMP", three_packed);
        auto r = run(vespik_file_in(dir, c.args));
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"f.CMP"}) << c.err;
    }
    // Findings and the summary of check name the file the same way.
    std::string dir = make_temp_dir();
    write_file(dir + "/a\nb.CMP", "2\nx\n");
    auto r = run(vespik_file_in(dir, {"check", "a\nb.CMP"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "'a'$'\\n''b.CMP':1:1: problem: the count 2 is more than the 1 line of "
                     "sayings: a chosen number from 1 to 1 has no line and prints nothing, so "
                     "fewer sayings appear than asked for\n"
                     "'a'$'\\n''b.CMP': 1 saying, 4 bytes, 0 bytes saved by word codes; 1 "
                     "problem, 0 notes\n");
}

} // namespace
