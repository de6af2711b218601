// Faults and hostile files, end to end: whatever happens, vespik ends at once
// with a clear status and message, keeps what it could print, and never
// touches the sayings file.
#include "command_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// At the pinned second, with ten sayings and the argument 3, the draws choose
// lines 0, 3 and 8, whatever the lines hold.
const long long pinned_second = 1700000000;

// The bytes of 0x80 and up stand for words: with the expected texts in chosen, 0x82 prints as
// "theory" and 0x88 as "is". The first saying is 9 bytes here and 24 once printed, so offsets in
// the file must be counted on these packed bytes and not on the output.
const std::vector<std::string> lines = {
    "\x86 \x88 a \x82.\n",                   // 0, chosen
    "one\n",                                 // 1
    "two\n",                                 // 2
    "\x93 \xb7 \x88 round.\n",               // 3, chosen
    "four\n",                                // 4
    "five\n",                                // 5
    "six\n",                                 // 6
    "seven\n",                               // 7
    "\x8b \x8d \x80, \x8b \x8d \xa3 too.\n", // 8, chosen
    "nine\n",                                // 9
};
// The count must agree with the number of entries in lines, since the draws at the pinned second
// were worked out for ten sayings.
const std::string head = "10\n";

const std::string chosen[] = {
    "Evolution is a theory.\n\n",
    "The world is round.\n\n",
    "evidence for evolution, evidence for creation too.\n\n",
};

std::string file_bytes() {
    std::string bytes = head;
    for (const auto &line : lines)
        bytes += line;
    return bytes;
}

std::size_t line_start(std::size_t k) {
    std::size_t offset = head.size();
    for (std::size_t i = 0; i < k; ++i)
        offset += lines[i].size();
    return offset;
}

// The pinned clock makes the draw repeatable, so callers can compare exact output. The default
// argument 3 goes with the three entries of chosen; tests that need another count, signals or a
// fault change the command they get back.
command vespik_in(const std::string &dir, std::vector<std::string> args = {"3"}) {
    command c;
    c.program = VESPIK_PROGRAM;
    c.args = std::move(args);
    c.dir = dir;
    c.clock = pinned_second;
    c.timeout_seconds = 60;
    return c;
}

// A new directory for each call, so that tests do not share a sayings file. The name VESPIK.CMP is
// the one vespik looks for in its working directory.
std::string dir_with(const std::string &bytes) {
    std::string dir = make_temp_dir();
    write_file(dir + "/VESPIK.CMP", bytes);
    return dir;
}

// Enough output to fill any pipe or stdio buffer many times over.
std::string many_sayings() {
    std::string big = "3000\n";
    // Each line is 503 bytes: 500 letters, a space, the code 0x80 and the line end. With the 5
    // bytes of the head the file comes to 1,509,005 bytes.
    for (int i = 0; i < 3000; ++i)
        big += std::string(500, static_cast<char>('a' + i % 26)) + " \x80\n";
    return big;
}

