// vespik end to end: the built command run as a user runs it, in a directory
// of its own with its clock pinned, its bytes out, its message and status
// checked exactly. Whatever happens, it ends at once with a clear status and
// message, keeps what it could print, and never touches the sayings file.
#include "command_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Ten sayings: word codes, a CR inside a line, bytes above the table. At the
// pinned second the draws choose line 3 first, then 0, then 8.
struct saying {
    std::string line;    // as it stands in the file
    std::string printed; // as vespik prints it
};
const std::string ten_head = "10\r\n";
const std::vector<saying> ten = {
    {"\x86 \x88 a \x82.\n", "Evolution is a theory.\n\n"},
    {"Line one\r\n", "Line one\r\n\n"},
    {"\xa8 \x88 \xa9.\n", "God is Creator.\n\n"},
    {"\xd8 raw \xff\n", "\xd8 raw \xff\n\n"},
    {"four\n", "four\n\n"},
    {"\x93 \xb7 \x88 round.\n", "The world is round.\n\n"},
    {"six\n", "six\n\n"},
    {"seven\n", "seven\n\n"},
    {"\x8b \x8d \x80, \x8b \x8d \xa3 too.\n",
     "evidence for evolution, evidence for creation too.\n\n"},
    {"nine\n", "nine\n\n"},
};

std::string ten_sayings(const std::string &head = ten_head) {
    std::string bytes = head;
    for (const auto &s : ten)
        bytes += s.line;
    return bytes;
}

std::string printed(std::initializer_list<int> lines) {
    std::string text;
    for (int line : lines)
        text += ten[static_cast<std::size_t>(line)].printed;
    return text;
}

// Where line k of the ten sayings starts in the file.
std::size_t line_start(std::size_t k) {
    std::size_t offset = ten_head.size();
    for (std::size_t i = 0; i < k; ++i)
        offset += ten[i].line.size();
    return offset;
}

const std::string &ten_sayings_dir() {
    static const std::string dir = dir_with(ten_sayings());
    return dir;
}

// 3000 lines of 500 bytes: enough output to fill any pipe or stdio buffer
// many times over.
const std::string &many_sayings_dir() {
    static const std::string dir = [] {
        std::string big = "3000\n";
        for (int i = 0; i < 3000; ++i)
            big += std::string(500, static_cast<char>('a' + i % 26)) + " \x80\n";
        return dir_with(big);
    }();
    return dir;
}

void expect_printed(const command_result &r, const std::string &out, const std::string &what) {
    EXPECT_EQ(r.out, out) << what;
    EXPECT_EQ(r.err, "") << what;
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_FALSE(r.timed_out) << what;
}

// The choice of sayings: the argument, the clock.

// The argument forms, a table shared with the suite run under Wine: one case
// a line, how many of the ten sayings it prints, then each argument quoted.
struct argument_form {
    int count = 0;
    std::vector<std::string> args{};
};

std::vector<argument_form> read_argument_forms(const std::string &text) {
    std::vector<argument_form> forms;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        argument_form form;
        std::size_t i = 0;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
            form.count = form.count * 10 + (line[i] - '0');
        bool readable = i > 0; // a case starts with its count, as the Wine suite insists too
        while (readable && i < line.size()) {
            std::string arg;
            bool closed = false;
            if (line[i] == ' ' && i + 1 < line.size() && line[i + 1] == '"') {
                for (i += 2; i < line.size() && !closed; ++i) {
                    if (line[i] == '"')
                        closed = true;
                    else if (line[i] != '\\')
                        arg += line[i];
                    else if (i + 1 < line.size() && (line[i + 1] == 't' || line[i + 1] == '\\'))
                        arg += line[++i] == 't' ? '\t' : '\\';
                    else
                        break;
                }
            }
            readable = closed;
            if (closed)
                form.args.push_back(arg);
        }
        if (readable)
            forms.push_back(form);
        else
            ADD_FAILURE() << "argument forms: cannot read the case '" << line << "'";
    }
    return forms;
}

