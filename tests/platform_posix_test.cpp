// What the POSIX platform tells: a file's stamp, the scratch file, and why a
// file cannot be replaced, each a fact that the callers word.
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace platform = vespik_file::platform;

std::string fresh_directory() {
    std::string pattern = "/tmp/platform_posix_test.XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

TEST(PlatformPosix, AStampChangesWithTheSizeOrTheTimeOfChange) {
    std::string dir = fresh_directory(), path = dir + "/t.txt";
    std::FILE *f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fflush(f);
    const timespec then[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(futimens(fileno(f), then), 0);
    std::string first = platform::file_stamp(f);
    EXPECT_NE(first, "");
    EXPECT_EQ(platform::file_stamp(f), first);
    // The same size, another byte, the time put back: the stamp cannot tell.
    std::rewind(f);
    std::fputs("abd", f);
    std::fflush(f);
    ASSERT_EQ(futimens(fileno(f), then), 0);
    EXPECT_EQ(platform::file_stamp(f), first);
    const timespec later[2] = {{1000000001, 0}, {1000000001, 0}};
    ASSERT_EQ(futimens(fileno(f), later), 0);
    EXPECT_NE(platform::file_stamp(f), first);
    std::fputs("x", f);
    std::fflush(f);
    ASSERT_EQ(futimens(fileno(f), then), 0);
    EXPECT_NE(platform::file_stamp(f), first);
    std::fclose(f);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(PlatformPosix, ScratchLeavesNoNameWhereTmpdirSays) {
    std::string dir = fresh_directory();
    const char *before = std::getenv("TMPDIR");
    std::string kept = before != nullptr ? before : "";
    setenv("TMPDIR", dir.c_str(), 1);
    std::string where;
    std::FILE *scratch = platform::scratch_file(&where);
    if (before != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(where, dir);
    std::fputs("scratch", scratch);
    std::rewind(scratch);
    char back[8] = {};
    EXPECT_EQ(std::fread(back, 1, 7, scratch), 7u);
    EXPECT_STREQ(back, "scratch");
    std::fclose(scratch);
    EXPECT_EQ(rmdir(dir.c_str()), 0) << "something was left in " << dir;
}

// Another user's file in a sticky directory: the user cannot replace it, but
// could write into it. Making such a directory needs root.
TEST(PlatformPosix, AnotherUsersFileInAStickyDirectoryIsNamedAsSuch) {
    if (geteuid() != 0)
        GTEST_SKIP() << "making another user's files needs root";
    std::string dir = fresh_directory();
    std::string path = dir + "/OUT.CMP";
    std::fclose(std::fopen(path.c_str(), "w"));
    platform::out_placement target;
    target.directory = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(target.directory, 0);
    target.replaced = "OUT.CMP";
    // Root's own file in a plain directory: no reason known.
    EXPECT_EQ(platform::why_not_replaced(target, EPERM), platform::not_replaced::unknown);
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::why_not_replaced(target, EPERM), platform::not_replaced::sticky_directory);
    EXPECT_EQ(platform::why_not_replaced(target, EACCES), platform::not_replaced::sticky_directory);
    EXPECT_EQ(platform::why_not_replaced(target, EIO), platform::not_replaced::unknown);
    close(target.directory);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

} // namespace
