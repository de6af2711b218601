#pragma once

#include <cstdint>
#include <cstdio>

// The print pass done the plain way, one byte at a time with getc and putc:
// slow, but plainly right, so the fast pass is checked against it.
int reference_print_sayings(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                            std::FILE *out);
