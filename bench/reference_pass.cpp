// reference_pass [--once] [FILE]: writes the same bytes as fastest_pass
// (every line of FILE, VESPIK.CMP by default, expanded and followed by an
// empty line), or with --once those of vespik-file unpack (each line once),
// through loops of its own written for AVX2 alone. It is the yardstick of
// the print pass's AVX2 kernel: what a pass that shares none of its choices
// reaches on the same bytes. x86-64 with AVX2, BMI1, BMI2 and POPCNT only.
//
// Each block of 128 KiB goes through two phases. The first lists, as 32-bit
// offsets, every byte of 0x80 and up and every LF: per 32-byte window the
// mask of those bytes, its first eight offsets stored with no branch (count
// the trailing zeros, clear the lowest bit, eight times), a loop only for a
// window with more, and the list's end moved by the mask's bit count. The
// second walks the list: for each listed byte one 32-byte move copies the
// literal run before it (a loop only for a longer run) and one 16-byte move
// puts what the byte stands for from a padded table. Every byte expands on
// its own, whatever line it is in, so a block needs nothing of the one
// before it.

#include "sayings_file.h"

#include <immintrin.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t block_size = std::size_t{1} << 17;
constexpr std::size_t slack = 64;   // read and written past the end of a range
constexpr std::size_t entry = 16;   // a table entry: room for the longest word
constexpr std::size_t longest = 13; // the most bytes that one byte puts out

// What each byte value puts out, padded to an entry.
struct table {
    alignas(64) char text[256][entry];
    std::uint8_t length[256];
};

constexpr table make_table(bool lf_twice) {
    table t{};
    for (int b = 0; b < 256; ++b) {
        const char *word = word_of(static_cast<unsigned char>(b));
        std::size_t length = word != nullptr ? std::char_traits<char>::length(word) : 1;
        for (std::size_t i = 0; i < length; ++i)
            t.text[b][i] = word != nullptr ? word[i] : static_cast<char>(b);
        t.length[b] = static_cast<std::uint8_t>(length);
    }
    if (lf_twice) {
        constexpr unsigned char lf = '\n';
        t.text[lf][1] = '\n';
        t.length[lf] = 2;
    }
    return t;
}

constexpr table lf_once = make_table(false);
constexpr table lf_twice = make_table(true);

static_assert(sizeof lf_once.text[0] >= longest);

alignas(64) unsigned char in[block_size + slack];
// One offset per byte at most, and the first eight of a window are stored
// whatever the window holds.
alignas(64) std::uint32_t listed[block_size + 32];
alignas(64) char out[longest * block_size + slack];

#define AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))

// Stores the offset of every byte of 0x80 and up and every LF of the n bytes
// at p; returns the end of the list.
// Eight plain stores: g++ would otherwise gather the eight offsets into one
// vector through more steps than the stores they save.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
AVX2_TARGET std::uint32_t *
list_bytes(const unsigned char *p, std::size_t n, std::uint32_t *to) {
    const __m256i lf = _mm256_set1_epi8('\n');
    for (std::size_t i = 0; i < n; i += 32) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        auto mask = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(x, _mm256_cmpeq_epi8(x, lf))));
        if (n - i < 32)
            mask &= (std::uint32_t{1} << (n - i)) - 1;
        auto base = static_cast<std::uint32_t>(i);
        unsigned count = static_cast<unsigned>(_mm_popcnt_u32(mask));
        std::uint32_t m = mask;
        // tzcnt of an empty mask gives 32: a harmless entry past the end.
        for (int k = 0; k < 8; ++k) {
            to[k] = base + _tzcnt_u32(m);
            m = _blsr_u32(m);
        }
        if (count > 8) [[unlikely]] {
            std::uint32_t *more = to + 8;
            while (m != 0) {
                *more++ = base + _tzcnt_u32(m);
                m = _blsr_u32(m);
            }
        }
        to += count;
    }
    return to;
}

AVX2_TARGET inline void move32(char *to, const unsigned char *from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from)));
}

// Expands the n bytes at p, whose listed bytes run from a to end, to o;
// returns the end of what it wrote. Byte i of the range goes to o + i, o
// moved on by what each listed byte puts out beyond one byte, so that each
// address is one addition from an offset.
AVX2_TARGET char *expand(const unsigned char *p, std::size_t n, const std::uint32_t *a,
                         const std::uint32_t *end, char *o, const table &t) {
    std::size_t run = 0; // the first literal byte not yet copied
#pragma GCC unroll 2
    for (; a < end; ++a) {
        std::size_t at = *a;
        unsigned char byte = p[at];
        move32(o + run, p + run);
        if (at - run > 32) [[unlikely]] {
            for (std::size_t k = run + 32; k < at; k += 32) {
                move32(o + k, p + k);
                // Not a call to memcpy: the run is short, and the call would
                // leave the vector unit's upper halves to be cleared.
                asm("" : "+r"(k));
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + at),
                         _mm_load_si128(reinterpret_cast<const __m128i *>(t.text[byte])));
        o += t.length[byte] - 1;
        run = at + 1;
    }
    for (; run < n; run += 32)
        move32(o + run, p + run);
    return o + n;
}

int fail(const char *what) {
    std::fprintf(stderr, "reference_pass: %s: %s\n", what, std::strerror(errno));
    return 1;
}

bool write_all(const char *p, std::size_t n) {
    while (n > 0) {
        ssize_t done = ::write(1, p, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    const table *t = &lf_twice;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--once") == 0) {
        t = &lf_once;
        ++arg;
    }
    const char *path = arg < argc ? argv[arg] : "VESPIK.CMP";
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi") ||
        !__builtin_cpu_supports("bmi2") || !__builtin_cpu_supports("popcnt")) {
        std::fputs("reference_pass: this processor lacks AVX2, BMI1, BMI2 or POPCNT\n", stderr);
        return 1;
    }
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return fail(path);
    head_info head;
    read_count(file, &head);
    if (std::ferror(file))
        return fail(path);
    // The body from the byte after the head, read past the stream's buffer;
    // a stream that cannot seek (a pipe) is read through it instead.
    int fd = fileno(file);
    bool direct = ::lseek(fd, static_cast<off_t>(head.bytes), SEEK_SET) >= 0;
    for (;;) {
        std::size_t got = 0;
        if (direct) {
            ssize_t r;
            while ((r = ::read(fd, in + got, block_size - got)) != 0) {
                if (r < 0) {
                    if (errno == EINTR)
                        continue;
                    return fail(path);
                }
                got += static_cast<std::size_t>(r);
                if (got == block_size)
                    break;
            }
        } else {
            got = std::fread(in, 1, block_size, file);
            if (std::ferror(file))
                return fail(path);
        }
        if (got == 0)
            break;
        std::uint32_t *end = list_bytes(in, got, listed);
        char *o = expand(in, got, listed, end, out, *t);
        if (!write_all(out, static_cast<std::size_t>(o - out)))
            return fail("standard output");
        if (got < block_size && !direct)
            break;
    }
    return 0;
}
