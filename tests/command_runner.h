#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

// Runs a built program in a directory of its own, with its output caught in
// files, so the end-to-end tests see exactly the bytes and status a user would.
struct command_result {
    int status = -1; // exit status, or -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
    std::uint64_t out_size = 0; // every byte written to standard output, kept or not
    std::string out_tail;       // the last bytes of standard output, up to tail_size
    long peak_rss_kib = -1;     // peak resident memory, when measured
    bool timed_out = false;     // killed after the time limit
};

struct command {
    std::string program;
    std::vector<std::string> args;
    std::string dir;
    std::optional<long long> clock; // pins time() through the test shim
    std::string input_path;         // standard input; /dev/null when empty
    std::string output_path;        // standard output goes here instead of being caught
    bool close_output = false;      // start with standard output closed
    std::vector<std::string> env{}; // extra NAME=value entries
    std::string preload{};          // one more test shim to preload
    std::vector<int> ignored_signals{};
    std::vector<std::pair<int, rlim_t>> limits{}; // resource limits of the child
    // Standard output through a pipe that the test reads: out keeps at most
    // out_limit bytes, and the pipe is closed after close_pipe_after bytes.
    bool output_pipe = false;
    std::size_t out_limit = static_cast<std::size_t>(-1);
    std::optional<std::size_t> close_pipe_after{};
    bool measure_memory = false; // fills peak_rss_kib
    int timeout_seconds = 120;
};

constexpr std::size_t tail_size = 64;

command_result run(const command &c);

// The programs under test run under an emulator, as a cross build for another
// kind of processor does: what is measured of them (memory, time) is then the
// emulator's. False for a native build, and for one that the target's own
// loader runs natively.
bool programs_emulated();

// Replaces the calling process (a child the test forked) with program and
// args, started as run starts a program. Returns only when that fails.
void exec_program(const std::string &program, const std::vector<std::string> &args);

// A fresh empty directory under the test's temporary directory.
std::string make_temp_dir();
void write_file(const std::string &path, const std::string &bytes);
std::string read_file(const std::string &path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> names_in(const std::string &dir);
