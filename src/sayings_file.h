#pragma once

// The sayings file, VESPIK.CMP: its format is written down here and nowhere
// else, and both vespik and vespik-file read it through these functions.
//
// The file is raw bytes (no line-end translation, no end-of-file byte) in two
// parts:
//
//   head  The number of sayings as decimal text, read as "%d\n" reads it:
//         white space (is_space), an optional '+' or '-', decimal digits. The
//         value keeps its low 16 bits, as a signed number. Then every
//         white-space byte that follows, of any kind and number, belongs to
//         the head: its line end, but also empty lines and the blanks a first
//         saying starts with.
//   body  One saying per line, from the first byte that is not white space.
//         Line k (from 0) is saying k. A line is every byte up to and
//         including the next LF; the last may end at the end of the file.
//         In a line each byte stands for:
//           0x00-0x7F  itself (LF ends the line; CR is an ordinary byte)
//           0x80-0xD7  the word w[byte - 0x80], nothing added around it
//           0xD8-0xFF  itself: these have no word
//
// A count from 1 to 32767 makes a usable file (head_usable). A line at or
// past the count is never printed, and a chosen number with no line prints
// nothing.
//
// The writing side: write_head puts the count, then its LF, and the packer
// (packer.h) writes the body, each saying with the fewest bytes possible.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The word table: byte first_code + i in a saying stands for w[i]. It is
// here, not in a source, so that the tables made from it are made when
// compiling, constant data that a run need not build.
constexpr int word_count = 88;
constexpr int first_code = 0x80;
// clang-format off
inline constexpr const char *w[word_count] = {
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

// The first byte past the codes: it and every byte above stand for themselves.
constexpr int end_of_codes = first_code + word_count;

// The most bytes a word has.
constexpr int longest_word = [] {
    int most = 0;
    for (const char *word : w) {
        int length = 0;
        while (word[length] != '\0')
            ++length;
        most = length > most ? length : most;
    }
    return most;
}();

// The most sayings a file can hold (the count is a signed 16-bit number).
constexpr long most_sayings = 32767;

// Whether vespik takes a file whose head holds this count.
constexpr bool head_usable(long count) {
    return count >= 1 && count <= most_sayings;
}

// What a byte is, each class named for what it decides:
//   is_space  the six bytes that the head swallows, and that no saying
//             starts with: TAB, LF, VT, FF, CR and space;
//   is_code   a byte that stands for a word;
//   no_text   a byte that no text holds: a control byte but TAB and LF (so
//             CR is one), DEL, and a byte that is no word code and not
//             7-bit (end_of_codes and up).
constexpr bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool is_code(int c) {
    return c >= first_code && c < end_of_codes;
}

// The bounds of no_text, which the vector loops test byte by byte.
constexpr int first_printable = 0x20;
constexpr int del = 0x7F;
constexpr bool no_text(int c) {
    return (c < first_printable && c != '\t' && c != '\n') || c == del || c >= end_of_codes;
}

// The word that a byte of a saying stands for, or nullptr for a byte that
// stands for itself.
constexpr const char *word_of(unsigned char byte) {
    return is_code(byte) ? w[byte - first_code] : nullptr;
}

// Where a byte stands in a file, for reports: line and column from 1.
struct place {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

// Writes the head of a file of that many sayings, which the body follows
// at once. Returns 0, or the errno of the failed write.
int write_head(std::FILE *out, long count);

// What read_count met in the head, beyond the count itself.
struct head_info {
    bool has_number = false;     // the head held digits
    bool overflow = false;       // as written, the number lies outside -32768 to 32767
    place number;                // where the sign or first digit stands (or the end)
    char written[32] = "";       // the number as written, cut after 24 digits with "..."
    bool line_ended = false;     // an LF followed the number within the head
    std::uint64_t swallowed = 0; // white-space bytes after that LF: lost to the first saying
    place swallowed_at;          // where they begin
    place body;                  // where the body begins
    std::uint64_t bytes = 0;     // bytes the head took
    int read_error = 0;          // the errno of a failed read, or 0
};

// Reads the head and returns the count, leaving fin at the first byte of the
// body. A read error ends the head: info->read_error says why.
std::int16_t read_count(std::FILE *fin, head_info *info);
