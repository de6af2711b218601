/*
 * Writes and parses the decimal count that opens a sayings file. read_count tracks positions byte
 * by byte and has to read one byte too many to see where the body begins, then pushes it back for
 * the next reader. Overflow, swallowed blanks and read errors are reported through info beside the
 * count.
 */
#include "sayings_file.h"

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

} // namespace

int write_head(std::FILE *out, long count) {
    if (std::fprintf(out, "%ld\n", count) >= 0)
        return 0;
    // EIO stands in when errno is 0, so that a failure never returns the 0 that means success.
    return errno != 0 ? errno : EIO;
}

std::int16_t read_count(std::FILE *fin, head_info *info) {
    head_info h;
    place next; // where the next byte stands
    place at;   // where c stands
    auto get = [&] {
        int c = std::getc(fin);
        if (c == EOF && h.read_error == 0 && std::ferror(fin))
            h.read_error = errno != 0 ? errno : EIO;
        if (c != EOF) {
            // At EOF this stays on the last byte read, which is why the end is reported from next
            // instead.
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
            // The four bytes include the NUL. kept then becomes 27, which meets neither test, so
            // later digits are dropped.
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
        // The largest result is 32768 * 10 + 9, well within 32 bits. For 70000, magnitude shows
        // the overflow while value wraps to 4464.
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
    // For -1, value becomes 65535, which is -1 as a signed 16-bit number.
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}
