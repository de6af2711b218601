// Test-only: LD_PRELOAD this to make reading VESPIK.CMP (or the file named
// FAIL_NAME) fail. The stream that fopen returns for that name serves the
// file's real bytes up to offset FAIL_AFTER, then every further read fails
// with EIO, as a bad disk would.
// (The C library reads through internal calls that a preload cannot reach,
// so the stream itself is replaced.)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct failing_file {
    int fd;
    off64_t position;
    off64_t fail_after;
};

ssize_t failing_read(void *cookie, char *buffer, size_t size) {
    auto *f = static_cast<failing_file *>(cookie);
    if (f->position >= f->fail_after) {
        errno = EIO;
        return -1;
    }
    auto left = static_cast<size_t>(f->fail_after - f->position);
    ssize_t n = read(f->fd, buffer, size < left ? size : left);
    if (n > 0)
        f->position += n;
    return n;
}

int failing_seek(void *cookie, off64_t *offset, int whence) {
    auto *f = static_cast<failing_file *>(cookie);
    off64_t to = lseek64(f->fd, *offset, whence);
    if (to < 0)
        return -1;
    f->position = *offset = to;
    return 0;
}

int failing_close(void *cookie) {
    auto *f = static_cast<failing_file *>(cookie);
    int result = close(f->fd);
    std::free(f);
    return result;
}

bool is_failing_file(const char *path) {
    const char *name = std::getenv("FAIL_NAME");
    const char *slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path,
                       name != nullptr ? name : "VESPIK.CMP") == 0;
}

using fopen_type = std::FILE *(*)(const char *, const char *);

std::FILE *open_file(const char *name, const char *path, const char *mode) {
    const char *limit = std::getenv("FAIL_AFTER");
    if (limit == nullptr || !is_failing_file(path) || std::strchr(mode, 'r') == nullptr ||
        std::strchr(mode, '+') != nullptr) {
        auto real = reinterpret_cast<fopen_type>(dlsym(RTLD_NEXT, name));
        return real(path, mode);
    }
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return nullptr;
    auto *f = static_cast<failing_file *>(std::malloc(sizeof(failing_file)));
    if (f == nullptr) {
        close(fd);
        return nullptr;
    }
    *f = failing_file{fd, 0, static_cast<off64_t>(std::strtoll(limit, nullptr, 10))};
    std::FILE *stream = fopencookie(
        f, mode, cookie_io_functions_t{failing_read, nullptr, failing_seek, failing_close});
    if (stream == nullptr)
        failing_close(f);
    return stream;
}

} // namespace

// Both entry points of the C library, by their own names: with large-file
// support <cstdio> renames fopen to fopen64, which would leave fopen unshimmed.
extern "C" std::FILE *shim_fopen(const char *path, const char *mode) __asm__("fopen");
extern "C" std::FILE *shim_fopen64(const char *path, const char *mode) __asm__("fopen64");

extern "C" std::FILE *shim_fopen(const char *path, const char *mode) {
    return open_file("fopen", path, mode);
}

extern "C" std::FILE *shim_fopen64(const char *path, const char *mode) {
    return open_file("fopen64", path, mode);
}
