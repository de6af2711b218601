#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vespik_file::platform {

namespace {

// For a failure path: the close must not change what the caller reports.
void close_keeping_errno(int fd) {
    int number = errno;
    close(fd);
    errno = number;
}

bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where path leads once its symlinks are followed, as the system follows
// them: a dangling link leads to the file that writing through it creates.
bool end_of_links(const std::string &path, std::string &end) {
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            end = at; // what is wrong with it, if anything, comes back at the open
            return true;
        }
        if (hops == 40) { // the system's own limit
            errno = ELOOP;
            return false;
        }
        std::vector<char> link(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 256);
        ssize_t n;
        while ((n = readlink(at.c_str(), link.data(), link.size())) >= 0 &&
               static_cast<std::size_t>(n) == link.size())
            link.resize(2 * link.size());
        if (n < 0)
            return false;
        std::string to(link.data(), static_cast<std::size_t>(n));
        // A relative link is relative to the directory that holds it.
        std::size_t slash = at.rfind('/');
        at = to[0] == '/' || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
}

std::string directory_of(const std::string &path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name of a file beside end, end's own name with suffix after it, cut
// short where the two would pass the directory's limit on a name.
std::string name_beside(const std::string &end, const std::string &suffix) {
    std::size_t slash = end.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    long limit = pathconf(directory_of(end).c_str(), _PC_NAME_MAX);
    std::size_t most = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    std::size_t kept = end.size() - start;
    if (kept + suffix.size() > most)
        kept = most > suffix.size() ? most - suffix.size() : 0;
    return end.substr(0, start + kept) + suffix;
}

bool stream_on(int fd, output_target &target) {
    if (fd < 0)
        return false;
    target.stream = fdopen(fd, "wb");
    if (target.stream == nullptr) {
        close_keeping_errno(fd);
        return false;
    }
    return true;
}

// Devices, FIFOs and the like are written as they are, as > writes them.
bool open_straight_through(const std::string &path, int flags, output_target &target) {
    return stream_on(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags), target);
}

#ifdef O_TMPFILE
std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file without a name in directory, given one only once it is complete: a
// kill that no handler can catch then leaves nothing behind. -1 where the
// system or the file system has no such files, or no /proc to name it by.
int unnamed_file_in(const std::string &directory) {
    int fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 && access(descriptor_path(fd).c_str(), F_OK) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// A name that no other run is likely to pick at the same time.
std::string fresh_suffix() {
    static unsigned long long counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long x = static_cast<unsigned long long>(now.tv_nsec) ^
                           (static_cast<unsigned long long>(getpid()) << 32) ^
                           (++counter * 0x9E3779B97F4A7C15ull);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix = ".";
    for (int i = 0; i < 6; ++i, x /= 62)
        suffix += letters[x % 62];
    return suffix;
}

// Gives the unnamed file fd a fresh name beside to and renames that over to.
// No signal is taken in between, so a kill leaves nothing under the fresh
// name, or OUT complete.
int link_into_place(int fd, const std::string &to) {
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int cause = EEXIST;
    for (int attempt = 0; attempt < 100 && cause == EEXIST; ++attempt) {
        std::string name = name_beside(to, fresh_suffix());
        if (linkat(AT_FDCWD, descriptor_path(fd).c_str(), AT_FDCWD, name.c_str(),
                   AT_SYMLINK_FOLLOW) != 0) {
            cause = errno;
            continue;
        }
        cause = rename(name.c_str(), to.c_str()) == 0 ? 0 : errno;
        if (cause != 0) {
            unlink(name.c_str());
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return cause;
}
#endif

// A new file beside end, to replace it (when old is given) or to be created.
bool create_beside(const std::string &end, const struct stat *old, output_target &target) {
    int fd = -1;
#ifdef O_TMPFILE
    fd = unnamed_file_in(directory_of(end));
#endif
    std::string temporary;
    if (fd < 0) {
        temporary = name_beside(end, ".XXXXXX");
        fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
    }
    mode_t mode;
    if (old != nullptr) {
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Only root may give a file away; others may still keep the group.
            int kept_group = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
            static_cast<void>(kept_group);
        }
        mode = old->st_mode & 07777; // set after fchown, which clears set-user-ID
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    auto give_up = [&temporary] {
        int number = errno;
        if (!temporary.empty())
            unlink(temporary.c_str());
        errno = number;
        return false;
    };
    if (fchmod(fd, mode) != 0) {
        close_keeping_errno(fd);
        return give_up();
    }
    if (!stream_on(fd, target)) // which closes fd when it fails
        return give_up();
    target.replaced = end;
    target.temporary = temporary;
    return true;
}

// Whether path is the file that standard output or standard error is already
// open on (/dev/stdout, for one); returns that descriptor or -1.
int standard_stream_of(const struct stat &st) {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open_on {};
        if (fstat(fd, &open_on) == 0 && same_file(open_on, st))
            return fd;
    }
    return -1;
}

} // namespace

void set_binary(std::FILE *) {}

bool is_terminal(std::FILE *stream) {
    return isatty(fileno(stream)) == 1;
}

namespace {

// What each closed standard stream is held with, to know it by.
struct held_stream {
    bool held = false;
    struct stat st {};
} held_streams[3];

} // namespace

closed_streams hold_standard_streams() {
    closed_streams closed;
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == 0)
            closed.input = true;
        else if (fd == 1)
            closed.output = true;
        // An end of a new pipe, the other way round than the stream is used,
        // so that every read or write through it still fails with EBADF, and
        // no other path leads to it. The lower ones are open by now, so the
        // pipe's first end takes fd.
        int ends[2];
        if (pipe(ends) != 0)
            continue;
        int wanted = fd == 0 ? ends[1] : ends[0];
        if (wanted != fd)
            dup2(wanted, fd);
        for (int end : ends)
            if (end != fd)
                close(end);
        held_streams[fd].held = fstat(fd, &held_streams[fd].st) == 0;
    }
    return closed;
}

