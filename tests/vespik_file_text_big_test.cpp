// pack -d streams an entry however long it is: memory stays small.
#include "command_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VespikFileTextBig, ALongEntryIsPackedInLittleMemory) {
    // 8 MiB in one entry: held whole, the packer alone would take six times that.
    std::string entry;
    while (entry.size() < (8u << 20))
        entry += "the theory of evolution\n    indented, as it goes on\n";
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", "first\n%\n" + entry + "%\n");
    command c;
    c.program = VESPIK_FILE_PROGRAM;
    c.args = {"pack", "-d", "%", "in.txt", "-o", "VESPIK.CMP"};
    c.dir = dir;
    c.measure_memory = true;
    auto r = run(c);
    EXPECT_EQ(r.status, 0) << r.err;
#ifndef MEMORY_UNMEASURED // a sanitizer's own memory would swamp the figure
    EXPECT_GT(r.peak_rss_kib, 0);
    EXPECT_LE(r.peak_rss_kib, 6 * 1024);
#endif
    std::string packed = read_file(dir + "/VESPIK.CMP");
    EXPECT_EQ(packed.rfind("2\nfirst\n\x81 \x82 \x85 \x80 ", 0), 0u);
    EXPECT_LT(packed.size(), entry.size());
}

} // namespace
