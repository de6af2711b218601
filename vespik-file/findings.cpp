#include "findings.h"

#include <cstdio>

namespace vespik_file {

std::string empty_saying(bool white_space) {
    return white_space
               ? "the saying is only white space: when vespik chooses it, it prints only blanks"
               : "empty saying (a blank line): when vespik chooses it, it prints only an empty "
                 "line";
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
