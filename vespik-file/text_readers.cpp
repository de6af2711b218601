#include "text_readers.h"

#include "sayings_file.h"
#include "text_problems.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

// The whole library is in its header: nothing to link, on any platform.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vespik_file {

namespace {

// The text in blocks, each written to the copy too when there is one, and
// each summed: two readings of a text agree only if their sums do.
class blocks {
  public:
    blocks(std::FILE *in, std::FILE *copy, text_reading &reading)
        : in(in), copy(copy), reading(reading), buffer(new unsigned char[size]) {
        XXH3_64bits_reset(&sum);
    }
    // The sum of every byte read so far.
    std::uint64_t digest() const {
        return XXH3_64bits_digest(&sum);
    }
    // The first block, read ahead and handed out again by next.
    std::pair<const unsigned char *, std::size_t> first() {
        if (!primed) {
            primed = next(first_start, first_end);
            held = primed;
        }
        return {first_start, static_cast<std::size_t>(first_end - first_start)};
    }
    // The next block, or false at the end of the text or after a failed read.
    bool next(const unsigned char *&p, const unsigned char *&end) {
        if (held) {
            held = false;
            p = first_start;
            end = first_end;
            return true;
        }
        if (done)
            return false;
        std::size_t got = std::fread(buffer.get(), 1, size, in);
        if (got < size) {
            done = true;
            if (std::ferror(in))
                reading.read_error = errno != 0 ? errno : EIO;
        }
        reading.bytes += got;
        XXH3_64bits_update(&sum, buffer.get(), got);
        if (copy != nullptr && got != 0 && reading.copy_error == 0 &&
            std::fwrite(buffer.get(), 1, got, copy) != got)
            reading.copy_error = errno != 0 ? errno : EIO;
        p = buffer.get();
        end = p + got;
        return got != 0;
    }

  private:
    static constexpr std::size_t size = 1 << 17;
    XXH3_state_t sum; // first: it is aligned to 64 bytes
    std::FILE *in;
    std::FILE *copy;
    text_reading &reading;
    std::unique_ptr<unsigned char[]> buffer;
    bool done = false;
    bool primed = false, held = false;
    const unsigned char *first_start = nullptr, *first_end = nullptr;
};

// What a quick sweep tells of a piece of a line: whether it holds bytes of
// 0x80 and up, and whether it may hold control bytes (any byte below 0x20,
// TAB too, or 0x7F, or a false alarm beside a byte of 0x80 and up).
struct sweep {
    bool high = false, maybe_control = false;
};

sweep sweep_of(const unsigned char *p, std::size_t size) {
    constexpr std::uint64_t ones = 0x0101010101010101u, tops = 0x8080808080808080u;
    std::uint64_t any = 0, low = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, p + i, 8);
        any |= x;
        // A top bit for each byte below first_printable, and for each DEL
        // (one more than it is below 0x80); bytes of 0x80 and up may set others.
        std::uint64_t dels = x ^ (del * ones);
        low |= ((x - first_printable * ones) | (dels - ones)) & ~x;
    }
    for (; i < size; ++i) {
        any |= p[i];
        low |= p[i] < first_printable || p[i] == del ? tops : 0;
    }
    return {(any & tops) != 0, (low & tops) != 0};
}

// Hands to the packer the bytes below 0x80: those above are refused, and
// met here only when the text changed since a reading that found none.
void put_seven_bits(packer &to, const unsigned char *p, std::size_t size, bool high) {
    if (!high) {
        to.put(p, size);
        return;
    }
    const unsigned char *from = p;
    for (const unsigned char *q = p; q < p + size; ++q) {
        if (*q >= 0x80) {
            to.put(from, static_cast<std::size_t>(q - from));
            from = q + 1;
        }
    }
    to.put(from, static_cast<std::size_t>(p + size - from));
}

// One saying per line. A line goes whole to the packer, as it stands in the
// block, and what is to be said of it comes from a quick sweep; only a line
// with bytes of 0x80 and up is looked at byte by byte.
class line_reading {
  public:
    line_reading(text_rules &rules, packer *to) : rules(rules), to(to) {}

    void read(blocks &text, place &end) {
        static const unsigned char cr = '\r';
        const unsigned char *p, *stop;
        bool held_cr = false; // a CR ends the last block: a line end if an LF follows
        while (text.next(p, stop)) {
            if (held_cr) {
                held_cr = false;
                if (*p == '\n') {
                    end_line(true);
                    ++p;
                } else {
                    content(&cr, 1);
                }
            }
            while (p < stop) {
                auto lf = static_cast<const unsigned char *>(
                    std::memchr(p, '\n', static_cast<std::size_t>(stop - p)));
                const unsigned char *line_end = lf != nullptr ? lf : stop;
                if (line_end > p && line_end[-1] == '\r') {
                    --line_end;
                    held_cr = lf == nullptr;
                }
                if (line_end > p)
                    content(p, static_cast<std::size_t>(line_end - p));
                if (lf == nullptr)
                    break;
                end_line(true);
                p = lf + 1;
            }
        }
        if (held_cr)
            content(&cr, 1);
        // A line cut short by the end of the text still counts, and gets its LF.
        end = {line, column + 1};
        if (in_line)
            end_line(false);
    }

