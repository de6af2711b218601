/*
 * Builds stdio streams on fopencookie that go wrong as their caller asks. The reading one keeps a
 * heap cookie with a copy of the plan and its own position: each read is cut short or failed by
 * that position, else served from the descriptor or from memory, and a seek moves it. The writing
 * one carries just the errno value to fail with. Closing a stream runs its close callback, which
 * frees the cookie.
 */
#include "fault_stream.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct fault_cookie {
    fault_plan plan;
    std::uint64_t position = 0; // the next byte to hand out
};

ssize_t fault_read(void *cookie, char *buffer, std::size_t wanted) {
    auto *f = static_cast<fault_cookie *>(cookie);
    const fault_plan &p = f->plan;
    if (f->position >= p.fail_at) {
        errno = EIO;
        return -1;
    }
    std::size_t n = wanted;
    if (p.most_per_read != 0 && n > p.most_per_read)
        n = p.most_per_read;
    // The bytes before the fault still arrive: with fail_at 10 and position 8, a read of 4096 is
    // cut to 2, and once those are handed out the next one gets EIO.
    if (p.fail_at - f->position < n)
        n = static_cast<std::size_t>(p.fail_at - f->position);
    ssize_t got;
    if (p.fd >= 0) {
        got = read(p.fd, buffer, n);
    } else {
        std::size_t left = f->position < p.size ? p.size - f->position : 0;
        if (n > left)
            n = left;
        if (n != 0)
            std::memcpy(buffer, p.bytes + f->position, n);
        got = static_cast<ssize_t>(n);
    }
    if (got > 0)
        f->position += static_cast<std::uint64_t>(got);
    return got;
}

int fault_seek(void *cookie, off64_t *offset, int whence) {
    auto *f = static_cast<fault_cookie *>(cookie);
    const fault_plan &p = f->plan;
    off64_t to;
    if (p.fd >= 0) {
        to = lseek64(p.fd, *offset, whence);
        if (to < 0)
            return -1;
    } else {
        off64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off64_t>(f->position)
                                            : static_cast<off64_t>(p.size);
        // In memory the end itself can be sought to, but nothing past it: with size 5, SEEK_END
        // and -2 give 3, while 6 from the start gets EINVAL.
        to = base + *offset;
        if (to < 0 || to > static_cast<off64_t>(p.size)) {
            errno = EINVAL;
            return -1;
        }
    }
    // Kept in step with the descriptor's own offset, since fail_at is compared with this position.
    f->position = static_cast<std::uint64_t>(to);
    *offset = to;
    return 0;
}

int fault_close(void *cookie) {
    auto *f = static_cast<fault_cookie *>(cookie);
    int result = f->plan.fd >= 0 ? close(f->plan.fd) : 0;
    delete f;
    return result;
}

// A failed write returns 0 with errno set: a cookie may not return -1 there.
ssize_t refuse_write(void *cookie, const char *, std::size_t) {
    errno = *static_cast<int *>(cookie);
    return 0;
}

int refusing_close(void *cookie) {
    delete static_cast<int *>(cookie);
    return 0;
}

} // namespace

std::FILE *open_fault_stream(const fault_plan &plan) {
    auto *f = new (std::nothrow) fault_cookie{plan};
    if (f == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    cookie_io_functions_t io{fault_read, nullptr, plan.seekable ? fault_seek : nullptr,
                             fault_close};
    std::FILE *stream = fopencookie(f, "rb", io);
    if (stream == nullptr)
        delete f; // the fd stays the caller's, as the stream never took it
    return stream;
}

std::FILE *open_refusing_output(int error) {
    int *cookie = new (std::nothrow) int(error);
    if (cookie == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    cookie_io_functions_t io{nullptr, refuse_write, nullptr, refusing_close};
    std::FILE *stream = fopencookie(cookie, "w", io);
    if (stream == nullptr)
        delete cookie;
    return stream;
}
