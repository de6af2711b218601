#include "print_pass/pass.h"

#include "print_pass/kernels.h"
#include "sayings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The pass works on whole blocks. A run of unchosen lines is skipped by
// counting its LFs; a run of chosen ones is expanded as one range, in chunks,
// its LFs put out twice (the line's own and the empty line after it). The
// buffers are static: no memory grows with the file. Output is flushed at
// 64 KiB, so that a block of nothing but the longest word's code, which
// fills the buffer to the flush mark and a chunk's expansion past it,
// still leaves the process well below 2 MiB.
constexpr std::size_t out_size = 1 << 16;
using print_pass::chunk;
using print_pass::slack;

// Both start on a cache line: the kernel's copy into a block that does not
// takes about a tenth longer.
alignas(64) unsigned char in[print_block_size + slack];
// Room for one chunk expanded past the flush mark.
alignas(64) char out_buffer[out_size + print_pass::longest * chunk + slack];
int write_error; // errno of the write that failed; later output is not attempted

void flush(const char *end, std::FILE *out) {
    auto size = static_cast<std::size_t>(end - out_buffer);
    if (size != 0 && write_error == 0 && std::fwrite(out_buffer, 1, size, out) != size)
        write_error = errno != 0 ? errno : EIO;
}

// Blocks end where the file's own blocks end, so each costs one read (a part
// of the first may already stand in the stream's buffer).
// ftello, not ftell: a long may have 32 bits, its off_t has 64 (see CMakeLists.txt).
std::int64_t position(std::FILE *fin) {
    std::int64_t at = ftello(fin);
    return at > 0 ? at : 0;
}

std::size_t block_from(std::int64_t at, std::size_t size) {
    return size - static_cast<std::size_t>(at % static_cast<std::int64_t>(size));
}

std::size_t first_block(std::FILE *fin) {
    return block_from(position(fin), print_block_size);
}

std::size_t print_block_from(std::int64_t at) {
    constexpr auto small_part = static_cast<std::int64_t>(print_small_part);
    return block_from(at, at < small_part ? print_small_block : print_block_size);
}

// From p, a byte of the unchosen line *index, past the LF of every unchosen
// line that follows, to the first byte of the next chosen line, of the line
// after last, or to end; *index becomes the number of that line. *next is
// that line's number, found again only once *index has passed it: a run of
// unchosen lines may span many blocks.
const unsigned char *past_unchosen(const print_pass::kernels &k, const unsigned char *p,
                                   const unsigned char *end, const std::int16_t *order,
                                   std::int16_t *index, std::int16_t last, std::int16_t *next) {
    if (*next < *index) {
        *next = *index;
        while (*next <= last && order[*next] == 0)
            ++*next;
    }
    auto lines = static_cast<std::size_t>(*next - *index);
    print_pass::skipped s = k.skip_lines(p, end, lines);
    *index = static_cast<std::int16_t>(*index + static_cast<std::int16_t>(lines - s.lines));
    return s.next;
}

// The pass of both print_sayings (chosen lines, an empty line after each)
// and expand_sayings (every line, nothing added).
template <bool every_line>
pass_result pass(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                 std::FILE *out) {
    const print_pass::kernels &k = print_pass::chosen();
    const print_pass::expansions &table = print_pass::expansion_table(!every_line);
    write_error = 0;
    char *o = out_buffer;
    char *const o_mark = out_buffer + out_size;
    // No line after the last chosen one can print: from there on the file is
    // only read. The line number thus stops there and never wraps.
    std::int16_t last = static_cast<std::int16_t>(available - 1);
    while (!every_line && last >= 0 && order[last] == 0)
        --last;
    std::int16_t index = 0;
    std::int16_t next = -1; // the chosen line that a run of unchosen ones leads to
    // The chosen lines from index on still to print; with every line, more than any file holds.
    std::size_t lines = every_line ? SIZE_MAX : 0;
    pass_result result;
    std::int64_t at = position(fin);
    for (;;) {
        std::size_t want = print_block_from(at);
        std::size_t got = std::fread(in, 1, want, fin);
        // A short block is the end of the file or a read error; what did arrive is still printed.
        bool short_block = got < want;
        if (short_block && std::ferror(fin))
            result.read_error = errno != 0 ? errno : EIO;
        at += static_cast<std::int64_t>(got);
        const unsigned char *p = in;
        const unsigned char *end = in + got;
        while (p < end && (every_line || index <= last)) {
            if (!every_line && lines == 0) {
                if (order[index] == 0) {
                    p = past_unchosen(k, p, end, order, &index, last, &next);
                    continue;
                }
                // The chosen lines from here on make one range, however many blocks it takes.
                std::int16_t after = index;
                while (after <= last && order[after] != 0)
                    ++after;
                lines = static_cast<std::size_t>(after - index);
            }
            if (o >= o_mark) {
                flush(o, out);
                o = out_buffer;
            }
            std::size_t before = lines;
            print_pass::expanded e =
                k.expand(p, std::min(chunk, static_cast<std::size_t>(end - p)), o, table, &lines);
            if (!every_line)
                index = static_cast<std::int16_t>(index + (before - lines));
            p = e.next;
            o = e.end;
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

byte_summary summarize_bytes(const unsigned char *bytes, std::size_t size) {
    return print_pass::chosen().summarize(bytes, size);
}

int read_lines(std::FILE *fin, line_piece_handler take, void *context) {
    return read_lines(fin, take, nullptr, context);
}

std::size_t first_no_text(const unsigned char *bytes, std::size_t size) {
    return print_pass::chosen().first_odd(bytes, size);
}

int read_lines(std::FILE *fin, line_piece_handler take, plain_lines_handler plain, void *context,
               std::uint64_t split_at) {
    const print_pass::kernels &k = print_pass::chosen();
    bool within_line = false; // the block goes on with a line begun before it
    std::uint64_t line = 0;   // lines handed over
    std::size_t want = first_block(fin);
    for (;;) {
        std::size_t got = std::fread(in, 1, want, fin);
        bool short_block = got < want;
        int error = short_block && std::ferror(fin) ? (errno != 0 ? errno : EIO) : 0;
        want = print_block_size;
        const unsigned char *p = in;
        const unsigned char *end = in + got;
        while (p < end) {
            if (plain != nullptr && !within_line) {
                std::uint64_t most = line < split_at ? split_at - line : UINT64_MAX;
                plain_run run;
                const unsigned char *rest = k.plain_lines(
                    p, end, most < SIZE_MAX ? static_cast<std::size_t>(most) : SIZE_MAX, &run);
                if (run.lines != 0) {
                    run.bytes = static_cast<std::uint64_t>(rest - p);
                    line += run.lines;
                    plain(context, run);
                }
                p = rest;
                if (p == end)
                    break;
            }
            auto lf = static_cast<const unsigned char *>(
                std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const unsigned char *stop = lf != nullptr ? lf : end;
            take(context, p, static_cast<std::size_t>(stop - p), lf != nullptr);
            p = lf != nullptr ? lf + 1 : end;
            within_line = lf == nullptr;
            line += lf != nullptr ? 1 : 0;
        }
        if (short_block)
            return error;
    }
}
