#pragma once

// What pack finds wrong with a text: the refusals and warnings as they are
// met, and the bytes of 0x80 and up, named as UTF-8 characters where they
// make one, with one hint for all of them at the end.

#include "findings.h"
#include "sayings_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vespik_file {

// What pack has to say about its text, and whether any of it refuses the text.
struct text_findings {
    const reporter &report;
    bool refused = false;
    std::uint64_t count = 0; // findings of every kind
    listing_cap cap{report};
    void error(place at, const std::string &what) {
        say({at.line, at.column, "error", what});
        refused = true;
    }
    void warning(place at, const std::string &what) {
        say({at.line, at.column, "warning", what});
    }
    void say(const finding &f) {
        ++count;
        report(f);
    }
    // A warning that may come for every line.
    void listed(line_kind kind, place at, const std::string &what) {
        ++count;
        cap.say(kind, {at.line, at.column, "warning", what});
    }
};

// A text of 16 or 32 bits a character, known by its first bytes: those of a
// byte order mark, or else the NULs of its first 4 KiB (UTF-32: more than
// half of the top two bytes of each four; UTF-16: more than half of the even
// or of the odd bytes). The error that names it, at the start of the text,
// and the hint of how to convert it.
struct wide_text {
    std::string error, hint;
};
std::optional<wide_text> wide_text_of(const unsigned char *start, std::size_t size);

// Whether the text's first line is a count from 1 to the most a sayings
// file holds, as the head of a sayings file is.
bool starts_with_count(const unsigned char *start, std::size_t size);

// Reports each line that holds a byte of 0x80 or above, at the first such
// byte, named as a UTF-8 character where the bytes make one; past the first
// few lines only counts them. It is given the bytes that it wants, in order.
class eight_bit_lines {
  public:
    // count_first: the text starts with a count, and if its first byte of
    // 0x80 and up is a word code, it is taken for a sayings file.
    eight_bit_lines(text_findings &findings, bool count_first)
        : findings(findings), count_first(count_first) {}

    bool wants(unsigned char c) const {
        return c >= 0x80 || missing != 0;
    }
    // A character is begun and waits for the bytes that end it.
    bool waiting() const {
        return missing != 0;
    }
    void put(unsigned char c, place at);
    void end_line();
    // The count of the lines not shown, then one hint for all of them.
    void finish();

  private:
    void character_ends();
    void found(bool utf8);

    text_findings &findings;
    bool count_first;
    bool sayings_file = false; // said so, and nothing more
    bool any_met = false;      // a byte of 0x80 and up
    line_tally lines;          // found so far
    bool line_found = false;   // in the current line
    bool all_utf8 = true, any_utf8 = false;
    unsigned char lead = 0; // the byte that began the character, and where
    place lead_at;
    int length = 0, missing = 0; // bytes of the character, and those still to come
    std::uint32_t code = 0;
};

} // namespace vespik_file
