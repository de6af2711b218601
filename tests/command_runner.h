#pragma once

#include <optional>
#include <string>
#include <vector>

// Runs a built program in a directory of its own, with its output caught in
// files, so the end-to-end tests see exactly the bytes and status a user would.
struct command_result {
    int status = -1; // exit status, or -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

struct command {
    std::string program;
    std::vector<std::string> args;
    std::string dir;
    std::optional<long long> clock; // pins time() through the test shim
    std::string input_path;         // standard input; /dev/null when empty
    std::string output_path;        // standard output goes here instead of being caught
    bool close_output = false;      // start with standard output closed
};

command_result run(const command &c);

// A fresh empty directory under the test's temporary directory.
std::string make_temp_dir();
void write_file(const std::string &path, const std::string &bytes);
std::string read_file(const std::string &path);
