// vespik-file end to end: the built tool run as a user runs it, its bytes
// out, its messages and status checked exactly. A failure, even half way,
// leaves an existing OUT as it was and no temporary beside it, and one line
// says what failed.
#include "command_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(Usage, ErrorsAreStatusTwoWithAHint) {
    struct usage_case {
        std::vector<std::string> args{};
        std::string err{};
    };
    const std::string hint = " (try 'vespik-file --help')\n";
    const usage_case cases[] = {
        {{}, "vespik-file: no subcommand: say pack, unpack or check" + hint},
        {{"squash"}, "vespik-file: unknown subcommand 'squash'" + hint},
        {{"-x"}, "vespik-file: unknown option '-x'" + hint},
        {{"pack", "--fast"}, "vespik-file: unknown option '--fast' for pack" + hint},
        {{"unpack", "a", "b"}, "vespik-file: more than one file for unpack: 'b'" + hint},
        {{"pack", "a", "-o"}, "vespik-file: -o needs a file name" + hint},
        {{"unpack", "a", "-o", ""}, "vespik-file: -o needs a file name" + hint},
        {{"pack", "-o", "x", "-o", "y"}, "vespik-file: -o given twice" + hint},
        {{"check", "-o", "x"}, "vespik-file: unknown option '-o' for check" + hint},
    };
    std::string dir = make_temp_dir();
    for (const auto &c : cases) {
        auto r = run(vespik_file_in(dir, c.args));
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(names_in(dir).empty());
}

TEST(Usage, HelpAndVersionGoToStandardOutput) {
    std::string dir = make_temp_dir();
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"--help"}, {"pack", "--help"}, {"check", "x", "--help"}}) {
        auto r = run(vespik_file_in(dir, args));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Usage: vespik-file pack [TEXT...] [-o OUT]\n", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    auto r = run(vespik_file_in(dir, {"--version"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vespik-file " VESPIK_VERSION "\n");
}

TEST(Pack, ReadsAFileOrStandardInputAndWritesOutOrStandardOutput) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", three);
    const std::vector<std::vector<std::string>> to_stdout = {
        {"pack", "in.txt"}, {"pack", "-", "-o", "-"}, {"pack"}};
    for (const auto &args : to_stdout) {
        auto r = run(vespik_file_in(dir, args, dir + "/in.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, three_packed);
        EXPECT_EQ(r.err, "");
    }
    const std::vector<std::vector<std::string>> to_file = {{"pack", "in.txt", "-o", "a.CMP"},
                                                           {"pack", "-o", "b.CMP", "in.txt"},
                                                           {"pack", "-oc.CMP"},
                                                           {"pack", "-o", "d.CMP", "--", "-"}};
    for (const auto &args : to_file) {
        auto r = run(vespik_file_in(dir, args, dir + "/in.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    for (const char *name : {"a.CMP", "b.CMP", "c.CMP", "d.CMP"})
        EXPECT_EQ(read_file(dir + "/" + name), three_packed) << name;
    EXPECT_EQ(names_in(dir),
              (std::vector<std::string>{"a.CMP", "b.CMP", "c.CMP", "d.CMP", "in.txt"}));
}

TEST(Pack, RefusedTextWritesNothingAndLeavesOutAlone) {
    struct refusal {
        std::string text{};
        std::string where{}; // LINE:COLUMN
        std::string err{};
        std::string hint{}; // the line after the findings, when there is one
    };
    const refusal cases[] = {
        {.text = " lead\nb\n",
         .where = "1:1",
         .err = "the first saying starts with white space (byte 0x20): the count at the head of "
                "the file would swallow it"},
        {.text = "a\nna\xefve\n",
         .where = "2:3",
         .err = "byte 0xEF is not 7-bit text, nor part of a UTF-8 character",
         .hint = "a sayings file holds 7-bit text only, since bytes of 0x80 and up stand for "
                 "words; the text is not UTF-8: if it is Latin-1, try iconv -f LATIN1 -t "
                 "ASCII//TRANSLIT"},
        {.text = "alone\n",
         .where = "2:1",
         .err = "only one saying: a sayings file needs at least 2, since vespik never prints the "
                "last one left"},
    };
    for (const auto &c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", c.text);
        write_file(dir + "/VESPIK.CMP", three_packed);
        for (const auto &[args, name] :
             {std::pair{std::vector<std::string>{"pack", "in.txt", "-o", "VESPIK.CMP"}, "in.txt"},
              std::pair{std::vector<std::string>{"pack", "-o", "VESPIK.CMP"}, "<stdin>"},
              std::pair{std::vector<std::string>{"pack", "in.txt"}, "in.txt"}}) {
            auto r = run(vespik_file_in(dir, args, dir + "/in.txt"));
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, std::string(name) + ":" + c.where + ": error: " + c.err + "\n" +
                                 (c.hint.empty() ? "" : name + (": hint: " + c.hint + "\n")));
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), three_packed);
            EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "in.txt"}));
        }
    }
}