TEST(Choice, ArgumentFormsAtThePinnedSecond) {
    // What the draws of the pinned second print, for each count a case asks.
    const std::pair<int, std::string> chosen[] = {
        {0, ""},
        {1, printed({3})},
        {2, printed({0, 3})},
        {3, printed({0, 3, 8})},
        {9, printed({0, 1, 2, 3, 5, 6, 7, 8, 9})},
    };
    const auto forms = read_argument_forms(read_file(ARGUMENT_FORMS));
    ASSERT_FALSE(forms.empty()) << "no cases read from " << ARGUMENT_FORMS;
    for (const auto &form : forms) {
        std::string what = "arguments:";
        for (const auto &arg : form.args)
            what += " '" + arg + "'";
        const std::string *out = nullptr;
        for (const auto &[count, text] : chosen)
            if (count == form.count)
                out = &text;
        if (out == nullptr) {
            ADD_FAILURE() << what << ": no draw known for " << form.count << " sayings";
            continue;
        }
        expect_printed(run(vespik_in(ten_sayings_dir(), form.args)), *out, what);
    }
}

TEST(Choice, FollowsTheClockInTwoSecondSteps) {
    struct clock_case {
        long long second = 0;
        std::string requested{};
        std::string out{};
    };
    const clock_case cases[] = {
        {.second = 0, .requested = "9", .out = printed({0, 1, 2, 4, 5, 6, 7, 8, 9})},
        {.second = 0, .requested = "3", .out = printed({0, 2, 6})},
        {.second = 2, .requested = "1", .out = printed({6})},
        {.second = 3, .requested = "1", .out = printed({6})},
        {.second = 65536 + 2, .requested = "1", .out = printed({6})},
    };
    for (const auto &c : cases)
        expect_printed(run(vespik_in(ten_sayings_dir(), {c.requested}, c.second)), c.out,
                       std::to_string(c.second) + ", " + c.requested);
}

TEST(Choice, WithTheRealClockPrintsOneSayingOfTheFile) {
    auto r = run(vespik_in(ten_sayings_dir(), {}, std::nullopt));
    EXPECT_EQ(r.status, 0);
    bool found = false;
    for (const auto &s : ten)
        found = found || r.out == s.printed;
    EXPECT_TRUE(found) << r.out;
}

TEST(Choice, AHundredAndTwoSayingsAtPinnedSeconds) {
    // The choices below were worked out for 102 sayings; each names its number.
    std::vector<std::string> lines;
    std::string file = "102\n";
    for (int k = 0; k < 102; ++k) {
        file += "\x81 saying " + std::to_string(k) + "\n"; // 0x81: "the"
        lines.push_back("the saying " + std::to_string(k));
    }
    std::string dir = dir_with(file);
    // Saying numbers from a separate model of the generator and the draw.
    struct pinned {
        long long second = 0;
        std::string requested{};
        std::vector<int> chosen{};
    };
    const pinned cases[] = {
        {.second = 1700000000, .requested = "3", .chosen = {12, 55, 98}},
        {.second = 1700000000, .requested = "1", .chosen = {55}},
        {.second = 0, .requested = "5", .chosen = {0, 28, 40, 68, 70}},
        {.second = 1234567890, .requested = "2", .chosen = {6, 90}},
    };
    for (const auto &c : cases) {
        std::string expected;
        for (int k : c.chosen)
            expected += lines[static_cast<std::size_t>(k)] + "\n\n";
        expect_printed(run(vespik_in(dir, {c.requested}, c.second)), expected,
                       std::to_string(c.second));
    }
    // All but one: the one left out at this second is number 65.
    std::string all_but;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (k != 65)
            all_but += lines[k] + "\n\n";
    expect_printed(run(vespik_in(dir, {"101"}, 86400)), all_but, "all but one");
}

