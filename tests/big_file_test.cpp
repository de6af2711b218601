// Files far larger than memory would allow to hold: vespik streams them, so
// its peak resident memory stays small whatever the size of the file.
#include "command_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr long max_rss_kib = 2048;

// A sanitizer's own memory would swamp the figure, however the build was
// asked to instrument (the project's option or flags given by hand); what the
// compiler cannot tell, the build does (tests/CMakeLists.txt).
#if defined(VESPIK_INSTRUMENTED)
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESPIK_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VESPIK_INSTRUMENTED 1
#endif
#endif

command measured(const std::string &dir, std::vector<std::string> args, long long second) {
    command c = vespik_in(dir, std::move(args), second);
    c.measure_memory = !programs_emulated();
    c.timeout_seconds = 600;
    return c;
}

// Under a sanitizer the test goes on for the bytes and the status, but is
// marked skipped for the memory it cannot measure.
void expect_small(const command_result &r) {
    if (programs_emulated())
        GTEST_SKIP() << "peak memory left unchecked: under an emulator it is the emulator's";
#ifdef VESPIK_INSTRUMENTED
    (void)r;
    GTEST_SKIP() << "built with a sanitizer, whose own memory hides the program's";
#else
    EXPECT_GT(r.peak_rss_kib, 0);
    EXPECT_LE(r.peak_rss_kib, max_rss_kib);
#endif
}

// A directory whose VESPIK.CMP is start, a hole of NUL bytes, then end: a
// sparse file, as big as it is wanted at almost no cost.
std::string dir_with_sparse_file(const std::string &start, off_t hole, const std::string &end) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/VESPIK.CMP";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool made = fd >= 0 &&
                write(fd, start.data(), start.size()) == static_cast<ssize_t>(start.size()) &&
                pwrite(fd, end.data(), end.size(), static_cast<off_t>(start.size()) + hole) ==
                    static_cast<ssize_t>(end.size());
    if (fd >= 0 && close(fd) != 0)
        made = false;
    EXPECT_TRUE(made) << path;
    return dir;
}

TEST(BigFiles, OneLineOfAGibibyte) {
    // Three sayings; the middle one is 2^30 NUL bytes, a hole in a sparse file.
    const off_t hole = off_t{1} << 30;
    std::string dir = dir_with_sparse_file("3\nfirst\n", hole, "\nlast\n");
    ASSERT_FALSE(HasFailure());

    // At second 4 the draws choose lines 0 and 2: the whole hole is read past.
    auto r = run(measured(dir, {"2"}, 4));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "first\n\nlast\n\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expect_small(r);

    // At second 2 they choose lines 1 and 2: the hole goes out whole.
    auto c = measured(dir, {"2"}, 2);
    c.output_pipe = true;
    c.out_limit = 4096;
    r = run(c);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out_size, static_cast<std::size_t>(hole) + 2 + 6);
    EXPECT_EQ(r.out, std::string(4096, '\0'));
    EXPECT_EQ(r.out_tail, std::string(tail_size - 8, '\0') + "\n\nlast\n\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expect_small(r);
}

TEST(BigFiles, AFilePast2GiBIsReadToItsEnd) {
    // Its size and the place of its last line do not fit 32 bits: a 32-bit
    // program without large-file support cannot even open it (EOVERFLOW).
    // The middle saying is a hole of 2^31 NUL bytes.
    std::string dir = dir_with_sparse_file("3\n\x86 \x88 a \x82.\n", off_t{1} << 31, "\nlast\n");
    ASSERT_FALSE(HasFailure());

    // At second 4 the draws choose lines 0 and 2.
    auto r = run(measured(dir, {"2"}, 4));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "Evolution is a theory.\n\nlast\n\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expect_small(r);

    command check;
    check.program = VESPIK_FILE_PROGRAM;
    check.args = {"check", "VESPIK.CMP"};
    check.dir = dir;
    check.timeout_seconds = 600;
    r = run(check);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "VESPIK.CMP:3:1: warning: control byte 0x00 (NUL) in the saying: vespik "
                     "prints it as it is, and a terminal does not show it as text\n"
                     "VESPIK.CMP: 3 sayings, 2147483665 bytes, 14 bytes saved by word codes; "
                     "sayings of 4 to 2147483648 bytes; 0 problems, 0 notes, 1 warning\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Sparse, but 2 GiB to whatever copies or reads the temporary directory.
    EXPECT_EQ(unlink((dir + "/VESPIK.CMP").c_str()), 0);
    EXPECT_EQ(rmdir(dir.c_str()), 0);
}