  private:
    void begin(int first, bool line_ends) {
        in_line = true;
        first_byte = first;
        rules.line_begins({line, 1}, first, line_ends);
    }

    void content(const unsigned char *p, std::size_t size) {
        if (!in_line)
            begin(p[0], false);
        sweep swept = sweep_of(p, size);
        bool high = swept.high;
        if (swept.maybe_control && !control_found) {
            for (std::size_t i = 0; i < size; ++i) {
                if (is_control(p[i])) {
                    rules.control_in_line({line, column + i + 1}, p[i]);
                    control_found = true;
                    break;
                }
            }
        }
        if (high || rules.waiting())
            for (std::size_t i = 0; i < size; ++i)
                if (rules.wants(p[i]))
                    rules.eight_bit_byte(p[i], {line, column + i + 1});
        // Sayings rarely start with white space: this mostly looks at one byte.
        for (std::size_t i = 0; blank && i < size; ++i)
            blank = is_space(p[i]);
        column += size;
        last_byte = p[size - 1];
        if (to != nullptr && !rules.refused())
            put_seven_bits(*to, p, size, high);
    }

    // terminated: by LF or CR LF, not by the end of the text.
    void end_line(bool terminated) {
        if (!in_line)
            begin(0, true);
        rules.eight_bit_line_ends();
        rules.line_ends({{line, column}, blank, terminated, first_byte, last_byte});
        control_found = false;
        if (to != nullptr && !rules.refused())
            to->end_saying();
        in_line = false;
        blank = true;
        column = 0;
        if (terminated)
            ++line;
    }

    text_rules &rules;
    packer *to;
    std::uint64_t line = 1;
    std::uint64_t column = 0; // bytes of the line so far
    bool in_line = false;
    bool blank = true;           // the line holds only white space so far
    bool control_found = false;  // and a control byte, warned of
    int first_byte = 0;          // of the line
    unsigned char last_byte = 0; // of the line so far
};

// The text byte by byte, over its blocks.
class byte_reader {
  public:
    explicit byte_reader(blocks &text) : text(text) {}
    int get() {
        if (p == end && !text.next(p, end))
            return EOF;
        return *p++;
    }

  private:
    blocks &text;
    const unsigned char *p = nullptr, *end = nullptr;
};

// The sayings of entries, as they are made: bytes gathered for the packer,
// and whether the entry, made one line, is the delimiter.
class entry_sink {
  public:
    entry_sink(text_rules &rules, const std::string &delimiter, packer *to)
        : rules(rules), delimiter(delimiter), to(to) {}
    void begin(place at) {
        rules.entry_begins(at);
        begun = at;
        matched = 0;
        like_delimiter = true;
    }
    void put(unsigned char c) {
        if (like_delimiter)
            like_delimiter =
                matched < delimiter.size() && c == static_cast<unsigned char>(delimiter[matched++]);
        if (c >= first_code || to == nullptr || rules.refused())
            return;
        if (held == sizeof gathered)
            hand_over();
        gathered[held++] = c;
    }
    void end(bool joined, bool reshaped) {
        rules.entry_ends({begun, like_delimiter && matched == delimiter.size(), joined, reshaped});
        if (to == nullptr || rules.refused())
            return;
        hand_over();
        to->end_saying();
    }

  private:
    void hand_over() {
        to->put(gathered, held);
        held = 0;
    }
    text_rules &rules;
    const std::string &delimiter;
    packer *to;
    place begun;             // where the entry's saying begins
    std::size_t matched = 0; // bytes of it, all like the delimiter's so far
    bool like_delimiter = false;
    unsigned char gathered[4096] = {};
    std::size_t held = 0;
};