TEST(Check, ReportsOnStandardOutputWithItsStatus) {
    struct check_case {
        std::string file{};
        bool from_stdin = false;
        int status = 0;
        std::string out{};
    };
    const check_case cases[] = {
        {.file = three_packed,
         .out = "x.CMP: 3 sayings, 14 bytes, 18 bytes saved by word codes; 0 problems, 0 notes\n"},
        {.file = "4\na\xf0\nb\n",
         .from_stdin = true,
         .status = 1,
         .out = "<stdin>:2:2: problem: byte 0xF0 is no word code (those are 0x80 to 0xD7): "
                "vespik prints it as it is\n"
                "<stdin>:1:1: problem: the count 4 is more than the 2 lines of sayings: a chosen "
                "number from 2 to 3 has no line and prints nothing, so fewer sayings appear than "
                "asked for\n"
                "<stdin>: 2 sayings, 7 bytes, 0 bytes saved by word codes; 2 problems, 0 notes\n"},
        // The summary in the singular.
        {.file = "5",
         .status = 1,
         .out = "x.CMP:1:1: problem: the count 5 is more than the 0 lines of sayings: a chosen "
                "number from 0 to 4 has no line and prints nothing, so fewer sayings appear than "
                "asked for\n"
                "x.CMP: 0 sayings, 1 byte, 0 bytes saved by word codes; 1 problem, 0 notes\n"},
        {.file = "1\n\x88\n",
         .out = "x.CMP:1:1: note: the count is 1: vespik never prints the last saying left, so it "
                "prints nothing\n"
                "x.CMP: 1 saying, 4 bytes, 1 byte saved by word codes; 0 problems, 1 note\n"},
    };
    for (const auto &c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/x.CMP", c.file);
        auto r = c.from_stdin ? run(vespik_file_in(dir, {"check"}, dir + "/x.CMP"))
                              : run(vespik_file_in(dir, {"check", "x.CMP"}));
        EXPECT_EQ(r.status, c.status) << c.file;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "") << c.file;
    }
}

TEST(Failures, ReadAndWriteErrorsNameTheFileAndTheReason) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", three);
    write_file(dir + "/VESPIK.CMP", three_packed);
    mkdir((dir + "/folder").c_str(), 0755);
    struct error_case {
        std::vector<std::string> args{};
        std::string err{};
    };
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
         "vespik-file: in.txt: no count at its head, so vespik cannot read it (try vespik-file "
         "check)\n"},
    };
    for (const auto &c : cases) {
        auto r = run(vespik_file_in(dir, c.args));
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), three_packed);
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "folder", "in.txt"}));
        EXPECT_TRUE(names_in(dir + "/folder").empty());
    }
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"pack", "in.txt"}, {"unpack", "VESPIK.CMP"}, {"check", "VESPIK.CMP"}}) {
        auto c = vespik_file_in(dir, args);
        c.output_path = "/dev/full";
        auto r = run(c);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "vespik-file: standard output: No space left on device\n") << args[0];
    }
}

TEST(Out, ReplacesAnOldFileAndKeepsItsPermissions) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", three);
    write_file(dir + "/VESPIK.CMP", old_out);
    chmod((dir + "/VESPIK.CMP").c_str(), 0640);
    auto r = run(vespik_file_in(dir, {"pack", "in.txt", "-o", "VESPIK.CMP"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/VESPIK.CMP"), three_packed);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/VESPIK.CMP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    r = run(vespik_file_in(dir, {"unpack", "VESPIK.CMP", "-o", "in.txt"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/in.txt"), three);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"VESPIK.CMP", "in.txt"}));
}

// Text of about 900 KB, packed to far more than the limits below.
std::string big_text() {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "Saying " + std::to_string(i) + " says that the theory of evolution is good.\n";
    return text;
}

