#include "sayings_file.h"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// clang-format off
const char *const w[word_count] = {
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

namespace {

// The six bytes that "%d\n" skips: TAB, LF, VT, FF, CR and space.
bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int skip_space(std::FILE *fin) {
    int c;
    do
        c = std::getc(fin);
    while (is_space(c));
    return c;
}

void unread(int c, std::FILE *fin) {
    if (c != EOF)
        std::ungetc(c, fin);
}

} // namespace

std::int16_t read_count(std::FILE *fin, bool *has_number) {
    *has_number = false;
    int c = skip_space(fin);
    bool negative = c == '-';
    if (c == '+' || c == '-')
        c = std::getc(fin);
    // Unsigned arithmetic wraps by definition: any number of digits keeps its low 16 bits.
    std::uint16_t value = 0;
    while (is_digit(c)) {
        *has_number = true;
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
        c = std::getc(fin);
    }
    if (!*has_number) {
        unread(c, fin);
        return 0;
    }
    if (is_space(c))
        c = skip_space(fin);
    unread(c, fin);
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

namespace {

// The pass works on whole blocks. An unchosen line is skipped with one memchr.
// A chosen one goes in steps: find the first byte of 0x80 or more or LF among
// the next sixteen, copy the literal run before it whole, then put what that
// byte stands for. The buffers are static: no memory grows with the file.
constexpr std::size_t chunk = 16;     // bytes looked at in one step
constexpr std::size_t word_room = 16; // a word or byte, padded: copied in one move
constexpr std::size_t out_size = 1 << 16;

// Slack behind the block and the output mark, so whole chunks and words can
// be moved without a check for each byte: the block has an LF behind its end
// and room for one chunk; one step writes at most a run and a word.
unsigned char in[print_block_size + 1 + chunk];
char out_buffer[out_size + chunk + word_room + 1];
int write_error; // errno of the write that failed; later output is not attempted

// What each byte value puts out after a run: its word for a code, itself for
// any other byte (LF never gets here). A table rather than a test, so a step
// takes no branch that the data decides.
char expansion[256][word_room];
std::uint8_t expansion_length[256];

void prepare_expansions() {
    for (int b = 0; b < 256; ++b) {
        bool code = b >= 0x80 && b < 0x80 + word_count;
        const char *word = code ? w[b - 0x80] : nullptr;
        std::size_t length = code ? std::strlen(word) : 1;
        if (code)
            std::memcpy(expansion[b], word, length);
        else
            expansion[b][0] = static_cast<char>(b);
        expansion_length[b] = static_cast<std::uint8_t>(length);
    }
}

void flush(const char *end, std::FILE *out) {
    auto size = static_cast<std::size_t>(end - out_buffer);
    if (size != 0 && write_error == 0 && std::fwrite(out_buffer, 1, size, out) != size)
        write_error = errno != 0 ? errno : EIO;
}

// How many of the sixteen bytes at p come before the first that is 0x80 or
// more or LF: 0 to 16.
#if defined(__SSE2__) && !defined(VESPIK_PORTABLE_PASS)
std::size_t literal_run(const unsigned char *p) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i ends = _mm_or_si128(x, _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends)) | 1u << chunk;
    return static_cast<std::size_t>(std::countr_zero(mask));
}
#else
// Eight bytes in a plain integer: a byte's high bit is set for 0x80 and more,
// and for LF by the zero-byte test on x ^ LFs. Only the lowest flag is sure to
// be exact, and it is the only one used.
std::size_t literal_run8(const unsigned char *p) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    std::uint64_t lf = x ^ (ones * '\n');
    std::uint64_t mask = (x | ((lf - ones) & ~lf)) & highs;
    if (mask == 0)
        return 8;
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
}

std::size_t literal_run(const unsigned char *p) {
    std::size_t run = literal_run8(p);
    return run < 8 ? run : 8 + literal_run8(p + 8);
}
#endif

} // namespace

int print_sayings(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                  std::FILE *out) {
    if (expansion_length[0] == 0)
        prepare_expansions();
    write_error = 0;
    char *o = out_buffer;
    char *const o_mark = out_buffer + out_size;
    // No line after the last chosen one can print: from there on the file is
    // only read. The line number thus stops there and never wraps.
    std::int16_t last = static_cast<std::int16_t>(available - 1);
    while (last >= 0 && order[last] == 0)
        --last;
    std::int16_t index = 0;
    int error = 0;
    std::size_t got;
    do {
        got = std::fread(in, 1, print_block_size, fin);
        // A short block is the end of the file or a read error; what did arrive is still printed.
        if (got < print_block_size && std::ferror(fin))
            error = errno;
        const unsigned char *p = in;
        const unsigned char *end = in + got;
        in[got] = '\n'; // stops a chosen line's last step at the end of the block
        while (p < end && index <= last) {
            if (order[index] == 0) {
                auto lf = static_cast<const unsigned char *>(
                    std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (lf == nullptr)
                    break;
                p = lf + 1;
                ++index;
                continue;
            }
            // A chosen line, up to its LF or the end of the block.
            for (;;) {
                if (o >= o_mark) {
                    flush(o, out);
                    o = out_buffer;
                }
                std::size_t run = literal_run(p);
                std::memcpy(o, p, chunk);
                o += run;
                p += run;
                if (*p == '\n')
                    break;
                std::memcpy(o, expansion[*p], word_room);
                o += expansion_length[*p];
                ++p;
            }
            if (p == end)
                break; // the line goes on in the next block
            // The line's own LF, then the empty line after the saying.
            *o++ = '\n';
            *o++ = '\n';
            ++p;
            ++index;
        }
    } while (got == print_block_size);
    flush(o, out);
    // The caller learns of a failed write from ferror(out); errno tells it why.
    if (write_error != 0)
        errno = write_error;
    return error;
}
