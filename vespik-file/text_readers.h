#pragma once

// The two ways pack reads a text: one saying per line, or the entries
// between lines that are exactly a delimiter. A reading reports what is wrong
// with the text as it meets it and, given a packer, packs the sayings (none
// once the text is refused); given a copy, it writes every byte read there.

#include "findings.h"
#include "packer.h"
#include "text_problems.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vespik_file {

// What one reading of a text found.
struct text_reading {
    text_place after;           // what it and the texts before leave: the sayings so far
    std::uint64_t bytes = 0;    // of the text
    std::uint64_t digest = 0;   // a sum of its bytes (XXH3): another reading must find it again
    std::uint64_t findings = 0; // reported, of every kind
    bool refused = false;
    int read_error = 0; // errno of a failed read of the text, or 0
    int copy_error = 0; // errno of a failed write of the copy, or 0
};

// among: what the texts before leave; last: the sayings are counted after
// it; not_text_hint: what to say when the text is no text at all, or "".
text_reading read_text(std::FILE *in, const std::optional<std::string> &delimiter,
                       const reporter &report, packer *to, std::FILE *copy,
                       const text_place &among = {}, bool last = true,
                       const std::string &not_text_hint = "");

} // namespace vespik_file
