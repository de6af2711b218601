#pragma once

// Where vespik-file writes: standard output, or a named file that is replaced
// only once everything has been written, so a failure never leaves a
// half-written file in its place.

#include <cstdio>
#include <string>

namespace vespik_file {

struct output {
    std::FILE *stream = nullptr;
    std::string name;      // for messages
    std::string path;      // empty for standard output
    std::string temporary; // written first, beside path, then renamed onto it
};

// An empty path or "-" is standard output. Returns false with one line in error.
bool open_output(const std::string &path, output &out, std::string &error);

// Flushes and closes out; keep puts the file in place, otherwise the
// temporary goes away. Returns false with one line in error when anything
// written did not get out (the temporary goes away then too).
bool finish_output(output &out, bool keep, std::string &error);

} // namespace vespik_file
