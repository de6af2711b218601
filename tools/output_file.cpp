#include "output_file.h"
#include "platform.h"

#include <cerrno>
#include <cstring>

namespace vespik_file {

namespace {

std::string failure(const std::string &name, int number) {
    return "vespik-file: " + name + ": " + (number != 0 ? std::strerror(number) : "write error");
}

} // namespace

bool open_output(const std::string &path, output &out, std::string &error, bool text) {
    out = output{};
    if (path.empty() || path == "-") {
        out.stream = stdout;
        out.name = "standard output";
        if (!text)
            platform::set_binary(stdout);
        return true;
    }
    out.name = out.path = path;
    out.stream = platform::create_beside(path, text, out.temporary);
    if (out.stream == nullptr) {
        error = failure(path, errno);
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
    if (out.path.empty()) {
        if (failed)
            error = failure(out.name, number);
        return !failed;
    }
    if (!failed && (number = platform::sync(out.stream)) != 0)
        failed = true;
    if (std::fclose(out.stream) != 0 && !failed) {
        failed = true;
        number = errno;
    }
    out.stream = nullptr;
    if (keep && !failed && (number = platform::replace(out.temporary, out.path)) != 0)
        failed = true;
    if (!keep || failed)
        std::remove(out.temporary.c_str());
    if (failed)
        error = failure(out.name, number);
    return !failed;
}

} // namespace vespik_file
