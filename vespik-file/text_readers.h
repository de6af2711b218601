#pragma once

// The two ways pack reads a text: one saying per line, or the entries
// between lines that are exactly a delimiter. A reading reports what is wrong
// with the text as it meets it and, given a packer, packs the sayings (none
// once the text is refused); given a copy, it writes every byte read there.

#include "findings.h"
#include "packer.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vespik_file {

// What one reading of a text found.
struct text_reading {
    long sayings = 0;           // up to the end of this text, the texts before it too
    std::uint64_t bytes = 0;    // of the text
    std::uint64_t digest = 0;   // a sum of its bytes (XXH3): another reading must find it again
    std::uint64_t findings = 0; // reported, of every kind
    bool refused = false;
    int read_error = 0; // errno of a failed read of the text, or 0
    int copy_error = 0; // errno of a failed write of the copy, or 0
};

// Where a text stands among those that make one file: after sayings of the
// ones before it, and whether it is the last (after which the sayings are
// counted). While no saying came before it, its first saying is the file's,
// which the head could swallow.
struct text_place {
    long sayings_before = 0;
    bool last = true;
};

text_reading read_text(std::FILE *in, const std::optional<std::string> &delimiter,
                       const reporter &report, packer *to, std::FILE *copy,
                       const text_place &among = {});

} // namespace vespik_file
