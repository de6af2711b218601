// fastest_pass [FILE]: writes every saying of FILE (VESPIK.CMP by default)
// to standard output as vespik would print it if it could choose them all:
// the head skipped, each line expanded and followed by an empty line. It
// runs the fastest loops of the print pass that this processor has over
// whole blocks, with no line to choose and nothing to count: the limit for
// printing everything, against which bench/run measures vespik 32767 and
// vespik-file unpack. fastest_pass --loops names those loops.

#include "print_pass/kernels.h"
#include "sayings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using print_pass::chunk;
constexpr std::size_t out_size = 1 << 17;

unsigned char block[print_block_size + print_pass::slack];
char out[out_size + print_pass::longest * chunk + print_pass::slack];

int fail(const char *what) {
    std::fprintf(stderr, "fastest_pass: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "VESPIK.CMP";
    if (std::strcmp(path, "--loops") == 0)
        return std::puts(print_pass::chosen().name) < 0;
    std::FILE *in = std::fopen(path, "rb");
    if (in == nullptr)
        return fail(path);
    head_info head;
    read_count(in, &head);
    const print_pass::kernels &k = print_pass::chosen();
    const print_pass::expansions &table = print_pass::expansion_table(true);
    char *o = out;
    std::size_t lines = SIZE_MAX; // all of them
    std::size_t got;
    while ((got = std::fread(block, 1, print_block_size, in)) > 0) {
        for (std::size_t at = 0; at < got; at += chunk) {
            o = k.expand(block + at, std::min(chunk, got - at), o, table, &lines).end;
            if (o >= out + out_size) {
                auto size = static_cast<std::size_t>(o - out);
                if (std::fwrite(out, 1, size, stdout) != size)
                    return fail("standard output");
                o = out;
            }
        }
    }
    if (std::ferror(in))
        return fail(path);
    auto size = static_cast<std::size_t>(o - out);
    if (std::fwrite(out, 1, size, stdout) != size || std::fflush(stdout) != 0)
        return fail("standard output");
    return 0;
}
