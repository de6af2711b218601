// Where output goes, as output_file decides it: a file OUT replaced only
// when its new bytes are committed, standard output written straight, and a
// failed open said once and kept.
#include "output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path fresh_directory() {
    std::string pattern = (fs::temp_directory_path() / "output_file_test.XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

std::string bytes_of(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> names_in(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, AFileIsReplacedOnlyWhenCommitted) {
    for (bool commit : {false, true}) {
        fs::path dir = fresh_directory();
        std::ofstream(dir / "OUT.CMP") << "old";
        {
            vespik_file::output_file out((dir / "OUT.CMP").string(), false);
            vespik_file::failure why;
            ASSERT_TRUE(out.open(&why)) << why.cause;
            std::fputs("new", out.stream());
            // Before the commit, the old file stands, and the new one beside it has no name.
            EXPECT_EQ(bytes_of(dir / "OUT.CMP"), "old");
            if (commit) {
                EXPECT_TRUE(out.commit(0, &why)) << why.cause;
            }
        }
        EXPECT_EQ(bytes_of(dir / "OUT.CMP"), commit ? "new" : "old") << commit;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"OUT.CMP"}) << commit;
        fs::remove_all(dir);
    }
}

TEST(OutputFile, AFailedOpenIsSaidAgainAndNothingIsMade) {
    fs::path dir = fresh_directory();
    vespik_file::output_file out((dir / "none" / "OUT.CMP").string(), false);
    for (int time = 0; time < 2; ++time) {
        vespik_file::failure why;
        EXPECT_FALSE(out.open(&why)) << time;
        EXPECT_EQ(why.file, (dir / "none" / "OUT.CMP").string()) << time;
        EXPECT_EQ(why.cause, ENOENT) << time;
        EXPECT_EQ(out.stream(), nullptr) << time;
    }
    EXPECT_TRUE(names_in(dir).empty());
    fs::remove_all(dir);
}

TEST(OutputFile, AStreamIsWrittenStraightAndOpenedOnce) {
    char *bytes = nullptr;
    std::size_t size = 0;
    std::FILE *stream = open_memstream(&bytes, &size);
    ASSERT_NE(stream, nullptr);
    {
        vespik_file::output_file out(stream, "memory");
        vespik_file::failure why;
        ASSERT_TRUE(out.open(&why));
        ASSERT_TRUE(out.open(&why));
        EXPECT_EQ(out.stream(), stream);
        std::fputs("straight", out.stream());
        EXPECT_TRUE(out.commit(0, &why));
        // A write that failed before is the commit's failure, named by the stream.
        EXPECT_FALSE(out.commit(EIO, &why));
        EXPECT_EQ(why.file, "memory");
        EXPECT_EQ(why.cause, EIO);
    }
    std::fclose(stream);
    EXPECT_EQ(std::string(bytes, size), "straight");
    std::free(bytes);
}

} // namespace
