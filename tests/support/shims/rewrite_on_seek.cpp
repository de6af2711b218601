// Test-only: LD_PRELOAD this to rewrite a text between pack's two readings
// with its size and time of change kept, as a writer through a shared
// mapping or a clock of whole seconds would leave it. At the first fseeko
// back to the start of the file named REWRITE_NAME, its bytes become those of
// the file REWRITE_FROM (of the same size), and its times are put back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool done = false;

std::string path_of(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "";
}

bool named(const std::string &path, const char *name) {
    std::size_t slash = path.rfind('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1) == name;
}

void rewrite(std::FILE *stream) {
    const char *name = std::getenv("REWRITE_NAME"), *from = std::getenv("REWRITE_FROM");
    int fd = fileno(stream);
    struct stat st {};
    if (done || name == nullptr || from == nullptr || fd < 0 || fstat(fd, &st) != 0 ||
        !S_ISREG(st.st_mode) || !named(path_of(fd), name))
        return;
    done = true;
    int source = open(from, O_RDONLY), target = open(path_of(fd).c_str(), O_WRONLY);
    char bytes[1 << 16];
    off_t copied = 0;
    for (ssize_t n; source >= 0 && target >= 0 && (n = read(source, bytes, sizeof bytes)) > 0;
         copied += n)
        if (pwrite(target, bytes, static_cast<std::size_t>(n), copied) != n)
            break;
    if (copied != st.st_size) {
        std::fputs("rewrite_on_seek: could not rewrite the text with its size kept\n", stderr);
        std::abort();
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(target, times);
    close(source);
    close(target);
}

template <typename offset>
int seek(const char *real_name, std::FILE *stream, offset to, int whence) {
    if (to == 0 && whence == SEEK_SET)
        rewrite(stream);
    using seek_type = int (*)(std::FILE *, offset, int);
    auto real = reinterpret_cast<seek_type>(dlsym(RTLD_NEXT, real_name));
    return real(stream, to, whence);
}

} // namespace

// Both entry points, by their own names: with large-file support <cstdio>
// renames fseeko to fseeko64.
extern "C" int shim_fseeko(std::FILE *stream, off_t to, int whence) __asm__("fseeko");
extern "C" int shim_fseeko64(std::FILE *stream, off64_t to, int whence) __asm__("fseeko64");

extern "C" int shim_fseeko(std::FILE *stream, off_t to, int whence) {
    return seek("fseeko", stream, to, whence);
}

extern "C" int shim_fseeko64(std::FILE *stream, off64_t to, int whence) {
    return seek("fseeko64", stream, to, whence);
}
