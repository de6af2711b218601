#pragma once

// The streams that misbehave as a disk or a pipe can: reads that come
// short, a read error (EIO) from a chosen byte on, and no seeking if asked;
// and output whose every write fails, as on a full disk.
// The unit tests and the read-path fuzz target read bytes in memory through
// them; the preload shim failing_read.cpp puts the reading one in place of a
// file that the program under test opens.

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr std::uint64_t no_fault = UINT64_MAX;

struct fault_plan {
    // What the stream holds: bytes in memory, which the caller keeps for the
    // stream's life, or else an open file (fd from its start), closed with it.
    const char *bytes = nullptr;
    std::size_t size = 0;
    int fd = -1;
    std::size_t most_per_read = 0; // 0: a read gets all it asks for
    // Reading byte fail_at (from 0) fails, and so does every read after it;
    // at the size of the file, the error comes instead of its end.
    std::uint64_t fail_at = no_fault;
    bool seekable = true; // false: ftell and fseek fail, as on a pipe
};

// A read-only stream of the plan, or nullptr with errno set.
std::FILE *open_fault_stream(const fault_plan &plan);

// A write-only stream that takes no byte: every write fails with error.
std::FILE *open_refusing_output(int error);
