#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

std::string base_of(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of a file beside base in directory, base with suffix after it,
// cut short where the two would pass the directory's limit on a name.
std::string name_beside(int directory, const std::string &base, const std::string &suffix) {
    long limit = fpathconf(directory, _PC_NAME_MAX);
    std::size_t most = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    std::size_t kept = base.size();
    if (kept + suffix.size() > most)
        kept = most > suffix.size() ? most - suffix.size() : 0;
    return base.substr(0, kept) + suffix;
}

bool stream_on(int fd, out_placement &target) {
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
bool open_straight_through(const std::string &path, int flags, out_placement &target) {
    target.through = true;
    return stream_on(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags), target);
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

#ifdef O_TMPFILE
std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file without a name in directory, given one only once it is complete: a
// kill that no handler can catch then leaves nothing behind. -1 where the
// system or the file system has no such files, or no /proc to name it by.
int unnamed_file_in(int directory, mode_t mode) {
    int fd = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && access(descriptor_path(fd).c_str(), F_OK) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Gives the unnamed file fd a fresh name beside replaced and renames that
// over it. The caller holds signals, so a kill leaves nothing under the
// fresh name, or OUT complete.
int link_into_place(const out_placement &target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = name_beside(target.directory, target.replaced, fresh_suffix());
        if (linkat(AT_FDCWD, descriptor_path(target.unnamed).c_str(), target.directory,
                   name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue; // another run's name
            return errno;
        }
        if (renameat(target.directory, name.c_str(), target.directory, target.replaced.c_str()) ==
            0)
            return 0;
        int cause = errno;
        unlinkat(target.directory, name.c_str(), 0);
        return cause;
    }
    return EEXIST;
}
#endif

// A named new file in directory, as mkstemp makes one, but relative to the
// directory's descriptor.
int named_file_in(int directory, const std::string &base, mode_t mode, std::string &name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = name_beside(directory, base, fresh_suffix());
        int fd = openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A new file in target's directory, to replace target.replaced (when old is
// given) or to be created.
bool create_in(const struct stat *old, out_placement &target) {
    // A replacement starts private and gets the old file's owner, group and
    // mode; a new file is made as > makes it.
    mode_t mode = old != nullptr ? 0600 : 0666;
    int fd = -1;
#ifdef O_TMPFILE
    fd = unnamed_file_in(target.directory, mode);
    if (fd >= 0) {
        target.unnamed = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (target.unnamed < 0) {
            close_keeping_errno(fd);
            return false;
        }
    }
#endif
    if (fd < 0 &&
        (fd = named_file_in(target.directory, target.replaced, mode, target.temporary)) < 0) {
        target.temporary.clear();
        return false;
    }
    if (old != nullptr) {
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Only root may give a file away; others may still keep the group.
            int kept_group = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
            static_cast<void>(kept_group);
        }
        // After fchown, which clears set-user-ID. A file system that keeps no
        // modes (vfat, many FUSE mounts) refuses it: the new file then has
        // the mode it was made with, as it has the owner it could get.
        int kept_mode = fchmod(fd, old->st_mode & 07777);
        static_cast<void>(kept_mode);
    }
    return stream_on(fd, target); // which closes fd when it fails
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

closed_streams closed;

} // namespace

void hold_standard_streams() {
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
}

closed_streams closed_at_start() {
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

file_id id_of(std::FILE *stream) {
    struct stat st {};
    if (fstat(fileno(stream), &st) != 0)
        return {};
    return {true, static_cast<unsigned long long>(st.st_dev),
            static_cast<unsigned long long>(st.st_ino)};
}

outcome open_at_once(const std::string &path, out_placement &target) {
    target = {};
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        // A name that ends in / can only be a directory: the shell's > says
        // that of it wherever a directory could hold one.
        if (path.back() == '/' && (errno == ENOENT || errno == ENOTDIR)) {
            struct stat parent {};
            if (stat(directory_of(path.substr(0, path.find_last_not_of('/') + 1)).c_str(),
                     &parent) == 0)
                errno = S_ISDIR(parent.st_mode) ? EISDIR : ENOTDIR;
            return outcome::failed;
        }
        return errno == ENOENT ? outcome::beside : outcome::failed;
    }
    if (!S_ISREG(st.st_mode))
        return open_straight_through(path, 0, target) ? outcome::through : outcome::failed;
    if (int fd = standard_stream_of(st); fd >= 0) {
        target.through = true;
        return stream_on(fcntl(fd, F_DUPFD_CLOEXEC, 3), target) ? outcome::through
                                                                : outcome::failed;
    }
    return outcome::beside;
}

outcome open_beside(const std::string &path, bool, out_placement &target, file_id *found) {
    target = {};
    struct stat st {};
    std::string end; // a file to create, perhaps at the end of a dangling link
    bool exists = stat(path.c_str(), &st) == 0;
    if ((!exists && errno != ENOENT) || !end_of_links(path, end))
        return outcome::failed;
    struct stat at_end {};
    if (exists && (stat(end.c_str(), &at_end) != 0 || !same_file(at_end, st))) {
        // Links that lead elsewhere than their names say (descriptors under
        // /proc), or a file changed under us.
        *found = {true, static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino)};
        return outcome::descriptor_link;
    }
    std::string directory = directory_of(end);
    target.replaced = base_of(end);
#ifdef O_PATH
    const int search_only = O_PATH;
#else
    const int search_only = O_RDONLY;
#endif
    // Everything from here on is relative to the directory, wherever it is
    // moved meanwhile.
    target.directory = open(directory.c_str(), search_only | O_DIRECTORY | O_CLOEXEC);
    if (target.directory < 0) {
        target = {};
        return outcome::failed;
    }
    struct stat old {};
    if (exists && (fstatat(target.directory, target.replaced.c_str(), &old, 0) != 0 ||
                   faccessat(target.directory, target.replaced.c_str(), W_OK, AT_EACCESS) != 0)) {
        close_keeping_errno(target.directory);
        target = {};
        return outcome::failed;
    }
    if (create_in(exists ? &old : nullptr, target))
        return outcome::beside;
    int number = errno;
    remove_new_file(target);
    target = {};
    if (exists)
        target.failed_in = directory;
    errno = number;
    return outcome::failed;
}

bool open_through(const std::string &path, out_placement &target) {
    return open_straight_through(path, O_TRUNC, target);
}

int sync_to_disk(std::FILE *stream) {
    return fsync(fileno(stream)) == 0 ? 0 : errno;
}

int put_in_place(const out_placement &target) {
#ifdef O_TMPFILE
    if (target.unnamed >= 0)
        return link_into_place(target);
#endif
    return renameat(target.directory, target.temporary.c_str(), target.directory,
                    target.replaced.c_str()) == 0
               ? 0
               : errno;
}

not_replaced why_not_replaced(const out_placement &target, int cause) {
    struct stat directory {};
    struct stat old {};
    if (fstat(target.directory, &directory) != 0 ||
        fstatat(target.directory, target.replaced.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0)
        return not_replaced::unknown;
    bool mount_point = cause == EBUSY && old.st_dev != directory.st_dev;
#ifdef STATX_ATTR_MOUNT_ROOT
    // A file bound onto another of the same file system keeps its device.
    struct statx x {};
    if (cause == EBUSY &&
        statx(target.directory, target.replaced.c_str(), AT_SYMLINK_NOFOLLOW, 0, &x) == 0 &&
        (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        mount_point = (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
    if (mount_point)
        return not_replaced::mount_point;
    uid_t me = geteuid();
    if ((cause == EPERM || cause == EACCES) && (directory.st_mode & S_ISVTX) != 0 &&
        old.st_uid != me && directory.st_uid != me)
        return not_replaced::sticky_directory;
    return not_replaced::unknown;
}

void remove_new_file(out_placement &target) {
    if (!target.temporary.empty())
        unlinkat(target.directory, target.temporary.c_str(), 0);
    target.temporary.clear();
    for (int *fd : {&target.unnamed, &target.directory}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

namespace {
sigset_t before_held;
} // namespace

void defer_signals() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_held);
}

void deliver_deferred_signals() {
    sigprocmask(SIG_SETMASK, &before_held, nullptr);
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

void remove_in_handler(int directory, const char *name) {
    unlinkat(directory, name, 0);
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