// What the sayings file holds, and what of it is printed.

// Where time_t once had 32 bits, a program that still reads the clock
// through the 32-bit time gets -1 past 2038 (the clock shim fails there as
// the C library does), and so chooses as at second 65535.
TEST(Choice, SecondsPast2038ChooseByTheirLow16Bits) {
    struct pinned_case {
        long long second;
        const char *out; // vespik 2 on three sayings
    };
    const pinned_case cases[] = {
        {.second = 65535, .out = "first\n\nsecond\n\n"}, // the choice of -1: none below makes it
        {.second = (1LL << 31) + 4, .out = "first\n\nthird\n\n"}, // past the last second of 32 bits
        {.second = (1LL << 32) + 2,
         .out = "second\n\nthird\n\n"},                          // past what 32 bits hold unsigned
        {.second = 253402300799LL, .out = "first\n\nthird\n\n"}, // the last second of the year 9999
    };
    std::string dir = dir_with("3\nfirst\nsecond\nthird\n");
    for (const auto &pinned : cases) {
        auto r = run(vespik_in(dir, {"2"}, pinned.second));
        EXPECT_EQ(r.out, pinned.out) << "at second " << pinned.second;
        EXPECT_EQ(r.err, "") << "at second " << pinned.second;
        EXPECT_EQ(r.status, 0) << "at second " << pinned.second;
    }
}

TEST(SayingsFile, WhatIsPrintedOfIt) {
    struct file_case {
        const char *what = "";
        std::string file{};
        std::vector<std::string> args{};
        std::string out{};
    };
    const std::string lines_of_ten = ten_sayings("");
    std::vector<std::string> nul_lines; // NULs in chosen and unchosen lines
    for (const auto &s : ten)
        nul_lines.push_back(s.line);
    nul_lines[0] = std::string("\0\x82\0 x\0\n", 7);
    nul_lines[1] = std::string("\0\n", 2);
    nul_lines[3] = std::string("\0\0\0\n", 4);
    nul_lines[8] = std::string("a\0b\n", 4);
    std::string with_nul = ten_head;
    for (const auto &line : nul_lines)
        with_nul += line;
    const file_case cases[] = {
        {.what = "a single saying", .file = "1\nonly\n", .args = {"3"}, .out = ""},
        {.what = "a count of 1 after wrapping", .file = "65537\nonly\n", .args = {"3"}, .out = ""},
        {.what = "a head alone", .file = "5\n", .args = {"3"}, .out = ""},
        {.what = "a head and empty lines", .file = "3\n\n\n", .args = {"3"}, .out = ""},
        // 65546, 2^32 + 10 and -65526 all keep 10 in their low 16 bits.
        {.what = "65546",
         .file = "65546\n" + lines_of_ten,
         .args = {"3"},
         .out = printed({0, 3, 8})},
        {.what = "2^32 + 10",
         .file = "4294967306\n" + lines_of_ten,
         .args = {"3"},
         .out = printed({0, 3, 8})},
        {.what = "-65526",
         .file = "-65526\n" + lines_of_ten,
         .args = {"3"},
         .out = printed({0, 3, 8})},
        // Every number but 31109 is chosen at the pinned second, so all
        // three lines print and no more.
        {.what = "32767 sayings promised, three there",
         .file = "32767\na\nb\nc\n",
         .args = {"32767"},
         .out = "a\n\nb\n\nc\n\n"},
        {.what = "-32769, which keeps 32767 in its low 16 bits",
         .file = "-32769\na\nb\nc\n",
         .args = {"32767"},
         .out = "a\n\nb\n\nc\n\n"},
        {.what = "NUL bytes are ordinary text",
         .file = with_nul,
         .args = {"3"},
         .out = std::string("\0theory\0 x\0\n\n", 13) + std::string("\0\0\0\n\n", 5) +
                std::string("a\0b\n\n", 5)},
    };
    for (const auto &c : cases)
        expect_printed(run(vespik_in(dir_with(c.file), c.args)), c.out, c.what);
}

