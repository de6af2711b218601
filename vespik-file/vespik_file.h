#pragma once

// The three commands of vespik-file, on the format library. Each streams:
// memory stays bounded however big its input is. None of them writes a
// message: a failure comes back as a failure, a finding goes to a reporter,
// and main words both.

#include "findings.h"
#include "output_file.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vespik_file {

// Reads plain text from in (one saying per line, LF or CR LF; name is how in
// is called) and writes the sayings file to out, with the fewest bytes
// possible. With a delimiter, the sayings are the entries between lines that
// are exactly the delimiter (a CR before the LF aside), each made one line:
// its white space, line ends too, made single blanks and dropped at both
// ends; an entry left empty is no saying. A text that vespik could not print
// back exactly is refused: all its errors go to report (places are those of
// the text as read) and pack returns false with why->file left empty, having
// written nothing. Empty sayings and control bytes are warnings only. A
// failed read or write returns false with why set.
//
// A regular file is read twice: once to count and check the sayings, whose
// number heads the file, then again to pack them straight into out. When the
// second reading differs from the first (stamp, the file's size and time of
// change, too), the text changed while it was read: pack fails. A text that
// cannot be read twice (a pipe, a terminal) is copied to scratch as it is
// read, and read again from there.
struct text_source {
    std::FILE *in = nullptr;
    std::string name;
    reporter report = {};                    // what is found in this text goes here
    std::FILE *scratch = nullptr;            // none: in is read twice
    std::string scratch_name;                // how scratch is called in messages
    std::function<std::string()> stamp = {}; // "" or the same when the file did not change
    std::shared_ptr<std::FILE> scratch_kept; // closes scratch when the last copy goes
    std::string not_text_hint;               // what to say when it is no text at all
};
// The text that in reads, readied to be read twice: a regular file is read
// again where it began, with its stamp; any other stream (a pipe, a
// terminal) gets scratch space, in the user's directory for temporary files.
// Returns false with why set when that cannot be made: a full /tmp is no
// fault of OUT's, so the failure names where it is kept.
bool ready_to_read_twice(std::FILE *in, const std::string &name, const reporter &report,
                         text_source *text, failure *why);
// Several texts make one file: their sayings one after another, each text's
// last line ended with it (and with a delimiter, its last entry), each
// finding named by its own text and line. Only the first saying of all can
// be swallowed by the head.
bool pack(const std::vector<text_source> &texts, output_file &out, failure *why,
          const std::optional<std::string> &delimiter = std::nullopt);
// One text that can be read twice.
bool pack(std::FILE *in, const std::string &name, output_file &out, const reporter &report,
          failure *why, const std::optional<std::string> &delimiter = std::nullopt);

// Writes every line of the sayings file in to out as vespik prints it,
// without the empty line after each. With a delimiter, each line is written
// as an entry: the line, then the delimiter as a line of its own; each saying
// that pack with that delimiter would not give back as it is (an empty one,
// one that is the delimiter, white space at its ends or other than single
// spaces, a byte with no word), and a head that counts other than the lines,
// is reported as a "warning".
bool unpack(
    std::FILE *in, const std::string &name, output_file &out, failure *why,
    const std::optional<std::string> &delimiter = std::nullopt,
    const reporter &report = [](const finding &) {});

// What check found, for its summary.
struct check_summary {
    std::uint64_t sayings = 0;
    std::uint64_t bytes = 0;
    std::uint64_t saved = 0; // bytes that the word codes save
    // The shortest and longest saying that the count covers, as vespik
    // prints it without its LF; shortest is above longest when it covers none.
    std::uint64_t shortest = UINT64_MAX;
    std::uint64_t longest = 0;
    std::uint64_t problems = 0;
    std::uint64_t notes = 0;
    std::uint64_t warnings = 0;
};

// Reads the sayings file in as vespik would and reports each problem, note
// and warning, then fills summary. Returns false with why set when in could not be
// read.
bool check(std::FILE *in, const std::string &name, const reporter &report, check_summary *summary,
           failure *why);

} // namespace vespik_file
