// The login line that the man page gives, run as a login shell runs it: a
// saying on a terminal, nothing into a program's pipe or file.
#include "command_runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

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