TEST(SayingsFile, LinesPastTheCountAreNeverPrinted) {
    // Two sayings, then lines that the count does not cover.
    std::string dir = dir_with("2\nfirst\nsecond\nthird\nfourth\n");
    for (long long second = 0; second < 40; second += 2) {
        auto r = run(vespik_in(dir, {"5"}, second));
        EXPECT_TRUE(r.out == "first\n\n" || r.out == "second\n\n") << r.out;
        EXPECT_EQ(r.status, 0);
    }
}

TEST(SayingsFile, AMalformedHeadIsOneLineOnStandardError) {
    const std::string no_count =
        "vespik: VESPIK.CMP: malformed sayings file: no count at its head\n";
    const std::string out_of_range = "vespik: VESPIK.CMP: malformed sayings file: the count at its "
                                     "head is not from 1 to 32767\n";
    const std::pair<std::string, std::string> heads[] = {
        {"", no_count},
        {" \r\n", no_count},
        {"+\nabc\n", no_count},
        {"abc\ndef\n", no_count},
        {std::string("\0", 1) + ten_sayings(), no_count}, // a NUL is no number
        {"0\na\nb\n", out_of_range},
        {"-3\na\nb\n", out_of_range},
        {"32768\na\nb\n", out_of_range},
        {"-32768\na\nb\n", out_of_range},
        {"65536\na\nb\n", out_of_range},
    };
    for (const auto &[head, message] : heads) {
        auto r = run(vespik_in(dir_with(head), {"1"}));
        EXPECT_EQ(r.out, "") << head;
        EXPECT_EQ(r.status, 1) << head;
        EXPECT_EQ(r.err, message) << head;
    }
}

TEST(SayingsFile, AMissingFileGivesTheMessageAndStatusTen) {
    std::string empty = make_temp_dir();
    std::string dangling = make_temp_dir();
    ASSERT_EQ(symlink("nowhere", (dangling + "/VESPIK.CMP").c_str()), 0);
    std::vector<std::string> dirs{empty, dangling};
    if (geteuid() != 0) { // root reads any file, so the permission case cannot be made
        std::string unreadable = dir_with(ten_sayings());
        chmod((unreadable + "/VESPIK.CMP").c_str(), 0);
        dirs.push_back(unreadable);
    }
    for (const auto &dir : dirs) {
        auto r = run(vespik_in(dir, {"3"}));
        EXPECT_EQ(r.out, "I can't open file: VESPIK.CMP!\n") << dir;
        EXPECT_EQ(r.err, "") << dir;
        EXPECT_EQ(r.status, 10) << dir;
    }
}

TEST(SayingsFile, NoRunChangesIt) {
    std::string dir = dir_with(read_file(many_sayings_dir() + "/VESPIK.CMP"));
    std::string path = dir + "/VESPIK.CMP";
    make_old(path);
    const file_state before = state_of(path);

    struct run_case {
        const char *what = "";
        std::vector<std::string> args{};
        std::string output_path{};
        bool close_output = false;
        bool pipe_closed_at_once = false;
        std::string fail_after{}; // a read error from this byte on
    };
    const run_case cases[] = {
        {.what = "no argument"},
        {.what = "0", .args = {"0"}},
        {.what = "2999", .args = {"2999"}},
        {.what = "-1", .args = {"-1"}},
        {.what = "a full disk", .args = {"2999"}, .output_path = "/dev/full"},
        {.what = "standard output closed", .args = {"2999"}, .close_output = true},
        {.what = "a pipe closed early", .args = {"2999"}, .pipe_closed_at_once = true},
        {.what = "a read error", .args = {"2999"}, .fail_after = "70000"},
    };
    for (const auto &c : cases) {
        auto to_run = vespik_in(dir, c.args);
        to_run.output_path = c.output_path;
        to_run.close_output = c.close_output;
        if (c.pipe_closed_at_once) {
            to_run.output_pipe = true;
            to_run.close_pipe_after = 1;
        }
        if (!c.fail_after.empty()) {
            to_run.preload = FAILING_READ_LIBRARY;
            to_run.env.push_back("FAIL_AFTER=" + c.fail_after);
        }
        EXPECT_FALSE(run(to_run).timed_out) << c.what;
        EXPECT_TRUE(state_of(path) == before) << c.what;
    }
}

