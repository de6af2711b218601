// interleave RUNS CSV COMMAND...: runs the commands in turn, RUNS times each
// after 20 runs of each to warm up, every output to /dev/null, and writes
// their times to CSV in the columns of hyperfine's --export-csv (seconds;
// user and system are not measured and left 0).
//
// For commands that take about a millisecond: hyperfine runs all of one
// command's runs before the next command's, so a machine that drifts in
// between (another tenant, the clock's speed) moves their ratio; taken in
// turn, each command meets the drift alike. A command is split at spaces and
// run without a shell, as hyperfine -N runs it.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct command {
    std::string text;
    std::vector<std::string> words;
    std::vector<double> seconds;
};

std::vector<std::string> split(const std::string &text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The time of one run, or a negative number (with the reason on standard
// error) when the command could not run or failed.
double run_once(const command &c, int null_fd) {
    std::vector<char *> argv;
    for (const std::string &word : c.words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    double start = now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        std::fprintf(stderr, "interleave: fork: %s\n", std::strerror(errno));
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    double seconds = now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "interleave: %s: failed (status %d)\n", c.text.c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return -1;
    }
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
    char *end = nullptr;
    long runs = argc >= 4 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc < 4 || *end != '\0' || runs < 1) {
        std::fputs("usage: interleave RUNS CSV COMMAND...\n", stderr);
        return 2;
    }
    std::vector<command> commands;
    for (int i = 3; i < argc; ++i) {
        commands.push_back({argv[i], split(argv[i]), {}});
        if (commands.back().words.empty()) {
            std::fputs("interleave: an empty command\n", stderr);
            return 2;
        }
    }
    // Opened first: a name that cannot be written fails before the runs, not after.
    std::FILE *csv = std::fopen(argv[2], "w");
    if (csv == nullptr) {
        std::fprintf(stderr, "interleave: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0) {
        std::fprintf(stderr, "interleave: /dev/null: %s\n", std::strerror(errno));
        return 1;
    }
    const std::size_t n = commands.size();
    constexpr long warm_up = 20;
    for (long r = -warm_up; r < runs; ++r) {
        // Each round starts one command later, so that none always follows the same one.
        for (std::size_t j = 0; j < n; ++j) {
            command &c = commands[(static_cast<std::size_t>(r + warm_up) + j) % n];
            double seconds = run_once(c, null_fd);
            if (seconds < 0)
                return 1;
            if (r >= 0)
                c.seconds.push_back(seconds);
        }
    }
    std::fputs("command,mean,stddev,median,user,system,min,max\n", csv);
    for (const command &c : commands) {
        double sum = 0;
        for (double s : c.seconds)
            sum += s;
        double mean = sum / static_cast<double>(runs);
        double squares = 0;
        for (double s : c.seconds)
            squares += (s - mean) * (s - mean);
        double stddev = runs > 1 ? std::sqrt(squares / static_cast<double>(runs - 1)) : 0;
        auto [low, high] = std::minmax_element(c.seconds.begin(), c.seconds.end());
        std::fprintf(csv, "%s,%.9f,%.9f,%.9f,0,0,%.9f,%.9f\n", c.text.c_str(), mean, stddev,
                     median(c.seconds), *low, *high);
    }
    if (std::fclose(csv) != 0) {
        std::fprintf(stderr, "interleave: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