// How an entry changes as it is made one line: whether its text stood on
// several lines, and whether its white space was other than one blank
// between words (a CR before an LF is a line end, not white space).
class entry_shape {
  public:
    void blank(unsigned char c) {
        ++run;
        others += c != ' ';
        before_lf += lines == 0;
        ++since_lf;
        last_cr = c == '\r';
    }
    void line_end() {
        if (last_cr) {
            --run;
            --others;
            before_lf -= lines == 0;
        }
        ++lines;
        since_lf = 0;
        last_cr = false;
    }
    // A byte of text: first, the entry's first.
    void text(bool first) {
        if (first)
            reshaped = since_lf != 0;
        else if (lines == 0 && run != 0)
            reshaped = reshaped || run != 1 || others != 0;
        else if (lines != 0)
            reshaped = reshaped || run != 0;
        joined = joined || (!first && lines != 0);
        run = others = before_lf = since_lf = lines = 0;
        last_cr = false;
    }
    // The entry ends: blanks after its last text, before a line end, count.
    std::pair<bool, bool> end() {
        std::pair<bool, bool> found{joined, reshaped || before_lf != 0};
        *this = {};
        return found;
    }

  private:
    bool joined = false, reshaped = false;
    // The white space since the last byte of text: blanks, those other than
    // a space, those before its first line end, those since its last one.
    std::uint64_t run = 0, others = 0, before_lf = 0, since_lf = 0, lines = 0;
    bool last_cr = false;
};

// One saying per entry: the entries stand between lines that are exactly the
// delimiter. Each entry's lines are joined, white space made single blanks.
// A line is held only while it may still turn out to be a delimiter.
void read_entries(byte_reader &text, const std::string &delimiter, entry_sink &sink,
                  text_rules &rules, place &end) {
    place at{1, 0};
    bool entry_open = false, gap = false;
    bool control_found = false; // in the line
    entry_shape shape;
    auto content = [&](unsigned char c, place where) {
        if (rules.wants(c))
            rules.eight_bit_byte(c, where);
        // White space is made blanks: only other control bytes are kept.
        if (is_control(c) && !is_space(c) && !control_found) {
            rules.control_in_line(where, c);
            control_found = true;
        }
        if (is_space(c)) {
            gap = true;
            shape.blank(c);
            return;
        }
        shape.text(!entry_open);
        if (!entry_open) {
            sink.begin(where);
            entry_open = true;
        } else if (gap) {
            sink.put(' ');
        }
        gap = false;
        sink.put(c);
    };
    auto end_entry = [&] {
        auto [joined, reshaped] = shape.end();
        if (entry_open)
            sink.end(joined, reshaped);
        entry_open = gap = false;
    };
    std::size_t held = 0; // bytes of the line that match the delimiter so far
    bool held_cr = false; // and a CR after all of it
    bool holding = true;  // the line may still be a delimiter
    auto release = [&] {
        for (std::size_t i = 0; i < held; ++i)
            content(static_cast<unsigned char>(delimiter[i]), {at.line, i + 1});
        if (held_cr)
            content('\r', {at.line, held + 1});
        holding = false;
    };
    auto is_delimiter = [&] { return holding && held == delimiter.size(); };
    bool in_line = false;
    for (int c; (c = text.get()) != EOF;) {
        ++at.column;
        in_line = true;
        if (c == '\n') {
            if (is_delimiter()) {
                rules.delimiter_line();
                end_entry();
            } else {
                if (holding)
                    release();
                gap = true;
                shape.line_end();
            }
            rules.eight_bit_line_ends();
            control_found = false;
            ++at.line;
            at.column = 0;
            held = 0;
            held_cr = false;
            holding = true;
            in_line = false;
            continue;
        }
        if (holding) {
            if (!held_cr && held < delimiter.size() &&
                c == static_cast<unsigned char>(delimiter[held])) {
                ++held;
                continue;
            }
            if (!held_cr && held == delimiter.size() && c == '\r') {
                held_cr = true;
                continue;
            }
            release();
        }
        content(static_cast<unsigned char>(c), at);
    }
    end = {at.line, at.column + 1};
    if (in_line && is_delimiter())
        rules.delimiter_line();
    if (in_line && !is_delimiter() && holding)
        release();
    rules.eight_bit_line_ends();
    end_entry();
}

} // namespace

text_reading read_text(std::FILE *in, const std::optional<std::string> &delimiter,
                       const reporter &report, packer *to, std::FILE *copy, const text_place &among,
                       bool last, const std::string &not_text_hint) {
    text_reading reading;
    text_rules rules(report, among, last, delimiter ? &*delimiter : nullptr, not_text_hint);
    blocks text(in, copy, reading);
    auto [start, size] = text.first();
    if (rules.take_start(start, size)) {
        place end;
        if (delimiter) {
            byte_reader bytes(text);
            entry_sink sink(rules, *delimiter, to);
            read_entries(bytes, *delimiter, sink, rules, end);
        } else {
            line_reading lines(rules, to);
            lines.read(text, end);
        }
        rules.text_ends(end, reading.read_error != 0);
    }
    reading.after = rules.place_after();
    reading.findings = rules.findings_count();
    reading.refused = rules.refused();
    reading.digest = text.digest();
    return reading;
}

} // namespace vespik_file
