#pragma once

// What pack finds wrong with a text: the refusals and warnings as they are
// met, and the bytes of 0x80 and up, named as UTF-8 characters where they
// make one, with one hint for all of them at the end.

#include "findings.h"
#include "sayings_file.h"

#include <cstdint>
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

// Control bytes that a terminal does not show as text; TAB and CR lay out a
// line, so they pass.
constexpr bool is_control(unsigned char b) {
    return (b < 0x20 && b != '\t' && b != '\r') || b == 0x7F;
}

// Reports each line that holds a byte of 0x80 or above, at the first such
// byte, named as a UTF-8 character where the bytes make one; past the first
// few lines only counts them. It is given the bytes that it wants, in order.
class eight_bit_lines {
  public:
    explicit eight_bit_lines(text_findings &findings) : findings(findings) {}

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
    std::uint64_t lines = 0; // lines found so far
    bool line_found = false; // in the current line
    bool all_utf8 = true, any_utf8 = false;
    place first_not_shown;
    unsigned char lead = 0; // the byte that began the character, and where
    place lead_at;
    int length = 0, missing = 0; // bytes of the character, and those still to come
    std::uint32_t code = 0;
};

} // namespace vespik_file
