#include "pack.h"

#include "platform.h"
#include "sayings_file.h"
#include "vespik_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace vespik_file {

namespace {

// The table's words by their last letter, for the packer's search.
struct word_index {
    std::size_t length[word_count];
    std::size_t longest = 0;
    std::vector<int> ending_in[128];

    word_index() {
        for (int k = 0; k < word_count; ++k) {
            length[k] = std::strlen(w[k]);
            longest = std::max(longest, length[k]);
            ending_in[static_cast<unsigned char>(w[k][length[k] - 1])].push_back(k);
        }
    }
};

const word_index &words() {
    static const word_index index;
    return index;
}

} // namespace

line_packer::line_packer(std::FILE *out, std::size_t batch)
    : out(out), batch(batch < 1 ? 1 : batch), limit(this->batch), cost{0}, choice{0} {}

// Finds the cheapest way to reach position n of text: its last byte as a
// literal, or any word that ends there.
void line_packer::relax(std::size_t n) {
    unsigned char last = text[n - 1];
    cost[n] = cost[n - 1] + 1;
    choice[n] = last;
    for (int k : words().ending_in[last]) {
        std::size_t length = words().length[k];
        if (length <= n && cost[n - length] + 1 < cost[n] &&
            text[n - length] == static_cast<unsigned char>(w[k][0]) &&
            std::memcmp(&text[n - length], w[k], length) == 0) {
            cost[n] = cost[n - length] + 1;
            choice[n] = static_cast<unsigned char>(first_code + k);
        }
    }
}

void line_packer::put(unsigned char c) {
    text.push_back(c);
    cost.push_back(0);
    choice.push_back(0);
    relax(text.size());
    if (text.size() >= limit)
        try_to_commit();
}

// Every later path starts from one of the last few positions (no word is
// longer than that), so a position through which the best path to each of
// them runs is on the best path of the whole line, wherever it ends: the parse
// up to it is final and can go out. The best path here is the one that the
// search over the whole line would pick, so the result does not depend on
// when this runs (short of the fallback below, which keeps it as short).
void line_packer::try_to_commit() {
    const auto &index = words();
    std::size_t n = text.size();
    std::size_t low = n + 1 >= index.longest ? n + 1 - index.longest : 0;
    std::size_t frontier = n + 1 - low;
    auto step = [&](std::size_t f) {
        return choice[f] < first_code ? 1 : index.length[choice[f] - first_code];
    };
    std::vector<std::uint8_t> on_paths(n + 1, 0);
    for (std::size_t f = low; f <= n; ++f)
        for (std::size_t i = f;; i -= step(i)) {
            ++on_paths[i];
            if (i == 0)
                break;
        }
    std::size_t cut = low;
    while (cut > 0 && on_paths[cut] != frontier)
        --cut;
    if (cut == 0 && n >= fallback)
        cut = shared_cut();
    if (cut > 0) {
        emit(cut);
        // The rest is searched again from the cut, so that its paths all start there.
        text.erase(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut));
        cost.assign(text.size() + 1, 0);
        choice.assign(text.size() + 1, 0);
        for (std::size_t i = 1; i <= text.size(); ++i)
            relax(i);
    }
    limit = std::max(batch, 2 * text.size() + 1);
}

// Where the best paths keep apart for long, any position that lies on some
// cheapest path to each frontier position will do: the parse stays optimal,
// though another of the equally short ones may be chosen.
std::size_t line_packer::shared_cut() const {
    const auto &index = words();
    std::size_t n = text.size();
    std::size_t low = n + 1 >= index.longest ? n + 1 - index.longest : 0;
    std::vector<std::uint16_t> reaches(n + 1, 0); // which frontier positions it leads to
    std::uint16_t all = 0;
    for (std::size_t f = low; f <= n; ++f) {
        reaches[f] = static_cast<std::uint16_t>(1u << (f - low));
        all = static_cast<std::uint16_t>(all | reaches[f]);
    }
    for (std::size_t f = n; f > 0; --f) {
        if (reaches[f] == 0)
            continue;
        if (cost[f - 1] + 1 == cost[f])
            reaches[f - 1] = static_cast<std::uint16_t>(reaches[f - 1] | reaches[f]);
        for (int k : index.ending_in[text[f - 1]]) {
            std::size_t length = index.length[k];
            if (length <= f && cost[f - length] + 1 == cost[f] &&
                std::memcmp(&text[f - length], w[k], length) == 0)
                reaches[f - length] = static_cast<std::uint16_t>(reaches[f - length] | reaches[f]);
        }
    }
    std::size_t cut = low;
    while (cut > 0 && reaches[cut] != all)
        --cut;
    return cut;
}

