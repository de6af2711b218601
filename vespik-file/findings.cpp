/*
 * Puts findings into words and keeps repeated ones from flooding the output. A listing_cap passes
 * the first listed_lines findings of each line_kind to its reporter and counts the rest; finish
 * then sums up each kind that went over. It holds the reporter by reference, so the reporter must
 * outlive it, and finish belongs once after the last say, since it does not reset the counts.
 */
#include "findings.h"

#include <cstdio>
#include <iterator>

namespace vespik_file {

std::string empty_saying(bool white_space) {
    return white_space
               ? "the saying is only white space: when vespik chooses it, it prints only blanks"
               : "empty saying (a blank line): when vespik chooses it, it prints only an empty "
                 "line";
}

std::string control_byte(unsigned char c) {
    const char *name = c == 0x00   ? "NUL"
                       : c == 0x07 ? "bell"
                       : c == 0x08 ? "backspace"
                       : c == 0x0B ? "vertical tab"
                       : c == 0x0C ? "form feed"
                       : c == 0x1B ? "escape"
                       : c == 0x7F ? "delete"
                                   : nullptr;
    // Real collections underline with backspaces, which a terminal overprints.
    const char *shows = c == 0x08 ? "a terminal draws the next byte over the one before: _^Hu "
                                    "shows as u"
                                  : "a terminal does not show it as text";
    // The std::string around " (" is needed, as two char pointers cannot be added. A byte without
    // a name, such as 0x01, is shown by its number alone.
    return "control byte " + hex(c) + (name != nullptr ? std::string(" (") + name + ")" : "") +
           " in the saying: vespik prints it as it is, and " + shows;
}

const char *name_of(finding_kind kind) {
    switch (kind) {
    case finding_kind::error:
        return "error";
    case finding_kind::warning:
        return "warning";
    case finding_kind::hint:
        return "hint";
    case finding_kind::problem:
        return "problem";
    case finding_kind::note:
        return "note";
    }
    // Reached only by a value outside the enum. With no default in the switch, compilers can warn
    // of a kind that was added but not named.
    return "";
}

void listing_cap::say(line_kind kind, const finding &f) {
    tally &t = kinds[static_cast<int>(kind)];
    // Counts first, then compares: the 20th finding is reported, the 21st is kept for finish,
    // later ones only add to the count. A caller that finds full() true must still call say, with
    // the place and kind set, though what may stay empty.
    if (++t.lines <= listed_lines)
        report(f);
    else if (t.lines == listed_lines + 1)
        t.first_unlisted = f;
}

void listing_cap::finish() {
    // What the lines not listed are ("N more lines of ..."), or what they
    // hold ("N more lines hold ..."), in the order of line_kind.
    struct wording {
        bool of;
        const char *what;
    };
    static const wording words[] = {
        {true, "empty sayings"},
        {true, "sayings of only white space"},
        {true, "sayings that end with a CR"},
        {false, "control bytes"},
        {false, "CR bytes"},
        {false, "bytes that are no word code"},
        {false, "bytes of 0x80 or above"},
        {false, "the delimiter"},
        {false, "empty sayings"},
        {false, "bytes that are no word code"},
        {false, "white space that packing again changes"},
    };
    // Checks the number of entries only; their order must be kept in step with line_kind by hand.
    static_assert(std::size(words) == static_cast<std::size_t>(line_kind::kinds));
    for (std::size_t i = 0; i < std::size(words); ++i) {
        const tally &t = kinds[i];
        if (t.lines <= listed_lines)
            continue;
        // With 25 lines of empty sayings this is 5, reported at the place of the 21st.
        std::uint64_t more = t.lines - listed_lines;
        std::string line = words[i].of ? counted(more, "more line", "more lines") + " of " +
                                             words[i].what + ", the first of them here"
                                       : counted(more, "more line holds ", "more lines hold ") +
                                             words[i].what + ", the first of them here";
        // Goes straight to the reporter, past the cap, and keeps the kind of the finding it stands
        // for, so a warning is summed up as a warning.
        report({t.first_unlisted.line, t.first_unlisted.column, t.first_unlisted.kind, line});
    }
}

// The mask keeps the low byte, so a negative int from a signed char still gives two digits: -1
// becomes 0xFF.
std::string hex(int c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return text;
}

// Only 1 takes the singular; 0 gives "0 bytes".
std::string counted(std::uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace vespik_file