// The first check is a prefix test, since rfind from position 0 can match only there. The second
// wants the first line end to be the last byte, hence exactly one line. For empty text both of its
// sides are npos and it holds, so it is the prefix that rejects an empty message.
void expect_one_line(const std::string &err, const std::string &start) {
    EXPECT_EQ(err.rfind(start, 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST(Faults, ReadErrorKeepsEverySayingWhollyBeforeIt) {
    struct read_error_case {
        const char *where;
        std::size_t fail_after;
        int complete; // chosen sayings that end before the failing byte
    };
    const std::size_t size = file_bytes().size();
    const read_error_case cases[] = {
        {"at the first byte", 0, 0},
        {"inside the count", 1, 0},
        {"after the head's line end", head.size(), 0},
        {"inside a chosen line", line_start(0) + 5, 0},
        {"right after a chosen line", line_start(1), 1},
        {"inside a line not chosen", line_start(1) + 2, 1},
        {"inside a later chosen line", line_start(8) + 10, 2},
        {"inside the last line, not chosen", line_start(9) + 2, 3},
        {"instead of the end of the file", size, 3},
    };
    std::string dir = dir_with(file_bytes());
    for (const auto &c : cases) {
        auto run_it = vespik_in(dir);
        run_it.preload = FAILING_READ_LIBRARY;
        run_it.env.push_back("FAIL_AFTER=" + std::to_string(c.fail_after));
        auto r = run(run_it);
        EXPECT_FALSE(r.timed_out) << c.where;
        EXPECT_EQ(r.status, 1) << c.where;
        EXPECT_EQ(r.err, "vespik: VESPIK.CMP: Input/output error\n") << c.where;
        std::string complete;
        for (int i = 0; i < c.complete; ++i)
            complete += chosen[i];
        // This has to be an ASSERT: if the output were shorter than complete, the substr from
        // complete.size() below would throw instead of reporting the case.
        ASSERT_EQ(r.out.substr(0, complete.size()), complete) << c.where;
        // Of the saying that the error cut, a start may have gone out; nothing else may.
        std::string rest = r.out.substr(complete.size());
        std::string next = c.complete < 3 ? chosen[c.complete] : "";
        // The cut saying may show up only in part. "The world is round." with its two line ends is
        // 21 characters, so at most 20 may have gone out. When all three are complete, next is
        // empty and the bound becomes 1, so that rest must be empty.
        EXPECT_LT(rest.size(), next.size() + (next.empty() ? 1 : 0)) << c.where << ": " << rest;
        EXPECT_EQ(next.substr(0, rest.size()), rest) << c.where;
    }
}

TEST(Faults, ClosedStandardOutputFailsAlsoAfterManyBuffers) {
    // Asking for 2999 of 3000 sayings makes the output over a megabyte, so the failure has to be
    // noticed while printing goes on as well as at the end.
    auto c = vespik_in(dir_with(many_sayings()), {"2999"});
    c.close_output = true;
    auto r = run(c);
    EXPECT_EQ(r.status, 1);
    // Only the start of the message is compared; the system's reason after it is left open.
    expect_one_line(r.err, "vespik: standard output: ");
}

TEST(Faults, PipeClosedEarlyEndsTheRunAtOnce) {
    std::string dir = dir_with(many_sayings());
    auto c = vespik_in(dir, {"2999"});
    c.output_pipe = true;
    // The output is far larger than a pipe holds, so vespik cannot finish writing before the
    // reading end is gone.
    c.close_pipe_after = 1;
    c.timeout_seconds = 30;
    auto r = run(c);
    EXPECT_FALSE(r.timed_out);
    // With SIGPIPE at its default the write kills the process, which therefore prints no message
    // of its own.
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.err, "");

    // An ignored signal stays ignored across exec, so the same write now fails with EPIPE. vespik
    // must then report it and exit with status 1 by itself.
    c.ignored_signals = {SIGPIPE};
    r = run(c);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vespik: standard output: Broken pipe\n");
}

TEST(Faults, AFifoIsReadUntilItsWriterCloses) {
    std::string dir = make_temp_dir();
    std::string fifo = dir + "/VESPIK.CMP";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string bytes = file_bytes();
    // The writer sends the file in two parts with a pause between, so that
    // the reader meets an empty pipe before the end.
    std::thread writer([&] {
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 3000; ++tries) {
            // Opening a FIFO for writing without blocking fails until a reader has it open. The
            // loop retries for about 30 seconds (3000 times 10 ms), so the thread ends, and join
            // returns, even if vespik never opens the file.
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd < 0)
            return;
        // Clears O_NONBLOCK, so that the writes below wait for room in the pipe instead of failing
        // or falling short.
        fcntl(fd, F_SETFL, 0);
        std::size_t half = line_start(5) + 2;
        bool sent = write(fd, bytes.data(), half) == static_cast<ssize_t>(half);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sent = sent && write(fd, bytes.data() + half, bytes.size() - half) ==
                           static_cast<ssize_t>(bytes.size() - half);
        // Closing the only writing end is what gives the reader its end of file; without it vespik
        // would go on waiting.
        close(fd);
    });
    auto r = run(vespik_in(dir));
    // The thread uses fifo and bytes by reference, so it must be joined before they go out of
    // scope. No ASSERT may stand between its start and this line, since returning with the thread
    // unjoined would end the test program.
    writer.join();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, chosen[0] + chosen[1] + chosen[2]);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Faults, NulBytesAreOrdinaryText) {
    std::vector<std::string> with_nul = lines;
    // The lengths are given because a string built from the bare literal would stop at its first
    // NUL. The code 0x82 between two NULs must still expand: 7 bytes in the file become 13 in the
    // output.
    with_nul[0] = std::string("\0\x82\0 x\0\n", 7);
    // This line is not chosen, but it must still count as one line, or the numbers of the lines
    // after it would shift.
    with_nul[1] = std::string("\0\n", 2);
    with_nul[3] = std::string("\0\0\0\n", 4);
    with_nul[8] = std::string("a\0b\n", 4);
    std::string bytes = head;
    for (const auto &line : with_nul)
        bytes += line;
    auto r = run(vespik_in(dir_with(bytes)));
    EXPECT_EQ(r.out, std::string("\0theory\0 x\0\n\n", 13) + std::string("\0\0\0\n\n", 5) +
                         std::string("a\0b\n\n", 5));
    EXPECT_EQ(r.status, 0);

    // A NUL before the count is no number at all.
    r = run(vespik_in(dir_with(std::string("\0", 1) + bytes)));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    expect_one_line(r.err, "vespik: VESPIK.CMP: malformed sayings file: ");
}

