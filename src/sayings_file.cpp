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

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

} // namespace

int write_head(std::FILE *out, long count) {
    return std::fprintf(out, "%ld\n", count);
}

std::int16_t read_count(std::FILE *fin, head_info *info) {
    head_info h;
    place next; // where the next byte stands
    place at;   // where c stands
    auto get = [&] {
        int c = std::getc(fin);
        if (c != EOF) {
            at = next;
            ++h.bytes;
            if (c == '\n') {
                ++next.line;
                next.column = 1;
            } else {
                ++next.column;
            }
        }
        return c;
    };
    std::size_t kept = 0; // bytes of the number in h.written
    auto keep = [&](int c) {
        if (kept < 24) {
            h.written[kept++] = static_cast<char>(c);
        } else if (kept == 24) {
            std::memcpy(h.written + kept, "...", 4);
            kept += 3;
        }
    };

    int c = get();
    while (is_space(c))
        c = get();
    h.number = c == EOF ? next : at;
    bool negative = c == '-';
    if (c == '+' || c == '-') {
        keep(c);
        c = get();
    }
    // Unsigned arithmetic wraps by definition: any number of digits keeps its
    // low 16 bits. The magnitude stops growing once it is out of range.
    std::uint16_t value = 0;
    std::uint32_t magnitude = 0;
    for (; is_digit(c); c = get()) {
        h.has_number = true;
        auto digit = static_cast<unsigned>(c - '0');
        value = static_cast<std::uint16_t>(value * 10u + digit);
        if (magnitude <= 32768u)
            magnitude = magnitude * 10u + digit;
        keep(c);
    }
    h.overflow = magnitude > (negative ? 32768u : 32767u);
    if (h.has_number) {
        for (; is_space(c); c = get()) {
            if (h.line_ended) {
                if (h.swallowed++ == 0)
                    h.swallowed_at = at;
            } else if (c == '\n') {
                h.line_ended = true;
            }
        }
    }
    h.body = c == EOF ? next : at;
    if (c != EOF) {
        std::ungetc(c, fin);
        --h.bytes;
    }
    *info = h;
    if (!h.has_number)
        return 0;
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

namespace {

// The pass works on whole blocks. An unchosen line is skipped with one memchr.
// A chosen one goes through windows of 64 bytes: one mask marks every byte of
// 0x80 or more and every LF, and each marked byte costs one step, which copies
// the literal run before it whole and then puts what the byte stands for. The
// buffers are static: no memory grows with the file.
constexpr std::size_t window = 64;
constexpr std::size_t piece = 16; // longest run between two marks, and room for a word
constexpr std::size_t out_size = 1 << 16;

// Marks at every sixteenth byte keep each run within one 16-byte move; such a
// byte is literal, and puts out itself.
constexpr std::uint64_t every_piece = 0x0001000100010001u;

// Slack behind the block (an LF behind its end, then a window) and behind the
// output mark (one window may put a word for each of its bytes).
unsigned char in[print_block_size + 1 + window];
char out_buffer[out_size + window * piece + piece];
int write_error; // errno of the write that failed; later output is not attempted

// What each byte value puts out: its word for a code, itself for any other
// byte (a marked LF never gets here). A table rather than tests, so a step
// takes no branch that the data decides.
char expansion[256][piece];
std::uint8_t expansion_length[256];

void prepare_expansions() {
    for (int b = 0; b < 256; ++b) {
        const char *word = word_of(static_cast<unsigned char>(b));
        std::size_t length = word != nullptr ? std::strlen(word) : 1;
        if (word != nullptr)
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

// Bit i set when byte i of the window at p is 0x80 or more, or LF.
#if defined(__SSE2__) && !defined(VESPIK_PORTABLE_PASS)
std::uint64_t marks(const unsigned char *p) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < window; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i marked = _mm_or_si128(x, _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marked))) << i;
    }
    return mask;
}
#else
// Without SSE2 the same mask comes from a plain loop.
std::uint64_t marks(const unsigned char *p) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < window; ++i)
        if (p[i] >= 0x80 || p[i] == '\n')
            mask |= std::uint64_t{1} << i;
    return mask;
}
#endif

