#pragma once

// The oracle that the format library is held against, by the unit tests and
// the fuzz targets alike: the head, the expansion and the print pass worked
// out the plain way, a byte at a time on bytes in memory. It is written apart
// from src/sayings_file.cpp on purpose, white space and all: sharing that
// code would let a fault in it pass its own tests. Only the word table w
// itself is taken from the product.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The white space that "%d\n" skips: TAB, LF, VT, FF, CR and space.
bool reference_is_space(unsigned char c);

// The head as "%d\n" scans it.
struct reference_head {
    bool has_number = false;
    std::int16_t count = 0; // the low 16 bits, signed
    std::size_t body = 0;   // offset of the first byte of the body
};
reference_head reference_scan_head(std::string_view file);

// Bytes as vespik prints them: each word code becomes its word.
std::string reference_expand(std::string_view bytes);

// What print_sayings writes for a body when reading fails at byte fail_at of
// it (npos: never). complete: each chosen line (order[k] != 0, k below
// available) whose last byte comes before fail_at, expanded, with the empty
// line after it (none after a last line without LF). cut: the expanded part
// before fail_at of the chosen line that the error cut, if any, of which the
// pass may have written a start.
struct reference_output {
    std::string complete;
    std::string cut;
};
reference_output reference_print(std::string_view body, const std::int16_t *order,
                                 std::int16_t available,
                                 std::size_t fail_at = std::string_view::npos);
