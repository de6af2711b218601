// Test-only: LD_PRELOAD this to make reading VESPIK.CMP (or the file named
// FAIL_NAME) fail. The stream that fopen returns for that name serves the
// file's real bytes up to offset FAIL_AFTER, then every further read fails
// with EIO, as a bad disk would: the fault stream of tests/support.
// (The C library reads through internal calls that a preload cannot reach,
// so the stream itself is replaced.)
#include "fault_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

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
    std::FILE *stream = open_fault_stream(
        {.fd = fd, .fail_at = static_cast<std::uint64_t>(std::strtoull(limit, nullptr, 10))});
    if (stream == nullptr)
        close(fd);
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
