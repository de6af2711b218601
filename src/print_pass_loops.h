#pragma once

// The loops of print_pass.h, written once over the few steps in which the
// kinds of vector unit differ. Each kernel source includes this and
// instantiates them for its own steps, compiled for its own instruction set,
// so that nothing of one set's code is shared with another's: every function
// here is static, runs only at compile time, or is a template over steps that
// each source declares in an unnamed namespace (so that its instantiations
// are its own too); the only call out of them is weights(), built without
// any set's flags.
//
// Steps (all static member functions of S):
//   std::uint64_t marks(const unsigned char *p, std::uint64_t *lfs): bit i set
//     when byte i of the window at p is 0x80 or more, or LF; in *lfs, bit i
//     set when it is LF;
//   std::uint64_t line_marks(const unsigned char *p, std::uint64_t *odd): bit i
//     set when byte i of the window at p is LF; in *odd, when it is no text
//     (see summarize_bytes in sayings_file.h);
//   byte_summary summarize(const unsigned char *p, std::size_t n): as
//     summarize_bytes;
//   a type saved_tally, with add(const unsigned char *p, std::size_t n) for
//     n up to a window, and total(): the bytes that the codes among all the
//     bytes added save (saved_by_bytes below where the unit has no faster way);
//   std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to):
//     stores base + i for each bit i of mask, in order, from to on, and
//     returns the end; may write up to 32 entries past it.

#include "print_pass.h"

#include <cstring>

namespace print_pass {

// Bits below n of a window's mask: those of the bytes in the range.
static inline std::uint64_t below(std::size_t n) {
    return n < window ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0};
}

// Each literal run is copied in one move of run_size bytes, half a window,
// which one store of a 256-bit unit makes. So that no run is longer, a byte
// at a multiple of 32 is listed too when none of the 15 bytes before it is,
// and one 16 bytes later when none of the 15 before it is and the byte 16
// before it is not listed either. Past a listed byte u, the first multiple
// of 16 at least 16 bytes on is then listed, unless the byte 16 before it,
// u itself, is: then the multiple of 32 after it is. Such a byte puts out
// itself. Text with no codes gets one every 32 bytes; text with a code every
// dozen bytes, about one in seventy.
constexpr std::size_t run_size = 32;

// The bytes that a window's marks list for that reason; *carry brings the
// verdict on the last 15 bytes of one window to the first byte of the next.
// Each 16-bit lane keeps its bits 1 to 15, so every lane is even: taking 1
// from each sets a top bit that was clear only in an empty lane, even with
// the borrow that an empty lane passes on to the next.
static inline std::uint64_t run_breaks(std::uint64_t marks, std::uint64_t *carry) {
    constexpr std::uint64_t ones = 0x0001000100010001u;
    constexpr std::uint64_t halves = 0x0000000100000001u; // bytes 0 and 32
    std::uint64_t before = marks & ~ones;
    std::uint64_t empty = (before - ones) & ~before & ones << 15;
    std::uint64_t could = empty << 1 | *carry; // bytes 0, 16, 32 and 48
    *carry = empty >> 63;
    std::uint64_t listed_halves = (marks | could) & halves;
    return could & ~(listed_halves << 16);
}

