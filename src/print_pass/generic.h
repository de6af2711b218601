// The loops of kernels.h, written once over a window of 64 bytes that each
// set of loops supplies. Each set's source includes this inside its own
// namespace, after bytewise.h and its own window, so that every function
// here is built for that set's instructions alone and reachable only through
// its kernels (hence no guard and no includes of its own).
//
// The window (types and functions of the including namespace):
//   bytes load(const unsigned char *p): the 64 bytes at p;
//   flags equal(bytes x, unsigned char c), at_least(bytes x, unsigned char
//     c): which bytes of x are c, are c or more (unsigned);
//   flags either(flags a, flags b): a or b;
//   std::uint64_t mask_of(flags f): bit i set when byte i is flagged;
//   flags no_text_in(bytes x), no_text_or_lf(bytes x): the bytes of x that
//     are no text (no_text in sayings_file.h), and those and LF
//     (no_text_by_halves.h where the unit has a lookup instruction,
//     no_text_by_compares.h otherwise);
//   byte_count, with add(bytes x, unsigned char c) for up to turn_windows
//     windows, total(): how many of the bytes added are c;
//   saved_tally, with add(const unsigned char *p, std::size_t n) for n up to
//     a window, total(): the bytes that the codes among all the bytes added
//     save, and last_upto(k): those of the first k bytes added last
//     (saved_by_bytes where the unit has no faster way);
//   std::uint16_t *list(std::uint64_t mask, unsigned base, std::uint16_t *to):
//     stores base + i for each bit i of mask, in order, from to on, and
//     returns the end; may write up to 32 entries past it (list_by_bits.h
//     or list_by_table.h where the unit has no packing instruction);
//   constexpr bool breaks_runs: whether the listing also takes a byte
//     every 32 or fewer (see run_breaks), where listing is cheap and a
//     branch on a run's length is not; otherwise a longer run is copied in
//     a loop.

// The steps of a window are always inlined: a call would cost more than
// they do, and keep their vectors from staying in registers.

// Bit i set when byte i of the window at p is a code or above, or LF; in
// *lfs, when it is LF.
[[gnu::always_inline]] inline std::uint64_t marks(const unsigned char *p, std::uint64_t *lfs) {
    bytes x = load(p);
    flags lf = equal(x, '\n');
    *lfs = mask_of(lf);
    return mask_of(either(at_least(x, first_code), lf));
}

// Each literal run is copied in one move of run_size bytes, half a window,
// which one store of a 256-bit unit makes: where the set breaks runs, none
// is longer; otherwise a loop copies the rare longer one.
constexpr std::size_t run_size = 32;
static_assert(run_size <= slack && 2 * run_size == window);

// So that no run is longer than a move, a byte at a multiple of 32 is listed
// too when none of the 15 bytes before it is, and one 16 bytes later when
// none of the 15 before it is and the byte 16 before it is not listed
// either. Past a listed byte u, the first multiple of 16 at least 16 bytes
// on is then listed, unless the byte 16 before it, u itself, is: then the
// multiple of 32 after it is. Such a byte puts out itself. Text with no
// codes gets one every 32 bytes; text with a code every dozen bytes, about
// one in seventy.
//
// The bytes that a window's marks list for that reason; *carry brings the
// verdict on the last 15 bytes of one window to the first byte of the next.
// Each 16-bit lane keeps its bits 1 to 15, so every lane is even: taking 1
// from each sets a top bit that was clear only in an empty lane, even with
// the borrow that an empty lane passes on to the next.
inline std::uint64_t run_breaks(std::uint64_t marks, std::uint64_t *carry) {
    constexpr std::uint64_t ones = 0x0001000100010001u;
    constexpr std::uint64_t halves = 0x0000000100000001u; // bytes 0 and 32
    std::uint64_t before = marks & ~ones;
    std::uint64_t empty = (before - ones) & ~before & ones << 15;
    std::uint64_t could = empty << 1 | *carry; // bytes 0, 16, 32 and 48
    *carry = empty >> 63;
    std::uint64_t listed_halves = (marks | could) & halves;
    return could & ~(listed_halves << 16);
}