// Blocks end where the file's own blocks end, so each costs one read (a part
// of the first may already stand in the stream's buffer).
// ftello, not ftell: a long may have 32 bits, its off_t has 64 (see CMakeLists.txt).
std::size_t first_block(std::FILE *fin) {
    std::int64_t at = ftello(fin);
    constexpr auto block = static_cast<std::int64_t>(print_block_size);
    return at > 0 ? print_block_size - static_cast<std::size_t>(at % block) : print_block_size;
}

// The pass of both print_sayings (chosen lines, an empty line after each)
// and expand_sayings (every line, nothing added).
template <bool every_line>
pass_result pass(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                 std::FILE *out) {
    if (expansion_length[0] == 0)
        prepare_expansions();
    write_error = 0;
    char *o = out_buffer;
    char *const o_mark = out_buffer + out_size;
    // No line after the last chosen one can print: from there on the file is
    // only read. The line number thus stops there and never wraps.
    std::int16_t last = static_cast<std::int16_t>(available - 1);
    while (!every_line && last >= 0 && order[last] == 0)
        --last;
    std::int16_t index = 0;
    pass_result result;
    std::size_t want = first_block(fin);
    for (;;) {
        std::size_t got = std::fread(in, 1, want, fin);
        // A short block is the end of the file or a read error; what did arrive is still printed.
        bool short_block = got < want;
        if (short_block && std::ferror(fin))
            result.read_error = errno != 0 ? errno : EIO;
        want = print_block_size;
        const unsigned char *p = in;
        const unsigned char *end = in + got;
        in[got] = '\n'; // ends a chosen line's last window at the end of the block
        while (p < end && (every_line || index <= last)) {
            if (!every_line && order[index] == 0) {
                auto lf = static_cast<const unsigned char *>(
                    std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (lf == nullptr)
                    break;
                p = lf + 1;
                ++index;
                continue;
            }
            // A chosen line, up to its LF or the end of the block.
            const unsigned char *run = p; // literal bytes not yet copied
            const unsigned char *lf = nullptr;
            while (lf == nullptr) {
                if (o >= o_mark) {
                    flush(o, out);
                    o = out_buffer;
                }
                std::uint64_t mask = marks(p) | every_piece;
                for (; mask != 0; mask &= mask - 1) {
                    const unsigned char *marked = p + std::countr_zero(mask);
                    std::memcpy(o, run, piece);
                    o += marked - run;
                    if (*marked == '\n') {
                        lf = marked;
                        break;
                    }
                    std::memcpy(o, expansion[*marked], piece);
                    o += expansion_length[*marked];
                    run = marked + 1;
                }
                p += window;
            }
            p = lf;
            if (p == end)
                break; // the line goes on in the next block
            // The line's own LF, then the empty line after a saying.
            *o++ = '\n';
            if (!every_line) {
                *o++ = '\n';
                ++index;
            }
            ++p;
        }
        if (short_block)
            break;
    }
    flush(o, out);
    result.write_error = write_error;
    return result;
}

} // namespace

pass_result print_sayings(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                          std::FILE *out) {
    return pass<false>(fin, order, available, out);
}

pass_result expand_sayings(std::FILE *fin, std::FILE *out) {
    return pass<true>(fin, nullptr, 0, out);
}

int read_lines(std::FILE *fin, line_piece_handler take, void *context) {
    std::size_t want = first_block(fin);
    for (;;) {
        std::size_t got = std::fread(in, 1, want, fin);
        bool short_block = got < want;
        int error = short_block && std::ferror(fin) ? (errno != 0 ? errno : EIO) : 0;
        want = print_block_size;
        const unsigned char *p = in;
        const unsigned char *end = in + got;
        while (p < end) {
            auto lf = static_cast<const unsigned char *>(
                std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const unsigned char *stop = lf != nullptr ? lf : end;
            take(context, p, static_cast<std::size_t>(stop - p), lf != nullptr);
            p = lf != nullptr ? lf + 1 : end;
        }
        if (short_block)
            return error;
    }
}
