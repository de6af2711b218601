/*
 * Runs a program as a child process with files in place of its standard streams, and returns the
 * bytes it wrote with its exit status or signal. The environment and argument arrays are built
 * before the fork; the child then only sets up its descriptors and directory, and the parent waits
 * for it before reading the captured files. A child that cannot be set up or started ends with
 * status 127.
 */
#include "command_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// An unset variable reads as empty, since a std::string cannot be built from a null pointer.
std::string environment_value(const char *name) {
    const char *v = std::getenv(name);
    return v != nullptr ? v : "";
}

} // namespace

std::string make_temp_dir() {
    // mkdtemp overwrites the six X's in place, so pattern holds the real path afterwards.
    std::string pattern = ::testing::TempDir() + "vespik-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    return pattern;
}

void write_file(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    ASSERT_EQ(std::fclose(f), 0) << path;
}

// A file that cannot be opened gives the same empty string as an empty file.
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

command_result run(const command &c) {
    std::string capture = make_temp_dir();
    std::string out_path = c.output_path.empty() ? capture + "/out" : c.output_path;
    std::string err_path = capture + "/err";

    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    if (c.clock) {
        env.push_back("FAKE_TIME=" + std::to_string(*c.clock));
        env.push_back(std::string("LD_PRELOAD=") + FAKE_TIME_LIBRARY);
        // A sanitizer runtime insists on coming first; the shim has to come first too.
        std::string asan = environment_value("ASAN_OPTIONS");
        env.push_back("ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") +
                      "verify_asan_link_order=0");
    }
    // These pointers refer into the strings of env, so nothing may be added to env from here on:
    // growing the vector would move them.
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{c.program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        std::string input = c.input_path.empty() ? "/dev/null" : c.input_path;
        // The files are opened before chdir, so relative paths start from the test's directory,
        // while a relative program path starts from c.dir.
        int in = open(input.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(c.dir.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        if (c.close_output)
            close(1);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and stream buffers copied from the test process.
        _exit(127);
    }
    command_result r;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "could not run " << c.program;
        return r;
    }
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    // A path given by the test is not read back, so out stays empty; /dev/full, for one, would
    // yield bytes without end.
    if (c.output_path.empty())
        r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}
