#pragma once

// A text that reads one way until it is sought back to its start, and
// another way after: a file changed between pack's two readings, as the
// C library's cookie streams let a test make it.

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/types.h>

struct changing_text {
    std::string before, after;
    std::size_t at = 0;
    bool sought = false;
};

inline std::FILE *open_changing(changing_text &text) {
    cookie_io_functions_t io{};
    io.read = [](void *cookie, char *buffer, std::size_t size) -> ssize_t {
        auto &t = *static_cast<changing_text *>(cookie);
        const std::string &bytes = t.sought ? t.after : t.before;
        std::size_t n = t.at < bytes.size() ? std::min(size, bytes.size() - t.at) : 0;
        bytes.copy(buffer, n, t.at);
        t.at += n;
        return static_cast<ssize_t>(n);
    };
    io.seek = [](void *cookie, off64_t *offset, int whence) {
        auto &t = *static_cast<changing_text *>(cookie);
        if (whence == SEEK_SET) {
            t.sought = t.sought || t.at != 0;
            t.at = static_cast<std::size_t>(*offset);
        }
        *offset = static_cast<off64_t>(t.at);
        return 0;
    };
    return fopencookie(&text, "rb", io);
}
