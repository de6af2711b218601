#include "output.h"

#include <cerrno>

int output_error(std::FILE *out, int earlier_cause) {
    bool failed = earlier_cause != 0 || std::ferror(out) != 0;
    errno = 0;
    if (std::fflush(out) != 0)
        failed = true;
    if (!failed)
        return 0;
    // The first failure names the cause; later ones mostly repeat it.
    if (earlier_cause != 0)
        return earlier_cause;
    return errno != 0 ? errno : EIO;
}
