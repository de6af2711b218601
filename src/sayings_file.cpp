#include "sayings_file.h"

#include <cerrno>

// clang-format off
const char *const w[word_count] = {
    /* 0x80 */ "evolution", "the", "theory", "that", "evolutionists", "of", "Evolution", "scientific",
    /* 0x88 */ "is", "and", "intermediates", "evidence", "to", "for", "because", "not",
    /* 0x90 */ "would", "from", "religion", "The", "you", "their", "believe", "Evolutionism",
    /* 0x98 */ "evolutionary", "belief", "are", "proven", "used", "this", "be", "everything",
    /* 0xA0 */ "themselves", "There", "anything", "creation", "can", "promote", "who", "This",
    /* 0xA8 */ "God", "Creator", "science", "humans", "merely", "people", "choose", "effort",
    /* 0xB0 */ "how", "an", "which", "by", "has", "these", "ideas", "world",
    /* 0xB8 */ "as", "down", "in", "on", "does", "just", "pure", "it",
    /* 0xC0 */ "know", "then", "more", "when", "so", "with", "much", "good",
    /* 0xC8 */ "no", "we", "was", "all", "he", "at", "if", "am",
    /* 0xD0 */ "It", "did", "His", "one", "non", "or", "do", "If",
};
// clang-format on

namespace {

// The six bytes that "%d\n" skips: TAB, LF, VT, FF, CR and space.
bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int skip_space(std::FILE *fin) {
    int c;
    do
        c = std::getc(fin);
    while (is_space(c));
    return c;
}

void unread(int c, std::FILE *fin) {
    if (c != EOF)
        std::ungetc(c, fin);
}

} // namespace

std::int16_t read_count(std::FILE *fin, bool *has_number) {
    *has_number = false;
    int c = skip_space(fin);
    bool negative = c == '-';
    if (c == '+' || c == '-')
        c = std::getc(fin);
    // Unsigned arithmetic wraps by definition: any number of digits keeps its low 16 bits.
    std::uint16_t value = 0;
    while (is_digit(c)) {
        *has_number = true;
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
        c = std::getc(fin);
    }
    if (!*has_number) {
        unread(c, fin);
        return 0;
    }
    if (is_space(c))
        c = skip_space(fin);
    unread(c, fin);
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

int print_sayings(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                  std::FILE *out) {
    std::int16_t index = 0;
    bool printed = false;
    int c;
    while ((c = std::getc(fin)) != EOF) {
        // Past the last counter the line number stops: no later line can be chosen.
        if (index >= available)
            continue;
        auto length = static_cast<std::uint8_t>(c);
        if (order[index] != 0) {
            // Bytes above the table have no word: they go out as they are.
            if (length >= 0x80 && length < 0x80 + word_count)
                std::fputs(w[length - 0x80], out);
            else
                std::putc(length, out);
            printed = true;
        }
        if (length == '\n') {
            ++index;
            if (printed) {
                std::putc('\n', out);
                printed = false;
            }
        }
    }
    return std::ferror(fin) ? errno : 0;
}
