#pragma once

// The three commands of vespik-file, on the format library. Each streams:
// memory stays bounded however big its input is. None of them writes a
// message: a failure comes back as a failure, a finding goes to a reporter,
// and main words both.

#include "output_file.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vespik_file {

// Something a command has to say about a place in its input: a refusal
// ("error") of a text, or a "problem" or "note" of a sayings file.
struct finding {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    const char *kind = "";
    std::string what;
};
using reporter = std::function<void(const finding &)>;

// Reads plain text from in (one saying per line, LF or CR LF; name is how in
// is called) and writes the sayings file to out, with the fewest bytes
// possible. A text that vespik could not print back exactly is refused: its
// findings go to report and pack returns false with why->file left empty,
// having written nothing. A failed read or write returns false with why set.
bool pack(std::FILE *in, const std::string &name, output_file &out, const reporter &report,
          failure *why);

// Writes every line of the sayings file in to out as vespik prints it,
// without the empty line after each.
bool unpack(std::FILE *in, const std::string &name, output_file &out, failure *why);

// What check found, for its summary.
struct check_summary {
    std::uint64_t sayings = 0;
    std::uint64_t bytes = 0;
    std::uint64_t saved = 0; // bytes that the word codes save
    std::uint64_t problems = 0;
    std::uint64_t notes = 0;
};

// Reads the sayings file in as vespik would and reports each problem and
// note, then fills summary. Returns false with why set when in could not be
// read.
bool check(std::FILE *in, const std::string &name, const reporter &report,
           check_summary *summary, failure *why);

// A byte as 0xAB, for findings.
std::string hex(int c);

} // namespace vespik_file
