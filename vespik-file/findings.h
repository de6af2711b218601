#pragma once

// What the commands have to say about their input, and the wording that pack
// and check share.

#include <cstdint>
#include <functional>
#include <string>

namespace vespik_file {

// Something a command has to say about a place in its input: a refusal
// ("error") or a "warning" of a text, or a "problem", "note" or "warning" of
// a sayings file. A "hint" has no place (line 0): it is about the whole input.
struct finding {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    const char *kind = "";
    std::string what;
};
using reporter = std::function<void(const finding &)>;

// A byte as 0xAB, for findings.
std::string hex(int c);

// n and the noun that fits it: "1 byte", "2 bytes".
std::string counted(std::uint64_t n, const char *one, const char *many);

// Past this many lines with one kind of problem, the rest are one finding, at
// the first of them: a file of binary garbage would give one for each line.
constexpr std::uint64_t listed_lines = 20;
// That finding: "3 more lines hold WHAT, the first of them here".
std::string more_lines(std::uint64_t n, const char *what);

// The lines with one kind of problem: the first listed_lines are listed, the
// rest only counted, and the finding of the first of those kept for its place.
struct line_tally {
    std::uint64_t count = 0;
    finding first_unlisted;
    // Counts the line of f: true when f is to be listed.
    bool list(const finding &f) {
        if (++count <= listed_lines)
            return true;
        if (count == listed_lines + 1)
            first_unlisted = f;
        return false;
    }
    std::uint64_t unlisted() const {
        return count > listed_lines ? count - listed_lines : 0;
    }
};

// The warning of an empty saying, or of one of white space only, for pack
// and check alike.
std::string empty_saying(bool white_space);

// Control bytes that a terminal does not show as text; TAB and CR lay out a
// line, so they pass.
constexpr bool is_control(unsigned char b) {
    return (b < 0x20 && b != '\t' && b != '\r') || b == 0x7F;
}
// The warning of one in a saying, for pack and check alike.
std::string control_byte(unsigned char c);

// The findings that come once a line, and may come for every line: each kind
// is listed for its first listed_lines lines, then only counted.
enum class line_kind {
    empty_saying,
    white_saying,
    saying_ends_with_cr,
    control_byte,
    carriage_return,
    kinds
};

class listing_cap {
  public:
    explicit listing_cap(const reporter &report) : report(report) {}
    // Reports f, a finding of that kind, unless its kind has been listed enough.
    void say(line_kind kind, const finding &f);
    // One finding for each kind with lines not listed: how many, at the first.
    void finish();

  private:
    const reporter &report;
    line_tally kinds[static_cast<int>(line_kind::kinds)];
};

} // namespace vespik_file
