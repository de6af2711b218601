// make_sayings: writes a sayings file of a given size and count, and the same
// sayings as plain text, from a fixed seed, so every benchmark run measures
// the same bytes. The text is words joined by spaces; words of the table go
// in as their codes, as in a real collection. Given UNDERLINED_EVERY, one
// line in that many has its first word underlined as a typewriter does it,
// each letter after an underscore and a backspace ("_\bw_\bo..."), as real
// collections have: lines that a check has to look at closely.

#include "sayings_file.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Words outside the table, so literal runs of varied length stand between codes.
const char *const plain[] = {
    "a",       "fossil", "record",   "question", "answer", "nature", "life",    "time",
    "mind",    "reason", "faith",    "truth",    "fact",   "change", "species", "years",
    "many",    "some",   "never",    "always",   "only",   "each",   "other",   "new",
    "old",     "earth",  "design",   "chance",   "matter", "living", "first",   "must",
    "without", "could",  "observed", "nothing",  "small",  "great",  "may",     "way",
};
constexpr int plain_count = sizeof plain / sizeof plain[0];

std::uint64_t state = 0x9E3779B97F4A7C15u;

// xorshift64*: fast, and the same numbers on every machine.
std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Du;
}

std::uint64_t below(std::uint64_t n) {
    return (next() >> 11) % n;
}

// Writes of 1 MiB lay the file out as a user's copy of it would be; the
// default small writes, to two files in turn, leave one that even cat reads
// much more slowly, and that flatters every ratio to cat.
constexpr std::size_t write_size = 1 << 20;

// The buffer must be given: glibc ignores the size of one it allocates itself.
std::FILE *open_for_writing(const char *path, char *buffer) {
    std::FILE *f = std::fopen(path, "wb");
    if (f == nullptr || std::setvbuf(f, buffer, _IOFBF, write_size) != 0) {
        std::fprintf(stderr, "make_sayings: %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
    return f;
}

void close_written(std::FILE *f, const char *path) {
    if (std::ferror(f) || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_sayings: %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
}

// Writes word underlined to both files; returns the bytes written to each.
std::uint64_t put_underlined(const char *word, std::FILE *cmp, std::FILE *txt) {
    std::uint64_t length = 0;
    for (const char *c = word; *c != '\0'; ++c) {
        const char letter[] = {'_', '\b', *c, '\0'};
        std::fputs(letter, cmp);
        std::fputs(letter, txt);
        length += 3;
    }
    return length;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5 && argc != 6) {
        std::fputs("usage: make_sayings SAYINGS_FILE PLAIN_FILE BYTES COUNT [UNDERLINED_EVERY]\n",
                   stderr);
        return 2;
    }
    const char *cmp_path = argv[1];
    const char *txt_path = argv[2];
    std::uint64_t bytes = std::strtoull(argv[3], nullptr, 10);
    long count = std::strtol(argv[4], nullptr, 10);
    long underlined_every = argc == 6 ? std::strtol(argv[5], nullptr, 10) : 0;
    if (argc == 6 && underlined_every < 1) {
        std::fputs("make_sayings: UNDERLINED_EVERY must be 1 or more\n", stderr);
        return 2;
    }
    if (!head_usable(count)) {
        std::fputs("make_sayings: COUNT must be from 1 to 32767\n", stderr);
        return 2;
    }
    static char cmp_buffer[write_size];
    static char txt_buffer[write_size];
    std::FILE *cmp = open_for_writing(cmp_path, cmp_buffer);
    std::FILE *txt = open_for_writing(txt_path, txt_buffer);
    if (int cause = write_head(cmp, count); cause != 0) {
        std::fprintf(stderr, "make_sayings: %s: %s\n", cmp_path, std::strerror(cause));
        return 1;
    }
    std::uint64_t written = std::to_string(count).size() + 1; // the count and its LF
    for (long line = 0; line < count; ++line) {
        // Each line aims at its share of what is left, give or take a half.
        std::uint64_t left = bytes > written ? bytes - written : 0;
        std::uint64_t share = left / static_cast<std::uint64_t>(count - line);
        std::uint64_t target = line + 1 == count ? share : share / 2 + below(share + 1);
        std::uint64_t length = 0;
        bool first = true;
        // The middle line of each group, so that the first line stays plain.
        bool underline = underlined_every != 0 && line % underlined_every == underlined_every / 2;
        do {
            if (!first) {
                std::uint64_t r = below(16);
                const char *gap = r == 0 ? ", " : r == 1 ? "; " : " ";
                std::fputs(gap, cmp);
                std::fputs(gap, txt);
                length += std::strlen(gap);
            }
            // About two words in five come from the table, as in real sayings.
            bool coded = below(5) < 2;
            int code = coded ? static_cast<int>(below(word_count)) : 0;
            const char *word = coded ? w[code] : plain[below(plain_count)];
            if (first && underline) {
                // Spelled out, a table word too: a code cannot be underlined.
                length += put_underlined(word, cmp, txt);
            } else if (coded) {
                std::putc(first_code + code, cmp);
                std::fputs(word, txt);
                length += 1;
            } else {
                std::fputs(word, cmp);
                std::fputs(word, txt);
                length += std::strlen(word);
            }
            first = false;
        } while (length + 2 < target);
        std::fputs(".\n", cmp);
        std::fputs(".\n", txt);
        written += length + 2;
    }
    close_written(cmp, cmp_path);
    close_written(txt, txt_path);
    return 0;
}
