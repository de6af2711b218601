#pragma once

// Streams over bytes in memory, shared by the unit tests and the fuzz
// targets: a readable stream holding given bytes, and output caught in
// memory. Neither kind of caller can go on without them, so a stream that
// cannot be made or read back ends the run with a message: a finding in a
// fuzz target, a crash that fails the binary in a test.

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void stream_failed(const char *what) {
    std::fprintf(stderr, "test streams: %s\n", what);
    std::abort();
}

// A seekable stream holding exactly these bytes (fmemopen refuses none at all).
inline std::FILE *stream_of(const std::string &bytes) {
    std::FILE *f = std::tmpfile();
    if (f == nullptr)
        stream_failed("no temporary file");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        stream_failed("the temporary file took not all the bytes");
    std::rewind(f);
    return f;
}

struct memory_output {
    char *data = nullptr;
    std::size_t size = 0;
    std::FILE *stream = open_memstream(&data, &size);
    memory_output() {
        if (stream == nullptr)
            stream_failed("no memory stream");
    }
    memory_output(const memory_output &) = delete;
    memory_output &operator=(const memory_output &) = delete;
    ~memory_output() {
        std::fclose(stream);
        std::free(data);
    }
    // Everything written so far.
    std::string text() {
        if (std::fflush(stream) != 0 || std::ferror(stream))
            stream_failed("the memory stream failed");
        return {data, size};
    }
};