// Copies the bytes of a run from run + run_size up to stop (and a little
// past it), run_size at a time: the first move is the caller's.
[[gnu::always_inline]] inline void copy_long_run(char *out, const unsigned char *p, std::size_t run,
                                                 std::size_t stop) {
    for (std::size_t k = run + run_size; k < stop; k += run_size) {
        std::memcpy(out + k, p + k, run_size);
        // Not a call to memcpy: the run is short, and a call costs more than it.
        __asm__("" : "+r"(k));
    }
}

// Lists the marked bytes of the *n bytes at p from at on; returns the
// list's end. With counted, it stops after the LF that ends the
// *wanted-th line (*n is then cut there) and takes the LFs passed off
// *wanted; without, the range holds fewer LFs than *wanted, so each window
// only adds its LFs to a count, with no branch on it.
template <bool counted>
[[gnu::always_inline]] inline std::uint16_t *list_range(const unsigned char *p, std::size_t *n,
                                                        std::uint16_t *at, std::size_t *wanted) {
    std::size_t left = *wanted;
    std::size_t end = *n;
    std::size_t passed = 0;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < end; i += window) {
        std::uint64_t lfs;
        std::uint64_t marked = marks(p + i, &lfs);
        std::uint64_t in_range = bits_below(end - i);
        lfs &= in_range;
        std::size_t count = bits_in(lfs);
        if constexpr (counted) {
            if (count >= left) {
                // The last line wanted ends in this window: the range ends after its LF.
                for (std::size_t k = 1; k < left; ++k)
                    lfs &= lfs - 1;
                end = i + static_cast<std::size_t>(__builtin_ctzll(lfs)) + 1;
                in_range = bits_below(end - i);
                count = left;
            }
            left -= count;
        } else {
            passed += count;
        }
        if constexpr (breaks_runs)
            marked |= run_breaks(marked, &carry);
        at = list(marked & in_range, static_cast<unsigned>(i), at);
    }
    *n = end;
    *wanted = left - passed;
    return at;
}

// g++ would gather the eight offsets that list_by_bits.h stores a half
// into one vector, through more steps than the stores it saves.
#if defined(__GNUC__) && !defined(__clang__) && defined(PRINT_PASS_LIST_BY_BITS)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
expanded
expand(const unsigned char *p, std::size_t n, char *o, const expansions &table,
       std::size_t *lines) {
    std::uint16_t at[chunk + window];
    // In a register: the lists' stores may alias anything.
    std::size_t wanted = *lines;
    // A range of n bytes holds at most n LFs.
    std::uint16_t *listed =
        wanted > n ? list_range<false>(p, &n, at, &wanted) : list_range<true>(p, &n, at, &wanted);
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
        if (!breaks_runs && marked - run > run_size) [[unlikely]]
            copy_long_run(out, p, run, marked);
        std::memcpy(out + marked, table.text[byte], piece);
        out += table.length[byte] - 1;
        run = marked + 1;
    }
    std::memcpy(out + run, p + run, run_size);
    if (!breaks_runs && n - run > run_size)
        copy_long_run(out, p, run, n);
    return {p + n, out + n};
}

// Whole windows with the unit, the bytes that fill none a byte at a time.
// Where the tally goes a byte at a time anyway, so does the whole summary:
// the same lookups tell which bytes are no text.
byte_summary summarize(const unsigned char *p, std::size_t n) {
    if constexpr (std::is_same_v<saved_tally, saved_by_bytes>)
        return summarize_bytes_one_by_one(p, n);
    saved_tally tally;
    std::uint64_t odd = 0;
    std::size_t i = 0;
    for (; i + window <= n; i += window) {
        tally.add(p + i, window);
        odd |= mask_of(no_text_in(load(p + i)));
    }
    byte_summary tail = summarize_bytes_one_by_one(p + i, n - i);
    return {tally.total() + tail.saved, odd != 0 || tail.odd};
}

