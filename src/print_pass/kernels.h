#pragma once

// The inner loops of the print pass, built once for each kind of vector unit
// that has a faster way to find the bytes that matter, and once in plain C++
// for every other processor. The pass picks the fastest set this processor
// runs when it first runs; tests force each in turn, so that all of them are
// held against the same reference.
//
// A chunk of bytes is expanded in two steps: first the offset of every byte
// of first_code or more and of every LF is listed, with no branch that the
// data decides in the common case; then one step per listed byte copies the
// literal run before it in one move of 32 bytes (run_size, in generic.h; a
// loop for the rare longer run, or, in sets that list cheaply, a byte every
// 32 or fewer listed too, which puts out itself) and puts what the byte
// stands for in one piece-wide move from a padded table.

#include "print_pass/pass.h"
#include "sayings_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>     // and type_traits: for generic.h, which includes nothing
#include <type_traits> // itself, being included inside each set's namespace

namespace print_pass {

constexpr std::size_t window = 64;
constexpr std::size_t chunk = 8192; // bytes expanded in one go: offsets fit 16 bits
constexpr std::size_t slack = 128;  // bytes read, and written, past the end of a range
// Bytes that one byte can put out at most: a word, or an LF put out twice.
constexpr std::size_t longest = longest_word > 2 ? longest_word : 2;
constexpr std::size_t piece = 16; // one move puts out any expansion
static_assert(piece >= longest, "an expansion must fit its piece");
static_assert(chunk + window <= 1 << 16, "a chunk's offsets must fit 16 bits");

// The loops find no text as no_text_by_compares.h writes it, the bounds
// that it compares with: below first_printable but TAB and LF, DEL,
// end_of_codes and up.
static_assert(end_of_codes > first_code && end_of_codes <= 0x100);
static_assert(no_text(first_printable - 1) && !no_text(first_printable) && no_text(del) &&
              !no_text('\t') && !no_text('\n') && no_text('\r') && no_text(end_of_codes) &&
              !no_text(end_of_codes - 1));

// What each byte value puts out, padded to a piece: a word for a code, an LF
// or two for an LF (two where a saying is followed by an empty line), the
// byte itself for any other.
struct expansions {
    char text[256][piece];
    std::uint8_t length[256];
};
// The table with LF put out once (lf_twice false) or twice.
const expansions &expansion_table(bool lf_twice);

// What each byte value counts for in a summary: the bytes its word saves, 1
// for a byte that is no text, and 1 for white space.
struct byte_weights {
    std::uint8_t saved[256];
    std::uint8_t odd[256];
    std::uint8_t space[256];
};
const byte_weights &weights();

// Where an expansion stopped: the next byte to read, the end of what it wrote.
struct expanded {
    const unsigned char *next;
    char *end;
};

// Where a skip of lines stopped: the next byte to read, and how many of the
// lines it was to pass are still ahead.
struct skipped {
    const unsigned char *next;
    std::size_t lines;
};

struct kernels {
    const char *name;
    // The instruction sets the loops are built for, as the compiler names
    // them, separated by commas: what the processor must have to run them.
    const char *needs;
    // Writes the n bytes at p (n from 1 to chunk) expanded through table at
    // o, but stops after the LF that ends the *lines-th line (*lines at
    // least 1), taking the LFs passed off *lines. Writes at most
    // longest * n bytes. Reads up to slack bytes past p + n, and may write up
    // to slack bytes past the end it returns.
    expanded (*expand)(const unsigned char *p, std::size_t n, char *o, const expansions &table,
                       std::size_t *lines);
    // summarize_bytes (pass.h) of the n bytes at p, reading none past them.
    byte_summary (*summarize)(const unsigned char *p, std::size_t n);
    // From p, the first byte of a line, past every line that ends before
    // end and needs no closer look (see read_lines in pass.h), stopping at
    // the first line that does or that ends at or past end, or after most
    // lines. run is set to what the lines passed hold, but their bytes.
    // Reads up to slack bytes past end.
    const unsigned char *(*plain_lines)(const unsigned char *p, const unsigned char *end,
                                        std::size_t most, plain_run *run);
    // The offset of the first of the n bytes at p that is no text (no_text
    // in sayings_file.h), or n; reads none past them.
    std::size_t (*first_odd)(const unsigned char *p, std::size_t n);
    // From p, past the LFs of the next lines lines (at least 1) or to end,
    // whichever comes first. Reads up to slack bytes past end.
    skipped (*skip_lines)(const unsigned char *p, const unsigned char *end, std::size_t lines);
};

// Every set this build holds, fastest first, whether this processor runs it
// or not; the portable set is always the last. count is set to their number.
const kernels *const *built_kernels(std::size_t *count);
// Whether this processor runs k: it has every instruction set k needs.
bool runnable(const kernels &k);
// The set the pass uses: the one force() gave, or else the fastest runnable.
const kernels &chosen();
// Makes the pass use k from now on; nullptr goes back to the fastest.
void force(const kernels *k);

} // namespace print_pass

namespace print_pass {

// For the listing step of units with no instruction that packs selected
// lanes (list_by_table.h): the offsets of the bits of each byte value, in
// eight 16-bit lanes, and how many there are.
struct offsets_of_byte {
    std::uint16_t at[8];
    std::uint8_t count;
};
struct offset_table {
    offsets_of_byte of[256];
};
consteval offset_table make_offset_table() {
    offset_table t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned k = 0;
        for (unsigned i = 0; i < 8; ++i)
            if ((b >> i & 1) != 0)
                t.of[b].at[k++] = static_cast<std::uint16_t>(i);
        t.of[b].count = static_cast<std::uint8_t>(k);
    }
    return t;
}
inline constexpr offset_table offsets = make_offset_table();

} // namespace print_pass
