#pragma once

// The pass over a sayings file's body (sayings_file.h): printing the chosen
// sayings, expanding every line, and handing the lines to a reader. Its
// loops are in kernels.h.

#include <cstddef>
#include <cstdint>
#include <cstdio>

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
// word codes take than the words, and whether any of them is no text
// (no_text in sayings_file.h).
struct byte_summary {
    std::uint64_t saved = 0;
    bool odd = false;
};
byte_summary summarize_bytes(const unsigned char *bytes, std::size_t size);

// The offset of the first of the size bytes that is no text, or size.
std::size_t first_no_text(const unsigned char *bytes, std::size_t size);

// A run of lines that need no closer look: how many, their bytes (LFs too),
// the bytes their codes save, and the shortest and longest of them as
// expanded, without the LF (both 0 when there are no lines).
struct plain_run {
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
    std::uint64_t saved = 0;
    std::uint64_t shortest = 0;
    std::uint64_t longest = 0;
};

// As read_lines, but lines that need no closer look go to plain instead of
// take, a run of them at a time. Such a line ends with an LF, starts with a
// byte that is not white space and holds no byte that is no text; any other
// line, and some plain ones, still come to take. No run holds both line
// split_at - 1 and line split_at (lines counted from 0, as handed over).
using plain_lines_handler = void (*)(void *context, const plain_run &run);
int read_lines(std::FILE *fin, line_piece_handler take, plain_lines_handler plain, void *context,
               std::uint64_t split_at = UINT64_MAX);

// The print pass reads its file in blocks of this many bytes: a read costs
// about as much again as finding the LFs of what it brings, so a larger
// block is faster (192 KiB against 128 KiB: 4% off a run that prints three
// sayings), but its pages count in the process's memory, which must stay
// below 2 MiB with any input on every build (256 KiB came within a page of
// it). The first print_small_part bytes are read in blocks of
// print_small_block: every page of the buffer that a read fills first costs
// a page fault, which in a run on a small file weighs more than the reads
// saved.
constexpr std::size_t print_block_size = 3 << 16;
constexpr std::size_t print_small_block = 1 << 12;
constexpr std::size_t print_small_part = 1 << 16;
