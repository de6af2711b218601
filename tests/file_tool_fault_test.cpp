// vespik-file failing half way through: an existing OUT stays exactly as it
// was, no temporary is left beside it, and one line says what failed.
#include "command_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Text of about 900 KB, packed to far more than the limits below.
std::string big_text() {
    // The number makes each line different, and 20000 lines stay below the 32767 sayings that a
    // file can hold.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "Saying " + std::to_string(i) + " says that the theory of evolution is good.\n";
    return text;
}

struct file_state {
    std::string bytes;
    timespec modified{};
    // timespec has no comparison of its own, so both of its parts are compared by hand.
    bool operator==(const file_state &o) const {
        return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

file_state state_of(const std::string &path) {
    struct stat s {};
    EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
    return {read_file(path), s.st_mtim};
}

const std::string old_out = "2\nold\nfile\n";

// Both possible outputs start with the same old content and an old time. A run that touched one of
// them would show even if it put the same bytes back.
std::string prepared_dir(const std::string &text, const std::string &packed) {
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", text);
    write_file(dir + "/big.CMP", packed);
    for (const char *out : {"/OUT.CMP", "/out.txt"}) {
        write_file(dir + out, old_out);
        const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, (dir + out).c_str(), old_times, 0), 0);
    }
    return dir;
}

command tool(const std::string &dir, std::vector<std::string> args) {
    command c;
    c.program = VESPIK_FILE_PROGRAM;
    c.args = std::move(args);
    c.dir = dir;
    c.timeout_seconds = 60;
    return c;
}

TEST(FileToolFaults, FailingHalfWayLeavesOutAsItWas) {
    const std::string text = big_text();
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", text);
    // Packs once without any fault, to standard output. The result serves as the input of the
    // unpack cases and gives the sizes from which the limits are worked out.
    auto packed = run(tool(dir, {"pack", "in.txt"}));
    ASSERT_EQ(packed.status, 0) << packed.err;
    // The bytes after the count line: for "3\n" and 12 bytes more, the size is 14 and the line end
    // is at 1, which leaves 12.
    const std::size_t body = packed.out.size() - packed.out.find('\n') - 1;
    // Guards the numbers below: the 65536 byte limit has to be reached inside the body, and the
    // read error at byte 100000 has to come before the end of big.CMP.
    ASSERT_GT(body, 200000u);

    struct fault_case {
        const char *what;
        std::vector<std::string> args;
        std::string out;                  // the file that must survive
        std::optional<rlim_t> size_limit; // writes past it fail with EFBIG
        std::string fail_name;            // reads of this file fail part way
        // By default SIGXFSZ kills a process that writes past its limit. The rows with false and a
        // size limit expect the same message and status as the others, so vespik-file has to deal
        // with the signal itself.
        bool ignore_sigxfsz;
        std::string reason;
    };
    // The head "20000\n" is 6 bytes, so the finished file needs body + 6, and a limit of body + 1
    // stops it 5 bytes short. Unpacked text is larger still, so 65536 is enough to stop unpack
    // half way.
    const fault_case cases[] = {
        {"pack, a write of the temporary body fails",
         {"pack", "in.txt", "-o", "OUT.CMP"},
         "OUT.CMP",
         65536,
         "",
         true,
         "File too large"},
        // The body fits, the head in front of it does not.
        {"pack, the last write of OUT fails",
         {"pack", "in.txt", "-o", "OUT.CMP"},
         "OUT.CMP",
         static_cast<rlim_t>(body + 1),
         "",
         true,
         "File too large"},
        {"pack, with the size signal at its default",
         {"pack", "in.txt", "-o", "OUT.CMP"},
         "OUT.CMP",
         static_cast<rlim_t>(body + 1),
         "",
         false,
         "File too large"},
        {"unpack, a write fails",
         {"unpack", "big.CMP", "-o", "out.txt"},
         "out.txt",
         65536,
         "",
         true,
         "File too large"},
        {"unpack, with the size signal at its default",
         {"unpack", "big.CMP", "-o", "out.txt"},
         "out.txt",
         65536,
         "",
         false,
         "File too large"},
        {"unpack, a read fails",
         {"unpack", "big.CMP", "-o", "out.txt"},
         "out.txt",
         std::nullopt,
         "big.CMP",
         false,
         "Input/output error"},
        {"pack, a read fails",
         {"pack", "in.txt", "-o", "OUT.CMP"},
         "OUT.CMP",
         std::nullopt,
         "in.txt",
         false,
         "Input/output error"},
    };
    for (const auto &f : cases) {
        // A new directory for each case, so that damage done by one cannot hide or cause a failure
        // in the next.
        std::string work = prepared_dir(text, packed.out);
        const auto before = names_in(work);
        const file_state kept = state_of(work + "/" + f.out);
        auto c = tool(work, f.args);
        // The limit applies to each file that the child writes, temporaries included.
        if (f.size_limit)
            c.limits.emplace_back(RLIMIT_FSIZE, *f.size_limit);
        if (f.ignore_sigxfsz)
            c.ignored_signals.push_back(SIGXFSZ);
        // The fault is tied to one file name, so that reads of other files go on working. Byte
        // 100000 lies well inside both in.txt and big.CMP.
        if (!f.fail_name.empty()) {
            c.preload = FAILING_READ_LIBRARY;
            c.env.push_back("FAIL_NAME=" + f.fail_name);
            c.env.push_back("FAIL_AFTER=100000");
        }
        auto r = run(c);
        EXPECT_FALSE(r.timed_out) << f.what;
        // No signal may end the run, not even where SIGXFSZ was left at its default.
        EXPECT_EQ(r.signal, 0) << f.what;
        EXPECT_EQ(r.status, 1) << f.what;
        EXPECT_EQ(r.err.rfind("vespik-file: ", 0), 0u) << f.what << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << f.what << ": " << r.err;
        const std::string ending = ": " + f.reason + "\n";
        // The size is compared first because the subtraction would wrap for a shorter message, and
        // compare would then throw. The file named in the middle of the message is not checked.
        EXPECT_TRUE(r.err.size() > ending.size() &&
                    r.err.compare(r.err.size() - ending.size(), ending.size(), ending) == 0)
            << f.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << f.what;
        EXPECT_TRUE(state_of(work + "/" + f.out) == kept) << f.what;
        // The same names as before the run: a temporary must be gone although the run failed.
        EXPECT_EQ(names_in(work), before) << f.what;
    }
}

} // namespace