// The number of bits set: one instruction where the unit has it, otherwise a
// few in the word itself (not libgcc's call, whose library would cost every
// run its loading).
static inline unsigned bits_in(std::uint64_t x) {
#if defined(__POPCNT__) || defined(__aarch64__)
    return static_cast<unsigned>(__builtin_popcountll(x));
#else
    x -= x >> 1 & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + (x >> 2 & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>(x * 0x0101010101010101u >> 56);
#endif
}

template <class S>
expanded expand(const unsigned char *p, std::size_t n, char *o, const expansions &table,
                std::size_t *lines) {
    std::uint16_t at[chunk + window];
    std::uint16_t *listed = at;
    std::uint64_t carry = 0;
    // In a register: the lists' vector stores may alias anything.
    std::size_t wanted = *lines;
    for (std::size_t i = 0; i < n; i += window) {
        std::uint64_t lfs;
        std::uint64_t marks = S::marks(p + i, &lfs);
        std::uint64_t in_range = below(n - i);
        lfs &= in_range;
        std::size_t count = bits_in(lfs);
        if (count >= wanted) {
            // The last line wanted ends in this window: the range ends after its LF.
            for (std::size_t k = 1; k < wanted; ++k)
                lfs &= lfs - 1;
            n = i + static_cast<std::size_t>(__builtin_ctzll(lfs)) + 1;
            in_range = below(n - i);
            count = wanted;
        }
        wanted -= count;
        marks |= run_breaks(marks, &carry);
        listed = S::list(marks & in_range, static_cast<unsigned>(i), listed);
    }
    *lines = wanted;
    // Byte i of the range goes to out + i: out moves on by what each listed
    // byte puts out beyond one byte, so that every address comes from an
    // offset in one addition and o's chain is one addition a step.
    char *out = o;
    std::size_t run = 0; // the first literal byte not yet copied
    // Two steps a turn: the loop's own count and branch weigh on a step this short.
#pragma GCC unroll 2
    for (const std::uint16_t *a = at; a < listed; ++a) {
        std::size_t marked = *a;
        unsigned char byte = p[marked];
        std::memcpy(out + run, p + run, run_size);
        std::memcpy(out + marked, table.text[byte], piece);
        out += table.length[byte] - 1;
        run = marked + 1;
    }
    std::memcpy(out + run, p + run, run_size);
    return {p + n, out + n};
}

// What each byte value counts for in a summary: the bytes its word saves, 1
// for a byte that is no text, and 1 for white space.
struct byte_weights {
    std::uint8_t saved[256];
    std::uint8_t odd[256];
    std::uint8_t space[256];
};
const byte_weights &weights();

// A summary a byte at a time, for units with no faster way and for the ends
// of ranges that fill no vector.
static inline byte_summary summarize_bytes_one_by_one(const unsigned char *p, std::size_t n) {
    const byte_weights &w = weights();
    std::uint64_t saved = 0;
    unsigned odd = 0;
    for (std::size_t i = 0; i < n; ++i) {
        saved += w.saved[p[i]];
        odd |= w.odd[p[i]];
    }
    return {saved, odd != 0};
}

// The bytes that codes save, a byte at a time. A template over the steps, so
// that each set's code stays its own.
template <class S> struct saved_by_bytes {
    std::uint64_t sum = 0;
    void add(const unsigned char *p, std::size_t n) {
        sum += summarize_bytes_one_by_one(p, n).saved;
    }
    std::uint64_t total() const {
        return sum;
    }
};

template <class S>
const unsigned char *plain_lines(const unsigned char *p, const unsigned char *end,
                                 std::size_t *lines, std::uint64_t *saved) {
    *lines = 0;
    *saved = 0;
    const unsigned char *line = p; // the first byte of the line looked at
    const byte_weights &w = weights();
    if (line == end || w.space[*line] != 0)
        return line;
    // The bytes saved are tallied in the same sweep, a window at a time; the
    // bytes tallied of the line that the sweep stops in, from its first byte
    // to the end of the window, are then taken off again.
    typename S::saved_tally tally;
    const unsigned char *tallied = p;
    auto stop = [&] {
        if (*lines != 0)
            *saved =
                tally.total() - S::summarize(line, static_cast<std::size_t>(tallied - line)).saved;
        return line;
    };
    for (const unsigned char *at = p; at < end; at += window) {
        auto left = static_cast<std::size_t>(end - at);
        tallied = at + (left < window ? left : window);
        tally.add(at, static_cast<std::size_t>(tallied - at));
        std::uint64_t odd;
        std::uint64_t lfs = S::line_marks(at, &odd);
        std::uint64_t in_range = below(left);
        lfs &= in_range;
        odd &= in_range;
        // The line looked at began in this window or before it.
        for (;;) {
            std::uint64_t from_line = ~std::uint64_t{0} << (line > at ? line - at : 0);
            std::uint64_t ends = lfs & from_line;
            auto lf = static_cast<std::size_t>(ends != 0 ? __builtin_ctzll(ends) : window);
            if ((odd & from_line & below(lf)) != 0)
                return stop();
            if (ends == 0)
                break; // it goes on in the next window
            ++*lines;
            line = at + lf + 1;
            if (line == end || w.space[*line] != 0)
                return stop();
            if (lf == window - 1)
                break; // the next line begins the next window
        }
    }
    return stop();
}

template <class S> constexpr kernels kernels_of(const char *name) {
    return {name, expand<S>, S::summarize, plain_lines<S>};
}

// For units with no instruction that packs selected lanes: the offsets of
// the bits of each byte value, eight 16-bit lanes, and how many there are.
struct offsets_of_byte {
    std::uint16_t at[8];
    std::uint8_t count;
};
struct offset_table {
    offsets_of_byte of[256];
};
consteval offset_table make_offset_table() {
    offset_table t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned k = 0;
        for (unsigned i = 0; i < 8; ++i)
            if ((b >> i & 1) != 0)
                t.of[b].at[k++] = static_cast<std::uint16_t>(i);
        t.of[b].count = static_cast<std::uint8_t>(k);
    }
    return t;
}
inline constexpr offset_table offsets = make_offset_table();

// The listing step in plain C++, a byte of the mask at a time: the eight
// lanes of its entry, each with base added, go out whole as two 64-bit words
// (base + 7 stays below 2^16, so no lane carries into the next, whatever the
// byte order).
static inline std::uint16_t *list_by_table(std::uint64_t mask, unsigned base, std::uint16_t *to) {
    for (unsigned k = 0; k < 8; ++k, base += 8, mask >>= 8) {
        const offsets_of_byte &entry = offsets.of[mask & 0xFF];
        std::uint64_t lanes[2];
        std::memcpy(lanes, entry.at, sizeof lanes);
        std::uint64_t add = base * std::uint64_t{0x0001000100010001};
        lanes[0] += add;
        lanes[1] += add;
        std::memcpy(to, lanes, sizeof lanes);
        to += entry.count;
    }
    return to;
}

} // namespace print_pass