// Reading the file: errors part way, and files that come slowly.

TEST(Reading, AnErrorNamesTheFileAndTheReason) {
    std::string dir = make_temp_dir();
    ASSERT_EQ(mkdir((dir + "/VESPIK.CMP").c_str(), 0755), 0);
    auto r = run(vespik_in(dir, {"3"}));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vespik: VESPIK.CMP: Is a directory\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Reading, AnErrorPartWayKeepsEverySayingWhollyBeforeIt) {
    struct read_error_case {
        const char *where = "";
        std::size_t fail_after = 0;
        int complete = 0; // chosen sayings (0, 3, 8) that end before the failing byte
    };
    const std::size_t size = ten_sayings().size();
    const read_error_case cases[] = {
        {.where = "at the first byte", .fail_after = 0, .complete = 0},
        {.where = "inside the count", .fail_after = 1, .complete = 0},
        {.where = "after the head's line end", .fail_after = ten_head.size(), .complete = 0},
        {.where = "inside a chosen line", .fail_after = line_start(0) + 5, .complete = 0},
        {.where = "right after a chosen line", .fail_after = line_start(1), .complete = 1},
        {.where = "inside a line not chosen", .fail_after = line_start(1) + 2, .complete = 1},
        {.where = "inside a later chosen line", .fail_after = line_start(8) + 10, .complete = 2},
        {.where = "inside the last line, not chosen",
         .fail_after = line_start(9) + 2,
         .complete = 3},
        {.where = "instead of the end of the file", .fail_after = size, .complete = 3},
    };
    const std::string chosen[] = {ten[0].printed, ten[3].printed, ten[8].printed};
    for (const auto &c : cases) {
        auto to_run = vespik_in(ten_sayings_dir(), {"3"});
        to_run.preload = FAILING_READ_LIBRARY;
        to_run.env.push_back("FAIL_AFTER=" + std::to_string(c.fail_after));
        auto r = run(to_run);
        EXPECT_FALSE(r.timed_out) << c.where;
        EXPECT_EQ(r.status, 1) << c.where;
        EXPECT_EQ(r.err, "vespik: VESPIK.CMP: Input/output error\n") << c.where;
        std::string complete;
        for (int i = 0; i < c.complete; ++i)
            complete += chosen[i];
        ASSERT_EQ(r.out.substr(0, complete.size()), complete) << c.where;
        // Of the saying that the error cut, a start may have gone out; nothing else may.
        std::string rest = r.out.substr(complete.size());
        std::string next = c.complete < 3 ? chosen[c.complete] : "";
        EXPECT_LT(rest.size(), next.size() + (next.empty() ? 1 : 0)) << c.where << ": " << rest;
        EXPECT_EQ(next.substr(0, rest.size()), rest) << c.where;
    }
}

TEST(Reading, AFifoIsReadUntilItsWriterCloses) {
    std::string dir = make_temp_dir();
    std::string fifo = dir + "/VESPIK.CMP";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string bytes = ten_sayings();
    // The writer sends the file in two parts with a pause between, so that
    // the reader meets an empty pipe before the end.
    std::thread writer([&] {
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 3000; ++tries) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd < 0)
            return;
        fcntl(fd, F_SETFL, 0);
        std::size_t half = line_start(5) + 2;
        bool sent = write(fd, bytes.data(), half) == static_cast<ssize_t>(half);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sent = sent && write(fd, bytes.data() + half, bytes.size() - half) ==
                           static_cast<ssize_t>(bytes.size() - half);
        close(fd);
    });
    auto r = run(vespik_in(dir, {"3"}));
    writer.join();
    expect_printed(r, printed({0, 3, 8}), "a fifo");
}

