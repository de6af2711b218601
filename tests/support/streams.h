#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A readable stream holding bytes, and a growing output buffer: enough to
// drive the file functions without touching the disk's working directory.
inline std::FILE *stream_of(const std::string &bytes) {
    std::FILE *f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

struct memory_output {
    char *data = nullptr;
    std::size_t size = 0;
    std::FILE *stream = open_memstream(&data, &size);
    memory_output() = default;
    memory_output(const memory_output &) = delete;
    memory_output &operator=(const memory_output &) = delete;
    ~memory_output() {
        if (stream != nullptr)
            std::fclose(stream);
        std::free(data);
    }
    std::string text() {
        std::fflush(stream);
        return std::string(data, size);
    }
};