TEST(Faults, CountsThatWrapOrPromiseTooMuch) {
    struct count_case {
        std::string count;
        std::string out;
    };
    const std::string all = chosen[0] + chosen[1] + chosen[2];
    // 65546, 2^32 + 10 and -65526 all keep 10 in their low 16 bits.
    const count_case cases[] = {
        {"65546", all},
        {"4294967306", all},
        {"-65526", all},
    };
    // The body stays the same ten lines, so each count must lead to the draws of a plain 10. For
    // the negative one, -65526 + 65536 = 10.
    for (const auto &c : cases) {
        std::string bytes = c.count + "\n";
        for (const auto &line : lines)
            bytes += line;
        auto r = run(vespik_in(dir_with(bytes)));
        EXPECT_EQ(r.out, c.out) << c.count;
        EXPECT_EQ(r.err, "") << c.count;
        EXPECT_EQ(r.status, 0) << c.count;
    }
    // 32767 sayings promised, three there: every number but 31109 is chosen
    // at the pinned second, so all three lines print and no more.
    auto r = run(vespik_in(dir_with("32767\na\nb\nc\n"), {"32767"}));
    EXPECT_EQ(r.out, "a\n\nb\n\nc\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.timed_out);
}

struct file_state {
    std::string bytes;
    timespec modified{};
};

// The time is taken along with the bytes, since a write that put back the same bytes would leave
// only the time to show it. Reading the file does not alter its modification time.
file_state state_of(const std::string &path) {
    struct stat s {};
    EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
    return {read_file(path), s.st_mtim};
}

TEST(Faults, NoRunChangesTheSayingsFile) {
    std::string dir = dir_with(many_sayings());
    std::string path = dir + "/VESPIK.CMP";
    // An old time, so that any write would show.
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);
    file_state before = state_of(path);

    std::vector<command> runs;
    // No argument, zero, nearly all the sayings and a negative number: the runs without any fault.
    for (const auto &args : std::vector<std::vector<std::string>>{{}, {"0"}, {"2999"}, {"-1"}})
        runs.push_back(vespik_in(dir, args));
    runs.push_back(vespik_in(dir, {"2999"}));
    // Every write to /dev/full fails for want of space. In this list each push_back is followed by
    // changes to runs.back(), which is the command just added.
    runs.back().output_path = "/dev/full";
    runs.push_back(vespik_in(dir, {"2999"}));
    runs.back().close_output = true;
    runs.push_back(vespik_in(dir, {"2999"}));
    runs.back().output_pipe = true;
    runs.back().close_pipe_after = 1;
    runs.push_back(vespik_in(dir, {"2999"}));
    runs.back().preload = FAILING_READ_LIBRARY;
    runs.back().env.push_back("FAIL_AFTER=70000");
    for (const auto &c : runs) {
        // The result is not looked at, since other tests cover it. Each state is compared with the
        // one before the first run.
        run(c);
        file_state after = state_of(path);
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
        EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
    }
}

} // namespace