void line_packer::emit(std::size_t upto) {
    std::vector<unsigned char> path;
    for (std::size_t i = upto; i > 0;) {
        unsigned char c = choice[i];
        path.push_back(c);
        i -= c < first_code ? 1 : words().length[c - first_code];
    }
    std::reverse(path.begin(), path.end());
    if (!path.empty())
        std::fwrite(path.data(), 1, path.size(), out);
}

void line_packer::end_line() {
    emit(text.size());
    text.clear();
    cost.assign(1, 0);
    choice.assign(1, 0);
    limit = batch;
}

std::string empty_saying(bool white_space) {
    return white_space
               ? "the saying is only white space: when vespik chooses it, it prints only blanks"
               : "empty saying (a blank line): when vespik chooses it, it prints only an empty "
                 "line";
}

std::string hex(int c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return text;
}

std::string counted(std::uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string more_lines(std::uint64_t n, const char *what) {
    return counted(n, "more line holds ", "more lines hold ") + what + ", the first of them here";
}

namespace {

// A file for the body, which has to wait until the count that heads it is known.
struct closer {
    void operator()(std::FILE *f) const {
        std::fclose(f);
    }
};
using scratch = std::unique_ptr<std::FILE, closer>;

// The text in blocks, byte by byte: no call into the stream per byte.
class text_reader {
  public:
    explicit text_reader(std::FILE *in) : in(in) {}
    int peek() {
        if (at == got && !fill())
            return EOF;
        return buffer[at];
    }
    int get() {
        int c = peek();
        if (c != EOF)
            ++at;
        return c;
    }

  private:
    bool fill() {
        at = 0;
        got = std::fread(buffer, 1, sizeof buffer, in);
        return got > 0;
    }
    std::FILE *in;
    unsigned char buffer[1 << 16] = {};
    std::size_t at = 0, got = 0;
};

// What pack has to say about its text, and whether any of it refuses the text.
struct text_findings {
    const reporter &report;
    bool refused = false;
    void error(place at, const std::string &what) {
        report({at.line, at.column, "error", what});
        refused = true;
    }
    void warning(place at, const std::string &what) {
        report({at.line, at.column, "warning", what});
    }
};

// The few characters beyond 7 bits that text picks up without its writer
// noticing, named by what they look like.
struct known_character {
    std::uint32_t code;
    const char *name;
};
constexpr known_character known_characters[] = {
    {0x00A0, "no-break space"},
    {0x2013, "en dash"},
    {0x2014, "em dash"},
    {0x2018, "curly opening single quote"},
    {0x2019, "curly closing single quote or apostrophe"},
    {0x201C, "curly opening double quote"},
    {0x201D, "curly closing double quote"},
    {0x2026, "ellipsis, three dots as one character"},
    {0xFEFF, "byte order mark"},
};

std::string code_point(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// Reports each line that holds a byte of 0x80 or above, at the first such
// byte, named as a UTF-8 character where the bytes make one; past the first
// few lines only counts them. It is given the bytes that it wants, in order.
class eight_bit_lines {
  public:
    explicit eight_bit_lines(text_findings &findings) : findings(findings) {}

    bool wants(unsigned char c) const {
        return c >= 0x80 || missing != 0;
    }
    void put(unsigned char c, place at) {
        if (missing != 0) {
            if ((c & 0xC0) == 0x80) {
                code = code << 6 | (c & 0x3Fu);
                if (--missing == 0)
                    character_ends();
                return;
            }
            missing = 0;
            found(false); // cut short by c, which stands on its own
        }
        if (c < 0x80)
            return;
        lead = c;
        lead_at = at;
        if (c >= 0xC2 && c <= 0xF4) {
            length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            missing = length - 1;
            code = c & (0x7Fu >> length);
        } else {
            found(false);
        }
    }
    void end_line() {
        if (missing != 0) {
            missing = 0;
            found(false);
        }
        line_found = false;
    }
    // The count of the lines not shown, then one hint for all of them.
    void finish() {
        if (lines > listed_lines)
            findings.error(first_not_shown,
                           more_lines(lines - listed_lines, "bytes of 0x80 or above"));
        if (lines == 0)
            return;
        // iconv needs to know the encoding; UTF-8 it takes only when all of the text is.
        std::string advice = "a sayings file holds 7-bit text only, since bytes of 0x80 and up "
                             "stand for words; ";
        if (all_utf8)
            advice += "to convert UTF-8 text, try iconv -f UTF-8 -t ASCII//TRANSLIT";
        else if (any_utf8)
            advice += "the text is UTF-8 but for the bytes named as not: mend those, then try "
                      "iconv -f UTF-8 -t ASCII//TRANSLIT";
        else
            advice += "the text is not UTF-8: if it is Latin-1, try iconv -f LATIN1 -t "
                      "ASCII//TRANSLIT";
        findings.report({0, 0, "hint", advice});
    }

  private:
    void character_ends() {
        std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        found(code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF));
    }
    void found(bool utf8) {
        all_utf8 = all_utf8 && utf8;
        any_utf8 = any_utf8 || utf8;
        if (line_found)
            return;
        line_found = true;
        if (++lines > listed_lines) {
            if (lines == listed_lines + 1)
                first_not_shown = lead_at;
            return;
        }
        if (!utf8) {
            findings.error(lead_at, "byte " + hex(lead) +
                                        " is not 7-bit text, nor part of a UTF-8 character");
            return;
        }
        if (code == 0xFEFF && lead_at.line == 1 && lead_at.column == 1) {
            findings.error(lead_at,
                           "the text starts with a UTF-8 byte order mark, which is not 7-bit text");
            return;
        }
        std::string name;
        for (const auto &k : known_characters)
            if (k.code == code)
                name = std::string(" (") + k.name + ")";
        findings.error(lead_at, "character " + code_point(code) + name + " is not 7-bit text");
    }

    text_findings &findings;
    std::uint64_t lines = 0; // lines found so far
    bool line_found = false; // in the current line
    bool all_utf8 = true, any_utf8 = false;
    place first_not_shown;
    unsigned char lead = 0; // the byte that began the character, and where
    place lead_at;
    int length = 0, missing = 0; // bytes of the character, and those still to come
    std::uint32_t code = 0;
};

// Where the sayings go: packed into body, one per line, counted. Once the
// text is refused nothing more is packed, but the sayings are still counted.
class saying_sink {
  public:
    saying_sink(std::FILE *body, text_findings &findings)
        : packer(body), body(body), findings(findings) {}
    void begin(place at) {
        if (sayings++ == most_sayings)
            findings.error(at, "more than 32767 sayings: a sayings file holds at most 32767");
    }
    void put(unsigned char c) {
        if (c < first_code && !findings.refused)
            packer.put(c);
    }
    void end() {
        if (!findings.refused) {
            packer.end_line();
            std::putc('\n', body);
        }
    }
    long sayings = 0;

  private:
    line_packer packer;
    std::FILE *body;
    text_findings &findings;
};

// One saying per line.
void read_lines_of_text(text_reader &text, saying_sink &sink, text_findings &findings,
                        eight_bit_lines &eight_bit, place &end) {
    place at{1, 0};
    bool in_line = false, blank = true;
    auto end_line = [&] {
        eight_bit.end_line();
        if (blank && at.line > 1)
            findings.warning({at.line, 1}, empty_saying(at.column > 1));
        sink.end();
        in_line = false;
        blank = true;
    };
    for (int c; (c = text.get()) != EOF;) {
        ++at.column;
        bool line_ends = c == '\n' || (c == '\r' && text.peek() == '\n');
        if (!in_line) {
            in_line = true;
            sink.begin({at.line, 1});
            if (at.line == 1 && line_ends)
                findings.error(at, "the first saying is empty: the count at the head of the file "
                                   "would swallow the empty line");
            else if (at.line == 1 && is_space(c))
                findings.error(at, "the first saying starts with white space (byte " + hex(c) +
                                       "): the count at the head of the file would swallow it");
        }
        if (line_ends) {
            if (c == '\r')
                text.get();
            end_line();
            ++at.line;
            at.column = 0;
            continue;
        }
        auto byte = static_cast<unsigned char>(c);
        if (eight_bit.wants(byte))
            eight_bit.put(byte, at);
        blank = blank && is_space(c);
        sink.put(byte);
    }
    // A line cut short by the end of the text still counts, and gets its LF.
    end = {at.line, at.column + 1};
    if (in_line)
        end_line();
}

// One saying per entry: the entries stand between lines that are exactly the
// delimiter. Each entry's lines are joined, white space made single blanks.
// A line is held only while it may still turn out to be a delimiter.
void read_entries_of_text(text_reader &text, const std::string &delimiter, saying_sink &sink,
                          eight_bit_lines &eight_bit, place &end) {
    place at{1, 0};
    bool entry_open = false, gap = false;
    auto content = [&](unsigned char c, place where) {
        if (eight_bit.wants(c))
            eight_bit.put(c, where);
        if (is_space(c)) {
            gap = true;
            return;
        }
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
        if (entry_open)
            sink.end();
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
                end_entry();
            } else {
                if (holding)
                    release();
                gap = true;
            }
            eight_bit.end_line();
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
    if (in_line && !is_delimiter() && holding)
        release();
    eight_bit.end_line();
    end_entry();
}

// Packs the text of in into body, reporting what is wrong with it. Returns
// the number of sayings, or -1 after a refusal or with *why set after a
// failed read.
long pack_body(std::FILE *in, const std::string &name, std::FILE *body, const reporter &report,
               failure *why, const std::optional<std::string> &delimiter) {
    text_findings findings{report};
    eight_bit_lines eight_bit(findings);
    saying_sink sink(body, findings);
    text_reader text(in);
    place end;
    if (delimiter)
        read_entries_of_text(text, *delimiter, sink, eight_bit, end);
    else
        read_lines_of_text(text, sink, findings, eight_bit, end);
    if (std::ferror(in)) {
        *why = {name, errno, ""};
        return -1;
    }
    if (sink.sayings < 2)
        findings.error(end, sink.sayings == 0
                                ? "no sayings: a sayings file needs at least 2"
                                : "only one saying: a sayings file needs at least 2, since "
                                  "vespik never prints the last one left");
    eight_bit.finish();
    return findings.refused ? -1 : sink.sayings;
}

} // namespace

bool pack(std::FILE *in, const std::string &name, output_file &out, const reporter &report,
          failure *why, const std::optional<std::string> &delimiter) {
    // Failures of the scratch file name where it is kept: a full /tmp is no
    // fault of OUT's.
    std::string directory;
    scratch body(platform::scratch_file(&directory));
    int cause = errno; // before the message is put together
    const std::string where = "scratch space in " + directory;
    if (body == nullptr) {
        *why = {where, cause, ""};
        return false;
    }
    long sayings = pack_body(in, name, body.get(), report, why, delimiter);
    if (sayings < 0)
        return false;
    if (std::fflush(body.get()) != 0 || std::ferror(body.get())) {
        *why = {where, errno, ""};
        return false;
    }
    if (!out.open(why))
        return false;
    std::FILE *to = out.stream();
    std::fprintf(to, "%ld\n", sayings);
    std::rewind(body.get());
    char buffer[65536];
    int write_error = 0;
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, body.get())) > 0;) {
        if (std::fwrite(buffer, 1, n, to) != n) {
            write_error = errno != 0 ? errno : EIO;
            break;
        }
    }
    if (std::ferror(body.get())) {
        *why = {where, errno, ""};
        return false;
    }
    return out.commit(write_error, why);
}

} // namespace vespik_file
