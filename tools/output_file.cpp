#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vespik_file {

namespace {

std::string failure(const std::string &name, int number) {
    return "vespik-file: " + name + ": " + (number != 0 ? std::strerror(number) : "write error");
}

// The temporary in the making, so that an interrupt does not leave it behind.
// Kept as a plain array: the signal handler may only read it and unlink.
char pending[4096];
volatile std::sig_atomic_t have_pending = 0;

extern "C" void remove_pending(int signal_number) {
    if (have_pending)
        unlink(pending);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void watch(const std::string &temporary) {
    if (temporary.size() >= sizeof pending)
        return;
    std::memcpy(pending, temporary.c_str(), temporary.size() + 1);
    have_pending = 1;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal_number, remove_pending);
}

void unwatch() {
    have_pending = 0;
}

} // namespace

bool open_output(const std::string &path, output &out, std::string &error) {
    out = output{};
    if (path.empty() || path == "-") {
        out.stream = stdout;
        out.name = "standard output";
        return true;
    }
    out.name = out.path = path;
    std::string pattern = path + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = failure(path, errno);
        return false;
    }
    // The new file gets the old one's permissions, or the usual ones for a new file.
    struct stat old {};
    mode_t mode;
    if (stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    out.temporary = pattern;
    watch(out.temporary);
    out.stream = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (out.stream == nullptr) {
        error = failure(path, errno);
        close(fd);
        unlink(out.temporary.c_str());
        unwatch();
        return false;
    }
    return true;
}

bool finish_output(output &out, bool keep, std::string &error) {
    bool failed = std::ferror(out.stream) != 0;
    errno = 0;
    if (std::fflush(out.stream) != 0)
        failed = true;
    if (out.path.empty()) {
        if (failed)
            error = failure(out.name, errno);
        return !failed;
    }
    if (!failed && fsync(fileno(out.stream)) != 0)
        failed = true;
    int number = errno;
    if (std::fclose(out.stream) != 0 && !failed) {
        failed = true;
        number = errno;
    }
    out.stream = nullptr;
    if (keep && !failed && std::rename(out.temporary.c_str(), out.path.c_str()) != 0) {
        failed = true;
        number = errno;
    }
    if (!keep || failed)
        unlink(out.temporary.c_str());
    unwatch();
    if (failed)
        error = failure(out.name, number);
    return !failed;
}

} // namespace vespik_file
