// expand_all [FILE]: writes FILE (VESPIK.CMP by default) to standard output
// with every word code expanded, and nothing else: no head, no selection, no
// line handling. It is the plainest complete print of a sayings file, one
// table step per byte, so bench/run measures vespik 32767 against it as well
// as against cat.

#include "sayings_file.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t in_block = 1 << 17;
constexpr std::size_t out_flush = 1 << 20;
constexpr std::size_t piece = 16; // room for the longest word

// What each byte value puts out, padded to one fixed-size copy: its word for
// a code, itself for any other byte.
char expansion[256][piece];
std::size_t expansion_length[256];

unsigned char block[in_block];
// Room for a whole block expanded beyond the flush mark, so the inner loop
// never checks for space.
char out[out_flush + in_block * piece];

int fail(const char *what) {
    std::fprintf(stderr, "expand_all: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "VESPIK.CMP";
    for (int b = 0; b < 256; ++b) {
        const char *word = word_of(static_cast<unsigned char>(b));
        std::size_t length = word != nullptr ? std::strlen(word) : 1;
        if (length > piece) {
            std::fprintf(stderr, "expand_all: the word for 0x%x is longer than %zu bytes\n", b,
                         piece);
            return 1;
        }
        if (word != nullptr)
            std::memcpy(expansion[b], word, length);
        else
            expansion[b][0] = static_cast<char>(b);
        expansion_length[b] = length;
    }
    std::FILE *in = std::fopen(path, "rb");
    if (in == nullptr)
        return fail(path);
    std::size_t used = 0;
    std::size_t got;
    while ((got = std::fread(block, 1, in_block, in)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            unsigned char b = block[i];
            std::memcpy(out + used, expansion[b], piece);
            used += expansion_length[b];
        }
        if (used >= out_flush) {
            if (std::fwrite(out, 1, used, stdout) != used)
                return fail("standard output");
            used = 0;
        }
    }
    if (std::ferror(in))
        return fail(path);
    if (std::fwrite(out, 1, used, stdout) != used || std::fflush(stdout) != 0)
        return fail("standard output");
    return 0;
}
