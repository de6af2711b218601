#include "platform.h"

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace vespik_file::platform {

void set_binary(std::FILE *) {}

std::FILE *create_beside(const std::string &path, bool, std::string &temporary) {
    std::string pattern = path + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return nullptr;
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
    std::FILE *file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        int number = errno;
        close(fd);
        unlink(pattern.c_str());
        errno = number;
        return nullptr;
    }
    temporary = pattern;
    return file;
}

std::FILE *scratch_file() {
    return std::tmpfile();
}

int sync(std::FILE *file) {
    return fsync(fileno(file)) == 0 ? 0 : errno;
}

int replace(const std::string &from, const std::string &to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void write_past_size_limit_fails() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace vespik_file::platform