const char *held_stream_at(const std::string &path) {
    static const char *const names[] = {"standard input", "standard output", "standard error"};
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return nullptr;
    for (int fd = 0; fd < 3; ++fd)
        if (held_streams[fd].held && same_file(held_streams[fd].st, st))
            return names[fd];
    return nullptr;
}

bool open_output(const std::string &path, bool, output_target &target) {
    target = {};
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        std::string end; // a file to create, perhaps at the end of a dangling link
        return end_of_links(path, end) && create_beside(end, nullptr, target);
    }
    if (!S_ISREG(st.st_mode))
        return open_straight_through(path, 0, target);
    if (int fd = standard_stream_of(st); fd >= 0)
        return stream_on(fcntl(fd, F_DUPFD_CLOEXEC, 3), target);
    std::string end;
    if (!end_of_links(path, end))
        return false;
    struct stat old {};
    if (stat(end.c_str(), &old) != 0 || !same_file(old, st)) {
        // Links that lead elsewhere than their names say (descriptors under
        // /proc), or a file changed under us: write where the system leads.
        return open_straight_through(path, O_TRUNC, target);
    }
    if (faccessat(AT_FDCWD, end.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    if (create_beside(end, &old, target))
        return true;
    int number = errno;
    target.failed_in = directory_of(end);
    errno = number;
    return false;
}

int commit_output(output_target &target) {
    std::FILE *stream = std::exchange(target.stream, nullptr);
    int cause = 0;
    if (target.replaced.empty()) {
        cause = std::fclose(stream) == 0 ? 0 : errno;
    } else if (target.temporary.empty()) {
#ifdef O_TMPFILE
        cause = fsync(fileno(stream)) == 0 ? 0 : errno;
        if (cause == 0)
            cause = link_into_place(fileno(stream), target.replaced);
#endif
        // What was written reached the disk before the link; a failed close
        // cannot lose it.
        std::fclose(stream);
    } else {
        cause = fsync(fileno(stream)) == 0 ? 0 : errno;
        if (std::fclose(stream) != 0 && cause == 0)
            cause = errno;
        if (cause == 0 && rename(target.temporary.c_str(), target.replaced.c_str()) != 0)
            cause = errno;
        if (cause != 0)
            unlink(target.temporary.c_str());
    }
    target = {};
    return cause;
}

void discard_output(output_target &target) {
    if (target.stream != nullptr)
        std::fclose(target.stream);
    if (!target.temporary.empty())
        unlink(target.temporary.c_str());
    target = {};
}

void on_termination(void (*handler)(int)) {
    for (int signal_number : {SIGINT, SIGHUP, SIGTERM}) {
        struct sigaction now {};
        if (sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue;
        now = {};
        now.sa_handler = handler;
        sigemptyset(&now.sa_mask);
        sigaction(signal_number, &now, nullptr);
    }
}

void remove_in_handler(const char *path) {
    unlink(path);
}

bool is_regular_file(std::FILE *stream) {
    struct stat st {};
    int fd = fileno(stream);
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::string file_stamp(std::FILE *stream) {
    struct stat st {};
    int fd = fileno(stream);
    if (fd < 0 || fstat(fd, &st) != 0)
        return "";
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

std::FILE *scratch_file(std::string *where) {
    // tmpfile() would keep to /tmp, however small, whatever the user says.
    const char *directory = std::getenv("TMPDIR");
    *where = directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    fd = open(where->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        std::string name = *where + "/vespik-file.XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        unlink(name.c_str());
    }
    std::FILE *file = fdopen(fd, "w+b");
    if (file == nullptr)
        close_keeping_errno(fd);
    return file;
}

void write_past_size_limit_fails() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace vespik_file::platform
