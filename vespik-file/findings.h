#pragma once

// What the commands have to say about their input, and the wording that pack
// and check share.

#include "sayings_file.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vespik_file {

// A refusal (error) or a warning of a text; a problem, note or warning of a
// sayings file; a hint about the whole input.
enum class finding_kind { error, warning, hint, problem, note };
// The kind as messages name it: "error", "warning" ...
const char *name_of(finding_kind kind);

// Something a command has to say about a place in its input. A hint has no
// place (line 0): it is about the whole input.
struct finding {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    finding_kind kind = finding_kind::note;
    std::string what;
};
using reporter = std::function<void(const finding &)>;

// A byte as 0xAB, for findings.
std::string hex(int c);

// The bytes vespik-file judges, beside the format's own classes and from the
// same bounds (sayings_file.h), each class named for what it decides:
//   is_printable  7-bit text that shows as itself: a space and up, not DEL;
//   is_control    a byte that a terminal does not show as text, warned of
//                 in a saying; TAB and CR lay out a line, so they pass;
//   needs_quoting a byte that a name in a message cannot show as it is:
//                 every one that is not printable, TAB and CR too.
constexpr bool is_printable(int c) {
    return c >= first_printable && c < del;
}
constexpr bool is_control(unsigned char b) {
    return (b < first_printable && b != '\t' && b != '\r') || b == del;
}
constexpr bool needs_quoting(unsigned char b) {
    return b < first_printable || b == del;
}

// A file with no count at its head whose first byte (after the white space
// the head takes) is printable, or a sign without digits: a text given where
// a sayings file belongs, and the mend of that.
inline const char text_not_sayings_file[] =
    "it looks like a text: make a sayings file of it with vespik-file pack";

// n and the noun that fits it: "1 byte", "2 bytes".
std::string counted(std::uint64_t n, const char *one, const char *many);

// The warning of an empty saying, or of one of white space only, for pack
// and check alike.
std::string empty_saying(bool white_space);

// The warning of a control byte in a saying, for pack and check alike.
std::string control_byte(unsigned char c);

// The findings that come once a line, and may come for every line: a file of
// binary garbage would give one for each line, so each kind is listed for its
// first listed_lines lines, then only counted, and one more finding, at the
// first line not listed, says how many more there are.
enum class line_kind {
    // Sayings of a text (pack) or of a sayings file (check).
    empty_saying,
    white_saying,
    saying_ends_with_cr,
    // What a line holds: of a sayings file (check), of a text (pack).
    control_byte,
    carriage_return,
    no_word_bytes,
    eight_bit_bytes,
    // Sayings that pack -d would not give back as unpack -d writes them.
    entry_is_delimiter,
    entry_is_empty,
    entry_has_no_word,
    entry_white_space,
    kinds
};
constexpr std::uint64_t listed_lines = 20;

class listing_cap {
  public:
    explicit listing_cap(const reporter &report) : report(report) {}
    // Reports f, a finding of that kind, unless its kind has been listed enough.
    void say(line_kind kind, const finding &f);
    // Whether the next finding of that kind is only counted: its words need
    // not be put together.
    bool full(line_kind kind) const {
        return kinds[static_cast<int>(kind)].lines >= listed_lines;
    }
    // One finding for each kind with lines not listed: how many, at the first.
    void finish();

  private:
    struct tally {
        std::uint64_t lines = 0;
        finding first_unlisted;
    };
    const reporter &report;
    tally kinds[static_cast<int>(line_kind::kinds)];
};

} // namespace vespik_file
