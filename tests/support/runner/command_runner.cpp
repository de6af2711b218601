#include "command_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char **environ;

namespace {

std::string environment_value(const char *name) {
    const char *v = std::getenv(name);
    return v != nullptr ? v : "";
}

// What starts a program of a cross build on this machine, from
// CMAKE_CROSSCOMPILING_EMULATOR: nothing for a native build.
const std::vector<std::string> &emulator() {
    static const std::vector<std::string> words{VESPIK_EMULATOR};
    return words;
}

// qemu-user is itself a program of this machine: the target's environment,
// where it differs, goes through its -E, and a preloaded library of the target
// must not reach qemu. The target's own loader runs the program in its own
// process, which takes LD_PRELOAD from the environment.
bool emulator_is_qemu() {
    if (emulator().empty())
        return false;
    const std::string &first = emulator().front();
    return first.compare(first.rfind('/') + 1, 5, "qemu-") == 0;
}

// The command line that starts program on the target.
void add_start(std::vector<std::string> &args, const std::string &program,
               const std::string &preload) {
    args.insert(args.end(), emulator().begin(), emulator().end());
    if (!preload.empty() && emulator_is_qemu())
        args.insert(args.end(), {"-E", "LD_PRELOAD=" + preload});
    args.push_back(program);
}

// Pointers to the strings, ending in nullptr, as exec takes them.
std::vector<char *> pointers(std::vector<std::string> &strings) {
    std::vector<char *> p;
    for (auto &s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

bool programs_emulated() {
    return emulator_is_qemu();
}

bool cross_built() {
    return !emulator().empty();
}

bool under_valgrind() {
    return environment_value("LD_PRELOAD").find("vgpreload") != std::string::npos;
}

void default_signal_actions() {
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            signal(s, SIG_DFL);
}

int wait_at_most(pid_t pid, int seconds) {
    int status = 0;
    for (int waited = 0; waited < seconds * 100; ++waited) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid: " << std::strerror(errno);
            return -1;
        }
        usleep(10000);
    }
    ADD_FAILURE() << "still running after " << seconds << " s: killed";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

void exec_program(const std::string &program, const std::vector<std::string> &args,
                  const std::string &preload) {
    if (!preload.empty() && !emulator_is_qemu()) {
        setenv("LD_PRELOAD", preload.c_str(), 1);
        std::string asan = environment_value("ASAN_OPTIONS");
        asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
    }
    std::vector<std::string> words;
    add_start(words, program, preload);
    words.insert(words.end(), args.begin(), args.end());
    auto argv = pointers(words);
    execvp(argv[0], argv.data());
}

namespace {

// Every folder that make_temp_dir made, removed with all it holds when the
// test program ends, whether its tests passed or not. Only by the process
// that made them: a child that ends by exit must leave them to it.
struct made_folders {
    pid_t maker = getpid();
    std::vector<std::string> paths;
    ~made_folders() {
        if (getpid() != maker)
            return;
        namespace fs = std::filesystem;
        for (const std::string &path : paths) {
            std::error_code ignored;
            // Some tests take the owner's rights away from a folder: given
            // back before its removal, never through a link.
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
            for (auto i = fs::recursive_directory_iterator(path, ignored);
                 i != fs::recursive_directory_iterator(); i.increment(ignored))
                if (!i->is_symlink(ignored) && i->is_directory(ignored))
                    fs::permissions(i->path(), fs::perms::owner_all, fs::perm_options::add,
                                    ignored);
            fs::remove_all(path, ignored);
        }
    }
};
made_folders made;

} // namespace

std::string make_temp_dir() {
    std::string pattern = ::testing::TempDir() + "vespik-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    else
        made.paths.push_back(pattern);
    return pattern;
}

void write_file(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    ASSERT_EQ(std::fclose(f), 0) << path;
}

std::string read_file(const std::string &path) {
    std::string bytes;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

namespace {

void keep_output(command_result &r, const command &c, const char *bytes, std::size_t n) {
    r.out_size += n;
    if (r.out.size() < c.out_limit)
        r.out.append(bytes, std::min(n, c.out_limit - r.out.size()));
    r.out_tail.append(bytes, n);
    if (r.out_tail.size() > tail_size)
        r.out_tail.erase(0, r.out_tail.size() - tail_size);
}

using clock_type = std::chrono::steady_clock;

// Reads the pipe until the program closes it, the wanted bytes are in or the
// time is up; a program that blocks on a full pipe can never hang the test.
void drain(int fd, command_result &r, const command &c, clock_type::time_point deadline) {
    char buffer[65536];
    for (;;) {
        std::size_t want = sizeof buffer;
        if (c.close_pipe_after) {
            if (r.out_size >= *c.close_pipe_after)
                break;
            want = static_cast<std::size_t>(
                std::min<std::uint64_t>(want, *c.close_pipe_after - r.out_size));
        }
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        ssize_t n = read(fd, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        keep_output(r, c, buffer, static_cast<std::size_t>(n));
    }
    close(fd);
}

// A pseudo-terminal in raw mode, so that bytes pass it unchanged.
struct terminal {
    int master = -1, slave = -1;
    bool open() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        const char *name = ptsname(master);
        slave = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY) : -1;
        termios mode{};
        if (slave < 0 || tcgetattr(slave, &mode) != 0)
            return false;
        cfmakeraw(&mode);
        return tcsetattr(slave, TCSANOW, &mode) == 0 &&
               fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) == 0;
    }
    // What has reached the terminal so far; the slave stays open here, so an
    // empty terminal reads as EAGAIN rather than an end.
    void drain(command_result &r, const command &c) {
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            keep_output(r, c, buffer, static_cast<std::size_t>(n));
    }
    ~terminal() {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }
};

// A copy of the file at path in dir, which every user may read and run.
std::string copy_for_all(const std::string &path, const std::string &dir) {
    std::string copy = dir + path.substr(path.rfind('/'));
    write_file(copy, read_file(path));
    chmod(copy.c_str(), 0755);
    return copy;
}

} // namespace

command_result run(const command &c) {
    std::string capture = make_temp_dir();
    std::string out_path = c.output_path.empty() ? capture + "/out" : c.output_path;
    std::string err_path = capture + "/err";
    std::string rss_path = capture + "/rss";

    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    std::string preload;
    if (c.clock) {
        env.push_back("FAKE_TIME=" + std::to_string(*c.clock));
        preload = FAKE_TIME_LIBRARY;
    }
    if (!c.preload.empty())
        preload += (preload.empty() ? "" : ":") + c.preload;
    std::string program = c.program;
    if (c.user) {
        // Another user may not reach the build tree (a clone in a directory
        // only its owner may enter): that user runs copies, from where all may.
        std::string copies = make_temp_dir();
        chmod(copies.c_str(), 0755);
        program = copy_for_all(program, copies);
        std::string copied;
        for (std::size_t from = 0; from < preload.size();) {
            std::size_t to = std::min(preload.find(':', from), preload.size());
            copied +=
                (copied.empty() ? "" : ":") + copy_for_all(preload.substr(from, to - from), copies);
            from = to + 1;
        }
        preload = copied;
    }
    if (!preload.empty()) {
        if (!emulator_is_qemu())
            env.push_back("LD_PRELOAD=" + preload);
        // A sanitizer runtime insists on coming first; the shim has to come first too.
        std::string asan = environment_value("ASAN_OPTIONS");
        env.push_back("ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") +
                      "verify_asan_link_order=0");
    }
    // The caller's entries replace inherited ones: getenv would find those first.
    for (const auto &entry : c.env) {
        std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string &e) { return e.rfind(name, 0) == 0; });
        env.push_back(entry);
    }
    auto envp = pointers(env);
    std::vector<std::string> args;
    if (c.measure_memory) {
        add_start(args, MEMORY_PROBE, preload);
        args.push_back(rss_path);
    }
    add_start(args, program, preload);
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto argv = pointers(args);

    int pipe_fds[2] = {-1, -1};
    if (c.output_pipe && pipe(pipe_fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    terminal tty;
    auto close_pipe = [&pipe_fds] {
        for (int &fd : pipe_fds)
            if (fd >= 0)
                close(std::exchange(fd, -1));
    };
    if (c.terminal_output && !tty.open()) {
        ADD_FAILURE() << "no pseudo-terminal";
        close_pipe();
        return {};
    }
    auto deadline = clock_type::now() + std::chrono::seconds(c.timeout_seconds);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0); // one group, so that a timeout ends the program and all it started
        std::string input = c.input_path.empty() ? "/dev/null" : c.input_path;
        int in = open(input.c_str(), O_RDONLY);
        int out = c.output_pipe       ? pipe_fds[1]
                  : c.terminal_output ? dup(tty.slave)
                                      : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(c.dir.c_str()) != 0)
            _exit(127);
        if (c.output_pipe)
            close(pipe_fds[0]);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        if (c.terminal_output) {
            close(tty.slave);
            close(tty.master);
        }
        if (c.close_input)
            close(0);
        if (c.close_output)
            close(1);
        if (c.close_error)
            close(2);
        default_signal_actions();
        if (c.user && (setgroups(0, nullptr) != 0 || setgid(c.user->second) != 0 ||
                       setuid(c.user->first) != 0))
            _exit(127);
        for (int s : c.ignored_signals)
            signal(s, SIG_IGN);
        for (const auto &[resource, value] : c.limits) {
            rlimit limit{value, value};
            if (setrlimit(resource, &limit) != 0)
                _exit(127);
        }
        // execvpe: an emulator may be named without its path, to be found on PATH.
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    command_result r;
    if (pid < 0) {
        ADD_FAILURE() << "could not run " << c.program;
        close_pipe();
        return r;
    }
    if (c.output_pipe) {
        close(pipe_fds[1]);
        drain(pipe_fds[0], r, c, deadline);
    }
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "could not wait for " << c.program;
            return r;
        }
        if (c.terminal_output)
            tty.drain(r, c);
        if (clock_type::now() >= deadline && !r.timed_out) {
            r.timed_out = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    if (c.terminal_output)
        tty.drain(r, c);
    else if (!c.output_pipe && c.output_path.empty()) {
        std::string out = read_file(out_path);
        keep_output(r, c, out.data(), out.size());
    }
    r.err = read_file(err_path);
    if (c.measure_memory) {
        std::string rss = read_file(rss_path);
        if (!rss.empty())
            r.peak_rss_kib = std::strtol(rss.c_str(), nullptr, 10);
    }
    return r;
}

std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

command vespik_in(const std::string &dir, std::vector<std::string> args,
                  std::optional<long long> clock) {
    return {.program = VESPIK_PROGRAM, .args = std::move(args), .dir = dir, .clock = clock};
}

command vespik_file_in(const std::string &dir, std::vector<std::string> args,
                       std::string input_path) {
    return {.program = VESPIK_FILE_PROGRAM,
            .args = std::move(args),
            .dir = dir,
            .input_path = std::move(input_path)};
}

std::string dir_with(const std::string &sayings_file_bytes) {
    std::string dir = make_temp_dir();
    write_file(dir + "/VESPIK.CMP", sayings_file_bytes);
    return dir;
}

file_state state_of(const std::string &path) {
    struct stat s {};
    EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
    return {read_file(path), s.st_mtim};
}

void make_old(const std::string &path) {
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0) << path;
}
