#pragma once

// What pack finds wrong with a text: every refusal and warning of a text,
// decided here as the readings (text_readers) tell what they meet, and the
// bytes of 0x80 and up, named as UTF-8 characters where they make one, with
// one hint for all of them at the end.

#include "findings.h"
#include "sayings_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vespik_file {

// What the texts before one leave to it, among those that make one file: the
// sayings so far (while there are none, its first saying is the file's, which
// the head could swallow), whether a line of the delimiter was met, and
// whether the hint to say -d %, given once a run, was given.
struct text_place {
    long sayings_before = 0;
    bool delimiter_met = false;
    bool hinted_at_percent = false;
};
// What pack has said about its text, and whether any of it refuses the text.
struct text_findings {
    const reporter &report;
    bool refused = false;
    std::uint64_t count = 0; // findings of every kind
    listing_cap cap{report};
    void error(place at, const std::string &what) {
        say({at.line, at.column, finding_kind::error, what});
        refused = true;
    }
    void say(const finding &f) {
        ++count;
        report(f);
    }
    // A finding that may come for every line.
    void listed(line_kind kind, place at, finding_kind severity, const std::string &what) {
        ++count;
        refused = refused || severity == finding_kind::error;
        cap.say(kind, {at.line, at.column, severity, what});
    }
};

// A text of 16 or 32 bits a character, known by its first bytes: those of a
// byte order mark, or else the NULs of its first 4 KiB (UTF-32: more than
// half of the top two bytes of each four; UTF-16: more than half of the even
// or of the odd bytes), where more than nine in ten of the characters they
// make are text (7-bit, white space, or letters and signs up to U+2FFF, é or
// an em dash); with fewer, no text at all. The error that names it, at the
// start of the text, and for a text the hint of how to convert it.
struct wide_text {
    std::string error, hint;
    bool is_text = true;
};
std::optional<wide_text> wide_text_of(const unsigned char *start, std::size_t size);

// Whether the text's first line is a count from 1 to the most a sayings
// file holds, as the head of a sayings file is.
bool starts_with_count(const unsigned char *start, std::size_t size);

// Reports each line that holds a byte of 0x80 or above, at the first such
// byte, named as a UTF-8 character where the bytes make one. It is given the
// bytes that it wants, in order.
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
    // One hint for all of the lines found.
    void finish();

  private:
    void character_ends();
    void found(bool utf8);

    text_findings &findings;
    bool any_found = false;
    bool line_found = false; // in the current line
    bool all_utf8 = true, any_utf8 = false;
    unsigned char lead = 0; // the byte that began the character, and where
    place lead_at;
    int length = 0, missing = 0; // bytes of the character, and those still to come
    std::uint32_t code = 0;
};

// The rules of one text among those that make a sayings file, told what a
// reading meets: by lines (one saying each) or by entries between delimiter
// lines. Places are those of the text as read.
class text_rules {
  public:
    // among: what the texts before it leave; last: the sayings are counted
    // after it; delimiter: of entries, or nullptr for lines; not_text_hint:
    // what to say when the text is no text at all, or "".
    text_rules(const reporter &report, const text_place &among, bool last,
               const std::string *delimiter, const std::string &not_text_hint)
        : findings{report}, sayings(among.sayings_before), last(last),
          delimiter_met(among.delimiter_met), hinted_at_percent(among.hinted_at_percent),
          delimiter(delimiter), not_text_hint(not_text_hint) {}

    // Before anything else, the text's first bytes: false when they refuse
    // the whole text (UTF-16 or UTF-32, or no text at all), which is then
    // read no further.
    bool take_start(const unsigned char *start, std::size_t size);

    // One saying per line. A line begins (line_ends: it is empty), holds a
    // control byte (the first of it), and ends: its bytes, whether only
    // white space, its first and last byte, and whether an LF ended it or
    // the end of the text.
    void line_begins(place at, int first_byte, bool line_ends);
    void control_in_line(place at, unsigned char c);
    struct line_end {
        place at; // the line, and the column of its last byte
        bool blank, terminated;
        int first_byte;
        unsigned char last_byte;
    };
    void line_ends(const line_end &line);

    // One saying per entry: it begins, and ends made one line, which may be
    // the delimiter itself; joined: from lines of its own; reshaped: its
    // white space other than single blanks between words. A line that is the
    // delimiter ends an entry.
    void entry_begins(place at);
    struct entry_end {
        place begun;
        bool is_delimiter, joined, reshaped;
    };
    void entry_ends(const entry_end &entry);
    void delimiter_line() {
        delimiter_met = true;
    }

    // Bytes of 0x80 and up, and the bytes of a character they begin.
    bool wants(unsigned char c) const {
        return !sayings_file && eight_bit.wants(c);
    }
    bool waiting() const {
        return !sayings_file && eight_bit.waiting();
    }
    void eight_bit_byte(unsigned char c, place at);
    void eight_bit_line_ends() {
        if (!sayings_file)
            eight_bit.end_line();
    }

    // The text is read to its end (end: where), or its reading failed.
    void text_ends(place end, bool read_failed);

    bool refused() const {
        return findings.refused;
    }
    std::uint64_t findings_count() const {
        return findings.count;
    }
    // What this text and those before it leave to the next.
    text_place place_after() const {
        return {sayings, delimiter_met, hinted_at_percent};
    }

  private:
    void saying_begins(place at);

    text_findings findings;
    eight_bit_lines eight_bit{findings};
    long sayings;
    bool last;
    bool delimiter_met;     // with -d: a line of it, here or in a text before
    bool hinted_at_percent; // to say -d %, once a run
    const std::string *delimiter;
    const std::string &not_text_hint;
    std::uint64_t joined = 0, reshaped = 0; // entries made one line, and their white space
    bool count_first = false;               // the first line is a count, as a sayings file's head
    bool any_eight_bit = false;             // a byte of 0x80 and up was met
    bool sayings_file = false;              // the text is one, said once
    bool first_of_file = false;             // the line begun is the file's first saying
    bool percent_line = false;              // a saying that is only % was met
};

} // namespace vespik_file