TEST(Out, FailingHalfWayLeavesItAsItWas) {
    const std::string text = big_text();
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", text);
    auto packed = run(vespik_file_in(dir, {"pack", "in.txt"}));
    ASSERT_EQ(packed.status, 0) << packed.err;
    const std::size_t body = packed.out.size() - packed.out.find('\n') - 1;
    ASSERT_GT(body, 200000u);

    struct fault_case {
        const char *what = "";
        std::vector<std::string> args{};
        std::string out{};                  // the file that must survive
        std::optional<rlim_t> size_limit{}; // writes past it fail with EFBIG
        bool ignore_sigxfsz = false;
        std::string fail_name{}; // reads of this file fail part way
        std::string err{};
    };
    const std::vector<std::string> pack = {"pack", "in.txt", "-o", "OUT.CMP"};
    const std::vector<std::string> unpack = {"unpack", "big.CMP", "-o", "out.txt"};
    const fault_case cases[] = {
        // A regular file is packed straight into OUT's replacement.
        {.what = "pack, a write of OUT fails part way",
         .args = pack,
         .out = "OUT.CMP",
         .size_limit = 65536,
         .ignore_sigxfsz = true,
         .err = "vespik-file: OUT.CMP: File too large\n"},
        // The body fits, the head in front of it does not.
        {.what = "pack, the last write of OUT fails",
         .args = pack,
         .out = "OUT.CMP",
         .size_limit = static_cast<rlim_t>(body + 1),
         .ignore_sigxfsz = true,
         .err = "vespik-file: OUT.CMP: File too large\n"},
        {.what = "pack, with the size signal at its default",
         .args = pack,
         .out = "OUT.CMP",
         .size_limit = static_cast<rlim_t>(body + 1),
         .err = "vespik-file: OUT.CMP: File too large\n"},
        {.what = "unpack, a write fails",
         .args = unpack,
         .out = "out.txt",
         .size_limit = 65536,
         .ignore_sigxfsz = true,
         .err = "vespik-file: out.txt: File too large\n"},
        {.what = "unpack, with the size signal at its default",
         .args = unpack,
         .out = "out.txt",
         .size_limit = 65536,
         .err = "vespik-file: out.txt: File too large\n"},
        {.what = "unpack, a read fails",
         .args = unpack,
         .out = "out.txt",
         .fail_name = "big.CMP",
         .err = "vespik-file: big.CMP: Input/output error\n"},
        {.what = "pack, a read fails",
         .args = pack,
         .out = "OUT.CMP",
         .fail_name = "in.txt",
         .err = "vespik-file: in.txt: Input/output error\n"},
    };
    for (const auto &f : cases) {
        std::string work = make_temp_dir();
        write_file(work + "/in.txt", text);
        write_file(work + "/big.CMP", packed.out);
        for (const char *out : {"/OUT.CMP", "/out.txt"}) {
            write_file(work + out, old_out);
            make_old(work + out);
        }
        const auto before = names_in(work);
        const file_state kept = state_of(work + "/" + f.out);
        auto c = vespik_file_in(work, f.args);
        c.timeout_seconds = 60;
        if (f.size_limit)
            c.limits.emplace_back(RLIMIT_FSIZE, *f.size_limit);
        if (f.ignore_sigxfsz)
            c.ignored_signals.push_back(SIGXFSZ);
        if (!f.fail_name.empty()) {
            c.preload = FAILING_READ_LIBRARY;
            c.env.push_back("FAIL_NAME=" + f.fail_name);
            c.env.push_back("FAIL_AFTER=100000");
        }
        auto r = run(c);
        EXPECT_FALSE(r.timed_out) << f.what;
        EXPECT_EQ(r.signal, 0) << f.what;
        EXPECT_EQ(r.status, 1) << f.what;
        EXPECT_EQ(r.err, f.err) << f.what;
        EXPECT_EQ(r.out, "") << f.what;
        EXPECT_TRUE(state_of(work + "/" + f.out) == kept) << f.what;
        EXPECT_EQ(names_in(work), before) << f.what;
    }
}

TEST(Sample, PacksToTheBuiltSampleAndBack) {
    std::string dir = make_temp_dir();
    auto r = run(vespik_file_in(dir, {"pack", SAMPLE_TEXT, "-o", "VESPIK.CMP"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string packed = read_file(dir + "/VESPIK.CMP");
    EXPECT_EQ(packed, read_file(BUILT_SAMPLE));
    EXPECT_EQ(packed.rfind("102\n", 0), 0u);
    EXPECT_LT(packed.size(), read_file(SAMPLE_TEXT).size() * 3 / 4);

    r = run(vespik_file_in(dir, {"unpack", "VESPIK.CMP"}));
    EXPECT_EQ(r.out, read_file(SAMPLE_TEXT));
    r = run(vespik_file_in(dir, {"check", "VESPIK.CMP"}));
    EXPECT_EQ(r.status, 0) << r.out;
}

} // namespace