const unsigned char *plain_lines(const unsigned char *p, const unsigned char *end, std::size_t most,
                                 plain_run *run) {
    *run = {};
    const unsigned char *line = p; // the first byte of the line looked at
    const byte_weights &w = weights();
    if (most == 0 || line == end || w.space[*line] != 0)
        return line;
    // The bytes saved are tallied in the same sweep, a window at a time. In
    // a window where a line ends, the tally before it and what the window's
    // bytes before each LF save give each line's own.
    saved_tally tally;
    std::uint64_t line_saved = 0; // saved before line
    // Kept here, and put in run only at the end: its stores may alias anything.
    std::uint64_t lines = 0, shortest = UINT64_MAX, longest = 0;
    auto stop = [&] {
        *run = {lines, 0, line_saved, lines == 0 ? 0 : shortest, longest};
        return line;
    };
    for (const unsigned char *at = p; at < end; at += window) {
        auto left = static_cast<std::size_t>(end - at);
        std::size_t tallied = left < window ? left : window;
        bytes x = load(at);
        flags marked = no_text_or_lf(x);
        std::uint64_t in_range = bits_below(left);
        // Most windows hold no LF and nothing odd: no more to do there.
        if ((mask_of(marked) & in_range) == 0) [[likely]] {
            tally.add(at, tallied);
            continue;
        }
        std::uint64_t lfs = mask_of(equal(x, '\n')) & in_range;
        std::uint64_t odd = mask_of(marked) & ~lfs & in_range;
        std::uint64_t before = tally.total(); // saved before the window
        tally.add(at, tallied);

        // The line looked at began in this window or before it.
        for (;;) {
            std::uint64_t from_line = ~std::uint64_t{0} << (line > at ? line - at : 0);
            std::uint64_t ends = lfs & from_line;
            auto lf = static_cast<std::size_t>(ends != 0 ? __builtin_ctzll(ends) : window);
            if ((odd & from_line & bits_below(lf)) != 0)
                return stop();
            if (ends == 0)
                break; // it goes on in the next window
            std::uint64_t saved = before + tally.last_upto(lf);
            std::uint64_t length = static_cast<std::uint64_t>(at + lf - line) + saved - line_saved;
            shortest = length < shortest ? length : shortest;
            longest = length > longest ? length : longest;
            ++lines;
            line_saved = saved;
            line = at + lf + 1;
            if (lines == most || line == end || w.space[*line] != 0)
                return stop();
            if (lf == window - 1)
                break; // the next line begins the next window
        }
    }
    return stop();
}

// The offset of the first byte of the n at p that is no text, or n.
std::size_t first_odd(const unsigned char *p, std::size_t n) {
    std::size_t i = 0;
    for (; i + window <= n; i += window) {
        std::uint64_t odd = mask_of(no_text_in(load(p + i)));
        if (odd != 0)
            return i + static_cast<std::size_t>(__builtin_ctzll(odd));
    }
    const byte_weights &w = weights();
    while (i < n && w.odd[p[i]] == 0)
        ++i;
    return i;
}

// Windows of LFs counted before a branch on their count (see skip_lines):
// byte_count holds that many.
constexpr std::size_t turn_windows = 8;

skipped skip_lines(const unsigned char *p, const unsigned char *end, std::size_t lines) {
    std::size_t left = lines;
    // The LFs of a turn of windows counted together: most turns end no line
    // that stops the skip, and a branch a window would cost more than the
    // count. A turn that does is looked at again a window at a time.
    constexpr std::size_t turn = turn_windows * window;
    for (; static_cast<std::size_t>(end - p) >= turn; p += turn) {
        byte_count lfs;
        for (std::size_t k = 0; k < turn; k += window)
            lfs.add(load(p + k), '\n');
        unsigned count = lfs.total();
        if (count >= left)
            break;
        left -= count;
    }
    for (; p < end; p += window) {
        std::uint64_t lfs =
            mask_of(equal(load(p), '\n')) & bits_below(static_cast<std::size_t>(end - p));
        std::size_t count = bits_in(lfs);
        if (count >= left) {
            for (std::size_t k = 1; k < left; ++k)
                lfs &= lfs - 1;
            return {p + __builtin_ctzll(lfs) + 1, 0};
        }
        left -= count;
    }
    return {end, left};
}

// The set's kernels; needs comes from the build (VESPIK_NEEDS).
constexpr kernels kernels_named(const char *name, const char *needs) {
    return {name, needs, expand, summarize, plain_lines, first_odd, skip_lines};
}
