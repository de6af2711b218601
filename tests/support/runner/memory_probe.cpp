// Test-only: runs a program and writes its peak resident memory in KiB to a
// file, then ends as the program ended. A child's peak counts the memory of
// the process it was forked from, so a test process cannot measure its own
// children; this small launcher keeps that share below what any program needs.
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 3)
        return 127;
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2); // an emulator may be named without its path
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 127;
    std::FILE *report = std::fopen(argv[1], "w");
    if (report == nullptr)
        return 127;
    bool written = std::fprintf(report, "%ld\n", usage.ru_maxrss) > 0;
    if (std::fclose(report) != 0 || !written)
        return 127;
    if (WIFSIGNALED(status)) {
        // End by the same signal, so the test sees what the program did.
        if (std::signal(WTERMSIG(status), SIG_DFL) != SIG_ERR)
            (void)std::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
