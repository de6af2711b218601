#pragma once

// The inner loops of the print pass, built once for each kind of vector unit
// that has a faster way to find the bytes that matter, and once in plain C++
// for every other processor. The pass picks the fastest set this processor
// runs when it first runs; tests force each in turn, so that all of them are
// held against the same reference.
//
// A chunk of bytes is expanded in two steps: first the offset of every byte
// of 0x80 or more, of every LF and of a byte every 32 bytes or fewer where
// they are further apart is listed, with no branch that the data decides;
// then one step per listed byte copies the literal run before it in one
// move of 32 bytes (run_size, in print_pass_loops.h) and puts what the byte
// stands for in one piece-wide move from a padded table. The bytes listed to
// keep runs within that move put out themselves.

#include "sayings_file.h"

#include <cstddef>
#include <cstdint>

namespace print_pass {

constexpr std::size_t window = 64;
constexpr std::size_t piece = 16;   // room for the longest word
constexpr std::size_t chunk = 4096; // bytes expanded in one go: offsets fit 16 bits
constexpr std::size_t longest = 13; // bytes that one byte can put out at most
constexpr std::size_t slack = 128;  // bytes read, and written, past the end of a range

// What each byte value puts out, padded to a piece: a word for a code, an LF
// or two for an LF (two where a saying is followed by an empty line), the
// byte itself for any other.
struct expansions {
    char text[256][piece];
    std::uint8_t length[256];
};
// The table with LF put out once (lf_twice false) or twice.
const expansions &expansion_table(bool lf_twice);

// Where an expansion stopped: the next byte to read, the end of what it wrote.
struct expanded {
    const unsigned char *next;
    char *end;
};

struct kernels {
    const char *name;
    // Writes the n bytes at p (n from 1 to chunk) expanded through table at
    // o, but stops after the LF that ends the *lines-th line (*lines at
    // least 1), taking the LFs passed off *lines. Writes at most
    // longest * n bytes. Reads up to slack bytes past p + n, and may write up
    // to slack bytes past the end it returns.
    expanded (*expand)(const unsigned char *p, std::size_t n, char *o, const expansions &table,
                       std::size_t *lines);
    // summarize_bytes (sayings_file.h) of the n bytes at p, reading none past them.
    byte_summary (*summarize)(const unsigned char *p, std::size_t n);
    // From p, the first byte of a line, past every line that ends before
    // end and needs no closer look (see read_lines in sayings_file.h),
    // stopping at the first line that does or that ends at or past end.
    // *lines is set to the number of lines passed and *saved to the bytes
    // that their codes save. Reads up to slack bytes past end.
    const unsigned char *(*plain_lines)(const unsigned char *p, const unsigned char *end,
                                        std::size_t *lines, std::uint64_t *saved);
};

// The sets that this build holds and this processor runs, fastest first;
// the portable set is always the last. count is set to their number.
const kernels *const *usable(std::size_t *count);
// The set the pass uses: the fastest, unless use() chose another.
const kernels &in_use();
// Makes the pass use k from now on; nullptr goes back to the fastest.
void use(const kernels *k);

} // namespace print_pass
