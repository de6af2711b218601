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

// The most sayings a file can hold (the count is a signed 16-bit number).
constexpr long most_sayings = 32767;

// Whether vespik takes a file whose head holds this count.
constexpr bool head_usable(long count) {
    return count >= 1 && count <= most_sayings;
}

// The six bytes that the head swallows: TAB, LF, VT, FF, CR and space.
constexpr bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The word that a byte of a saying stands for, or nullptr for a byte that
// stands for itself.
constexpr const char *word_of(unsigned char byte) {
    return byte >= first_code && byte < first_code + word_count ? w[byte - first_code] : nullptr;
}

// Where a byte stands in a file, for reports: line and column from 1.
struct place {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

// Writes the head of a file of that many sayings, which the body follows
// at once. Returns the bytes written, or a negative number as fprintf does.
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
};

// Reads the head and returns the count, leaving fin at the first byte of the
// body. A read error shows as ferror(fin).
std::int16_t read_count(std::FILE *fin, head_info *info);

// How a pass over the body ended: 0 for each stream when all went well,
// otherwise the errno of the first failed read of fin or write to out. A read
// error ends the pass; after a failed write the rest is still read, but
// nothing more is written.
struct pass_result {
    int read_error = 0;
    int write_error = 0;
};

// Reads fin to its end and writes to out every line whose entry in order is
// not zero, expanded, each followed by one more LF. Lines at or past
// available are read and dropped. After a read error, every chosen line that
// lies wholly before the failing byte has been printed all the same.
pass_result print_sayings(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                          std::FILE *out);

// Reads fin to its end and writes every line to out, expanded as
// print_sayings writes a chosen one, but with no empty line after it: the
// file as the text that it stands for.
pass_result expand_sayings(std::FILE *fin, std::FILE *out);

// Reads fin to its end and hands take the body as it comes, in pieces: each
// piece is part of one line, and line_ends tells that it is the last part,
// ending just before the line's LF (which it does not hold); an empty line is
// one empty piece. A last line without LF gets no piece with line_ends set.
// Returns 0, or the errno of a read error.
using line_piece_handler = void (*)(void *context, const unsigned char *bytes, std::size_t size,
                                    bool line_ends);
int read_lines(std::FILE *fin, line_piece_handler take, void *context);

// What some bytes of a saying hold, for a check: how many bytes fewer their
// word codes take than the words, and whether any of them is no text: a
// control byte other than TAB and LF (CR too), DEL, or a byte that is no word
// code and not 7-bit (0xD8 and up).
struct byte_summary {
    std::uint64_t saved = 0;
    bool odd = false;
};
byte_summary summarize_bytes(const unsigned char *bytes, std::size_t size);

// As read_lines, but lines that need no closer look go to plain instead of
// take, a run of them at a time: their number, their bytes (LFs too) and the
// bytes their codes save. Such a line ends with an LF, starts with a byte
// that is not white space and holds no byte that is no text; any other line,
// and some plain ones, still come to take.
using plain_lines_handler = void (*)(void *context, std::uint64_t lines, std::uint64_t bytes,
                                     std::uint64_t saved);
int read_lines(std::FILE *fin, line_piece_handler take, plain_lines_handler plain, void *context);

// The print pass reads its file in blocks of this many bytes, except for the
// first print_small_part bytes, read in blocks of print_small_block: every
// page of its buffer that a read fills first costs a page fault, which in a
// run on a small file weighs more than the reads saved.
constexpr std::size_t print_block_size = 1 << 17;
constexpr std::size_t print_small_block = 1 << 12;
constexpr std::size_t print_small_part = 1 << 16;