TEST(BigFiles, AllSayingsOfAFullTableAndAMillionLinesMore) {
    std::string bytes = "32767\n";
    char line[32];
    for (int i = 0; i < 32767; ++i) {
        std::snprintf(line, sizeof line, "s%05d\n", i);
        bytes += line;
    }
    for (int i = 0; i < 1000000; ++i) {
        std::snprintf(line, sizeof line, "x%07d\n", i);
        bytes += line;
    }
    std::string dir = make_temp_dir();
    write_file(dir + "/VESPIK.CMP", bytes);

    // At this second every number but 31109 is drawn.
    std::string expected;
    for (int i = 0; i < 32767; ++i) {
        if (i == 31109)
            continue;
        std::snprintf(line, sizeof line, "s%05d\n\n", i);
        expected += line;
    }
    auto r = run(measured(dir, {"32767"}, pinned_second));
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.out == expected) << "got " << r.out.size() << " bytes, not " << expected.size();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expect_small(r);
}

// pack -d streams an entry however long it is: memory stays small.
TEST(BigFiles, ALongEntryIsPackedInLittleMemory) {
    // 8 MiB in one entry: held whole, the packer alone would take six times that.
    std::string entry;
    while (entry.size() < (8u << 20))
        entry += "the theory of evolution\n    indented, as it goes on\n";
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", "first\n%\n" + entry + "%\n");
    auto r = run(vespik_file_in(dir, {"pack", "-d", "%", "in.txt", "-o", "VESPIK.CMP"}));
    EXPECT_EQ(r.status, 0) << r.err;
    std::string packed = read_file(dir + "/VESPIK.CMP");
    EXPECT_EQ(packed.rfind("2\nfirst\n\x81 \x82 \x85 \x80 ", 0), 0u);
    EXPECT_LT(packed.size(), entry.size());
    if (programs_emulated())
        GTEST_SKIP() << "peak memory left unchecked: under an emulator it is the emulator's";
#ifdef VESPIK_INSTRUMENTED
    GTEST_SKIP() << "built with a sanitizer, whose own memory hides the program's";
#else
    command c = vespik_file_in(dir, {"pack", "-d", "%", "in.txt", "-o", "again.CMP"});
    c.measure_memory = true;
    r = run(c);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(r.peak_rss_kib, 0);
    EXPECT_LE(r.peak_rss_kib, 6 * 1024);
#endif
}

// pack holds only the undecided end of a run of letters, whatever the
// length of a line or of a run.
TEST(BigFiles, LongLinesArePackedInLittleMemory) {
    struct long_line {
        const char *what;
        std::string unit; // repeated to make the line
        std::size_t size;
    };
    const long_line lines[] = {
        {"a line of 100 MB of words", "the theory of evolution, as it goes on; ", 100u << 20},
        {"a run of 32 MB of letters, undecided all along", "hat", 32u << 20},
    };
    for (const auto &line : lines) {
        SCOPED_TRACE(line.what);
        std::string text = "first\n";
        text.reserve(line.size + 16);
        while (text.size() < line.size)
            text += line.unit;
        text += "\n";
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", text);
        text.clear();
        text.shrink_to_fit();
        command c = vespik_file_in(dir, {"pack", "in.txt", "-o", "VESPIK.CMP"});
        c.measure_memory = !programs_emulated();
        auto r = run(c);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string packed = read_file(dir + "/VESPIK.CMP");
        EXPECT_EQ(packed.rfind("2\nfirst\n", 0), 0u);
        EXPECT_LT(packed.size(), line.size);
        unlink((dir + "/in.txt").c_str());
        unlink((dir + "/VESPIK.CMP").c_str());
#ifndef VESPIK_INSTRUMENTED
        if (c.measure_memory) {
            EXPECT_GT(r.peak_rss_kib, 0);
            EXPECT_LT(r.peak_rss_kib, 8 * 1024);
        }
#endif
    }
}

} // namespace
