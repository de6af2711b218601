#include "findings.h"

#include <cstdio>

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
    return "control byte " + hex(c) + (name != nullptr ? std::string(" (") + name + ")" : "") +
           " in the saying: vespik prints it as it is, and a terminal does not show it as text";
}

void listing_cap::say(line_kind kind, const finding &f) {
    if (kinds[static_cast<int>(kind)].list(f))
        report(f);
}

void listing_cap::finish() {
    // The kinds of sayings, then the kinds of bytes that lines hold.
    static const char *const what[] = {"empty sayings", "sayings of only white space",
                                       "sayings that end with a CR", "control bytes", "CR bytes"};
    for (int i = 0; i < static_cast<int>(line_kind::kinds); ++i) {
        std::uint64_t more = kinds[i].unlisted();
        if (more == 0)
            continue;
        std::string line = i < static_cast<int>(line_kind::control_byte)
                               ? counted(more, "more line", "more lines") + " of " + what[i] +
                                     ", the first of them here"
                               : more_lines(more, what[i]);
        const finding &first = kinds[i].first_unlisted;
        report({first.line, first.column, first.kind, line});
    }
}

std::string hex(int c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return text;
}

std::string counted(std::uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string more_lines(std::uint64_t n, const char *what) {
    return counted(n, "more line holds ", "more lines hold ") + what + ", the first of them here";
}

} // namespace vespik_file
