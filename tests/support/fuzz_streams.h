/*
 * Feeds a fuzz target its input through a temporary file and catches its output in memory. Setup
 * failures and findings end in abort, which the fuzzer sees as a crash.
 */
#pragma once

// Streams over the fuzzer's bytes, and what the tested code wrote.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A readable stream holding exactly these bytes (fmemopen refuses none at all).
inline std::FILE *stream_over(const std::string &bytes) {
    std::FILE *f = std::tmpfile();
    if (f == nullptr)
        std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::rewind(f);
    return f;
}

struct captured {
    char *data = nullptr;
    std::size_t size = 0;
    // Must stay declared after data and size: members are initialised in order, and open_memstream
    // writes through both pointers.
    std::FILE *stream = open_memstream(&data, &size);
    captured() = default;
    captured(const captured &) = delete;
    captured &operator=(const captured &) = delete;
    ~captured() {
        // Closing comes before the free, since fclose may still write to the buffer.
        if (stream != nullptr)
            std::fclose(stream);
        std::free(data);
    }
    std::string text() {
        // data and size are only current after a flush.
        if (std::fflush(stream) != 0 || std::ferror(stream))
            std::abort();
        return {data, size};
    }
};

[[noreturn]] inline void finding(const char *target, const char *what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

inline bool is_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool one_line(const std::string &message) {
    return !message.empty() && message.find('\n') == std::string::npos;
}
