#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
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
    std::string program{};
    std::vector<std::string> args{};
    std::string dir{};
    std::optional<long long> clock{}; // pins time() through the test shim
    std::string input_path{};         // standard input; /dev/null when empty
    std::string output_path{};        // standard output goes here instead of being caught
    bool close_output = false;        // start with standard output closed
    std::vector<std::string> env{};   // NAME=value entries, in place of inherited ones
    std::string preload{};            // one more test shim to preload
    std::vector<int> ignored_signals{};
    std::vector<std::pair<int, rlim_t>> limits{}; // resource limits of the child
    // Standard output through a pipe that the test reads: out keeps at most
    // out_limit bytes, and the pipe is closed after close_pipe_after bytes.
    bool output_pipe = false;
    std::size_t out_limit = static_cast<std::size_t>(-1);
    std::optional<std::size_t> close_pipe_after{};
    bool measure_memory = false; // fills peak_rss_kib
    int timeout_seconds = 120;
    bool close_input = false; // start with standard input closed
    bool close_error = false; // start with standard error closed
    // Standard output on a pseudo-terminal in raw mode; out gets what reached it.
    bool terminal_output = false;
    // Run as this user and group, without root's supplementary groups, from
    // copies of the program and its shims in a directory that user can reach.
    std::optional<std::pair<uid_t, gid_t>> user{};
};

constexpr std::size_t tail_size = 64;

command_result run(const command &c);

// Whether the tests themselves run under valgrind, which passes itself on
// to the programs they start (its preload library shows in LD_PRELOAD).
bool under_valgrind();
// The programs under test run under an emulator, as a cross build for another
// kind of processor does: what is measured of them (memory, time) is then the
// emulator's. False for a native build, and for one that the target's own
// loader runs natively.
bool programs_emulated();
// The programs under test are built for another machine than this one (run
// through an emulator or the target's loader), so that run cannot start a
// program of this machine.
bool cross_built();

// In a child the test forked: every signal back to its default action, so
// that what the test's own parent ignored (a shell ignores INT and QUIT for
// a job started with &) does not reach the program under test.
void default_signal_actions();

// Waits for child pid to end, at most seconds; a child still running then
// is killed and the test fails. Returns waitpid's status.
int wait_at_most(pid_t pid, int seconds);

// Replaces the calling process (a child the test forked) with program and
// args, started as run starts a program, with one test shim preloaded when
// preload names one. Returns only when that fails.
void exec_program(const std::string &program, const std::vector<std::string> &args,
                  const std::string &preload = "");

// A fresh empty directory under the test's temporary directory, removed
// with all it holds when the test program ends.
std::string make_temp_dir();
void write_file(const std::string &path, const std::string &bytes);
std::string read_file(const std::string &path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> names_in(const std::string &dir);

// The second that the end-to-end tests pin the clock to (seed 30848).
constexpr long long pinned_second = 1700000000;

// vespik in dir, with its clock pinned (std::nullopt: the real clock).
command vespik_in(const std::string &dir, std::vector<std::string> args = {},
                  std::optional<long long> clock = pinned_second);
// vespik-file in dir, standard input read from input_path (/dev/null when
// empty): the one way the tests start it. Like every command, it is killed
// after timeout_seconds, with timed_out set and status -1, so that a run that
// hangs fails its test instead of stopping the suite.
command vespik_file_in(const std::string &dir, std::vector<std::string> args,
                       std::string input_path = "");

// A fresh directory holding VESPIK.CMP with these bytes.
std::string dir_with(const std::string &sayings_file_bytes);

// What a run could change of a file: its bytes and its time of change.
struct file_state {
    std::string bytes;
    timespec modified{};
    bool operator==(const file_state &o) const {
        return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};
file_state state_of(const std::string &path);
// Sets the file's times long past, so that any write to it shows in state_of.
void make_old(const std::string &path);
