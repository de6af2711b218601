// Test-only: LD_PRELOAD this to make opening a file with O_TMPFILE fail with
// EOPNOTSUPP, as it does on file systems without unnamed files, so that the
// named temporary that takes its place is tested on any machine.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

namespace {

using open_function = int (*)(const char *, int, ...);
using openat_function = int (*)(int, const char *, int, ...);

bool unnamed(int flags) {
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return true;
    }
#endif
    static_cast<void>(flags);
    return false;
}

int open_unless_unnamed(const char *name, const char *path, int flags, mode_t mode) {
    if (unnamed(flags))
        return -1;
    auto real = reinterpret_cast<open_function>(dlsym(RTLD_NEXT, name));
    return real(path, flags, mode);
}

int openat_unless_unnamed(const char *name, int directory, const char *path, int flags,
                          mode_t mode) {
    if (unnamed(flags))
        return -1;
    auto real = reinterpret_cast<openat_function>(dlsym(RTLD_NEXT, name));
    return real(directory, path, flags, mode);
}

// The mode is there only when the flags ask for one.
mode_t mode_of(int flags, va_list arguments) {
#ifdef O_TMPFILE
    bool has_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
#else
    bool has_mode = (flags & O_CREAT) != 0;
#endif
    return has_mode ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

// Both entry points of the C library, by their own names: with large-file
// support <fcntl.h> renames open to open64, which would leave open unshimmed.
extern "C" int shim_open(const char *path, int flags, ...) __asm__("open");
extern "C" int shim_open64(const char *path, int flags, ...) __asm__("open64");
extern "C" int shim_openat(int directory, const char *path, int flags, ...) __asm__("openat");
extern "C" int shim_openat64(int directory, const char *path, int flags, ...) __asm__("openat64");

extern "C" int shim_open(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return open_unless_unnamed("open", path, flags, mode);
}

extern "C" int shim_open64(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return open_unless_unnamed("open64", path, flags, mode);
}

extern "C" int shim_openat(int directory, const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return openat_unless_unnamed("openat", directory, path, flags, mode);
}

extern "C" int shim_openat64(int directory, const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return openat_unless_unnamed("openat64", directory, path, flags, mode);
}
