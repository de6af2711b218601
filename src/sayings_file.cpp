#include "sayings_file.h"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>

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

// The pass works on whole blocks: an unchosen line is skipped with one memchr,
// a chosen one is copied run by run, so the cost per byte stays close to that
// of reading the file. The buffers are static: no memory grows with the file.
constexpr std::size_t out_size = 1 << 16;
constexpr std::size_t word_room = 16; // every word, padded: copied in one move

unsigned char in[print_block_size + sizeof(std::uint64_t)];
char out_buffer[out_size + word_room];
std::size_t out_used;
int write_error; // errno of the write that failed; later output is not attempted

char padded[word_count][word_room];
std::uint8_t word_length[word_count];

void flush(std::FILE *out) {
    if (out_used != 0 && write_error == 0 && std::fwrite(out_buffer, 1, out_used, out) != out_used)
        write_error = errno != 0 ? errno : EIO;
    out_used = 0;
}

// Room for one more move of up to word_room bytes.
void make_room(std::FILE *out) {
    if (out_used >= out_size)
        flush(out);
}

void prepare_words() {
    for (int i = 0; i < word_count; ++i) {
        std::size_t length = std::strlen(w[i]);
        std::memcpy(padded[i], w[i], length);
        word_length[i] = static_cast<std::uint8_t>(length);
    }
}

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highs = 0x8080808080808080u;

// The high bit of each byte of x that ends a literal run: 0x80 or above, or
// LF. Only the first flagged byte is exact; that is the only one used.
std::uint64_t run_ends(std::uint64_t x) {
    std::uint64_t lf = x ^ (ones * '\n');
    return (x | ((lf - ones) & ~lf)) & highs;
}

std::size_t first_flagged(std::uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
}

// Copies the literal bytes from p up to the first word code, LF or end, eight
// at a time (the block has slack behind its end), and returns where it stopped.
const unsigned char *copy_run(const unsigned char *p, const unsigned char *end, std::FILE *out) {
    while (p < end) {
        make_room(out);
        std::uint64_t x;
        std::memcpy(&x, p, sizeof x);
        std::memcpy(out_buffer + out_used, &x, sizeof x);
        std::uint64_t mask = run_ends(x);
        auto left = static_cast<std::size_t>(end - p);
        std::size_t step = mask != 0 ? first_flagged(mask) : sizeof x;
        if (step > left)
            step = left;
        out_used += step;
        p += step;
        if (step < sizeof x)
            break;
    }
    return p;
}

} // namespace

int print_sayings(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                  std::FILE *out) {
    if (word_length[0] == 0)
        prepare_words();
    out_used = 0;
    write_error = 0;
    // Past the last counter the line number stops: no later line can be chosen.
    std::int16_t index = 0;
    bool chosen = index < available && order[index] != 0;
    int error = 0;
    std::size_t got;
    do {
        got = std::fread(in, 1, print_block_size, fin);
        // A short block is the end of the file or a read error; what did arrive is still printed.
        if (got < print_block_size && std::ferror(fin))
            error = errno;
        const unsigned char *p = in;
        const unsigned char *end = in + got;
        while (p < end && index < available) {
            if (!chosen) {
                auto lf = static_cast<const unsigned char *>(
                    std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (lf == nullptr)
                    break;
                p = lf + 1;
                ++index;
                chosen = index < available && order[index] != 0;
                continue;
            }
            p = copy_run(p, end, out);
            if (p == end)
                break;
            std::uint8_t length = *p++;
            make_room(out);
            if (length == '\n') {
                // The line's own LF, then the empty line after the saying.
                out_buffer[out_used++] = '\n';
                out_buffer[out_used++] = '\n';
                ++index;
                chosen = index < available && order[index] != 0;
            } else if (length < 0x80 + word_count) {
                std::memcpy(out_buffer + out_used, padded[length - 0x80], word_room);
                out_used += word_length[length - 0x80];
            } else {
                // Bytes above the table have no word: they go out as they are.
                out_buffer[out_used++] = static_cast<char>(length);
            }
        }
    } while (got == print_block_size);
    flush(out);
    // The caller learns of a failed write from ferror(out); errno tells it why.
    if (write_error != 0)
        errno = write_error;
    return error;
}
