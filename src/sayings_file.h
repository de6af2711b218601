#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The word table: byte 0x80 + i in a saying stands for w[i].
constexpr int word_count = 88;
extern const char *const w[word_count];

// Reads the head of a sayings file, as "%d\n" would: white space, an optional
// sign, digits (kept modulo 2^16), then every white-space byte that follows.
// Leaves fin at the first byte of the body. *has_number tells whether the
// head held any digits; a read error shows as ferror(fin).
std::int16_t read_count(std::FILE *fin, bool *has_number);

// The print pass reads its file in blocks of this many bytes.
constexpr std::size_t print_block_size = 1 << 17;

// Reads fin to its end and writes to out every line whose entry in order is
// not zero, expanding word codes, each followed by one more LF. Lines at or
// past available are read and dropped. Returns 0 at the end of the file, or
// the errno of a read error; every chosen line that lies wholly before the
// failing byte is printed all the same. When a write to out fails, the rest
// of the file is still read but no more is written, and errno is left at the
// cause of that failure.
int print_sayings(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                  std::FILE *out);
