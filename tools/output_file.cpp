/*
 * Writes a named file by way of a temporary beside it: open_output creates the temporary, the
 * caller fills the stream, and finish_output renames it into place or deletes it. The first
 * failure found is the one reported, and any failure prevents the rename.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vespik_file {

namespace {

std::string failure(const std::string &name, int number) {
    return "vespik-file: " + name + ": " + (number != 0 ? std::strerror(number) : "write error");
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
    // Fills in the X's of pattern itself. Being in the same directory, the temporary can be
    // renamed onto path without crossing file systems.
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
        // The mask can only be read by setting it, so it is put back at once; 022 gives a mode of
        // 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    out.temporary = pattern;
    out.stream = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (out.stream == nullptr) {
        // The message comes first, as close and unlink may change errno.
        error = failure(path, errno);
        close(fd);
        unlink(out.temporary.c_str());
        return false;
    }
    return true;
}

bool finish_output(output &out, bool keep, std::string &error) {
    // A writer stops at its first failed write, so errno still holds its cause here.
    bool failed = std::ferror(out.stream) != 0;
    int number = failed ? errno : 0;
    errno = 0;
    if (std::fflush(out.stream) != 0 && !failed) {
        failed = true;
        number = errno;
    }
    // Standard output is flushed but not closed.
    if (out.path.empty()) {
        if (failed)
            error = failure(out.name, number);
        return !failed;
    }
    // The data is forced out before the rename, so the new name does not come to stand for
    // unwritten content.
    if (!failed && fsync(fileno(out.stream)) != 0) {
        failed = true;
        number = errno;
    }
    if (std::fclose(out.stream) != 0 && !failed) {
        failed = true;
        number = errno;
    }
    out.stream = nullptr;
    if (keep && !failed && std::rename(out.temporary.c_str(), out.path.c_str()) != 0) {
        failed = true;
        number = errno;
    }
    // Also reached when the rename itself failed.
    if (!keep || failed)
        unlink(out.temporary.c_str());
    if (failed)
        error = failure(out.name, number);
    return !failed;
}

} // namespace vespik_file