// Writing: every failure of standard output is one line and status 1.

TEST(Output, AFailedWriteIsReportedOnceAndFails) {
    struct output_case {
        const char *what = "";
        bool many = false; // the 3000 sayings, or the ten
        std::vector<std::string> args{};
        bool full_disk = false; // or standard output closed
        std::string err{};
    };
    const std::string full = "vespik: standard output: No space left on device\n";
    const std::string closed = "vespik: standard output: Bad file descriptor\n";
    const output_case cases[] = {
        {.what = "a full disk", .many = false, .args = {"3"}, .full_disk = true, .err = full},
        {.what = "a full disk after many buffers",
         .many = true,
         .args = {"2999"},
         .full_disk = true,
         .err = full},
        {.what = "closed", .many = false, .args = {"3"}, .full_disk = false, .err = closed},
        {.what = "closed, found after many buffers",
         .many = true,
         .args = {"2999"},
         .full_disk = false,
         .err = closed},
    };
    for (const auto &c : cases) {
        auto to_run = vespik_in(c.many ? many_sayings_dir() : ten_sayings_dir(), c.args);
        if (c.full_disk)
            to_run.output_path = "/dev/full";
        else
            to_run.close_output = true;
        auto r = run(to_run);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

TEST(Output, APipeClosedEarlyEndsTheRunAtOnce) {
    auto c = vespik_in(many_sayings_dir(), {"2999"});
    c.output_pipe = true;
    c.close_pipe_after = 1;
    c.timeout_seconds = 30;
    auto r = run(c);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.err, "");

    c.ignored_signals = {SIGPIPE};
    r = run(c);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vespik: standard output: Broken pipe\n");
}

// The login line that the man page gives, run as a login shell runs it: a
// saying on a terminal, nothing into a program's pipe or file.
TEST(LoginLine, PrintsOnlyToATerminal) {
    if (cross_built())
        GTEST_SKIP() << "the shell of this machine cannot start the programs of a cross build";
    std::string build = BUILT_SAMPLE;
    build.erase(build.rfind('/'));
    std::istringstream page(read_file(build + "/man/vespik.1"));
    std::vector<std::string> lines; // every line of the page that runs vespik at login
    for (std::string line; std::getline(page, line);) {
        if (line.find("&& vespik)") == std::string::npos)
            continue;
        std::string plain; // roff's \- a plain -
        for (std::size_t i = 0; i < line.size(); ++i)
            if (!(line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-'))
                plain += line[i];
        lines.push_back(plain);
    }
    ASSERT_EQ(lines.size(), 2u);
    for (auto line : lines) {
        EXPECT_EQ(line.rfind("if [ -t 1 ]; then (cd ", 0), 0u) << line;
        // Run from the build: its sample, its program.
        std::size_t cd = line.find("(cd ") + 4, program = line.find("vespik)");
        line = line.substr(0, cd) + build + " && " + VESPIK_PROGRAM + line.substr(program + 6);
        command c{.program = "/bin/sh", .args = {"-c", line}, .dir = make_temp_dir()};
        c.clock = pinned_second;
        auto to_file = run(c);
        EXPECT_EQ(to_file.status, 0) << line;
        EXPECT_EQ(to_file.out, "") << line;
        c.terminal_output = true;
        auto to_terminal = run(c);
        EXPECT_EQ(to_terminal.status, 0) << line;
        EXPECT_EQ(to_terminal.err, "") << line;
        ASSERT_GE(to_terminal.out.size(), 3u) << line;
        EXPECT_EQ(to_terminal.out.substr(to_terminal.out.size() - 2), "\n\n") << line;
    }
}

} // namespace
