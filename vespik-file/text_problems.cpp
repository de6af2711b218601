#include "text_problems.h"

#include <cstdio>
#include <cstring>

namespace vespik_file {

namespace {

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

// The iconv command that converts text from an encoding to the nearest 7-bit
// text; //TRANSLIT finds it only in a UTF-8 locale, and writes ? elsewhere.
std::string iconv_from(const std::string &encoding) {
    return "LC_ALL=C.UTF-8 iconv -f " + encoding + " -t ASCII//TRANSLIT";
}

// At least four hex digits, so 0xA0 becomes U+00A0; even the largest 32-bit value fits the buffer.
std::string code_point(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

} // namespace

std::optional<wide_text> wide_text_of(const unsigned char *start, std::size_t size) {
    struct mark {
        const char *bytes;
        std::size_t size;
        const char *name, *order;
    };
    // UTF-32's little-endian mark begins with UTF-16's.
    static const mark marks[] = {{"\xFF\xFE\0\0", 4, "UTF-32", "little-endian"},
                                 {"\0\0\xFE\xFF", 4, "UTF-32", "big-endian"},
                                 {"\xFF\xFE", 2, "UTF-16", "little-endian"},
                                 {"\xFE\xFF", 2, "UTF-16", "big-endian"}};
    auto advice = [](const std::string &from) {
        return "a sayings file holds 7-bit text only; to convert the text, try " + iconv_from(from);
    };
    for (const auto &m : marks)
        if (size >= m.size && std::memcmp(start, m.bytes, m.size) == 0)
            return wide_text{std::string("the text is ") + m.name + " (" + m.order +
                                 ", from its byte order mark), not 7-bit text",
                             advice(m.name), true};
    std::size_t looked_at = size < 4096 ? size : 4096;
    std::size_t nul[4] = {0, 0, 0, 0}, bytes[4] = {0, 0, 0, 0}; // at each offset modulo 4
    for (std::size_t i = 0; i < looked_at; ++i) {
        nul[i % 4] += start[i] == 0;
        ++bytes[i % 4];
    }
    // Whether more than half of the bytes at the two offsets modulo 4 are NUL.
    auto mostly_nul = [&](const int(&offsets)[2]) {
        std::size_t of_them = nul[offsets[0]] + nul[offsets[1]];
        std::size_t all = bytes[offsets[0]] + bytes[offsets[1]];
        return all != 0 && 2 * of_them > all;
    };
    // A character of UTF-32 below U+10000 has two NULs at its top, where
    // UTF-16 has a letter every other pair: UTF-32 first. ASCII in UTF-16
    // has a NUL in each pair: after the letter when little-endian.
    struct pattern {
        int nul_at[2];
        std::size_t width;
        bool big;
        const char *name, *order, *iconv_name, *why;
    };
    static const pattern patterns[] = {
        {{2, 3},
         4,
         false,
         "UTF-32",
         "little",
         "UTF-32LE",
         "the top two of every four bytes are NUL"},
        {{0, 1}, 4, true, "UTF-32", "big", "UTF-32BE", "the top two of every four bytes are NUL"},
        {{1, 3}, 2, false, "UTF-16", "little", "UTF-16LE", "many of its bytes are NUL"},
        {{0, 2}, 2, true, "UTF-16", "big", "UTF-16BE", "many of its bytes are NUL"},
    };
    for (const auto &p : patterns) {
        if (!mostly_nul(p.nul_at))
            continue;
        // NULs are text of 16 or 32 bits only where the characters they make
        // are text: a program's or an index's numbers have NULs too.
        std::size_t units = looked_at / p.width, text = 0;
        for (std::size_t u = 0; u < units; ++u) {
            std::uint32_t code = 0;
            for (std::size_t k = 0; k < p.width; ++k)
                code |= static_cast<std::uint32_t>(start[u * p.width + k])
                        << 8 * (p.big ? p.width - 1 - k : k);
            text += is_space(static_cast<int>(code)) || is_printable(static_cast<int>(code)) ||
                    (code >= 0xA0 && code <= 0x2FFF);
        }
        if (10 * text <= 9 * units)
            return wide_text{"not text: many of its bytes are NUL, and the bytes beside them "
                             "make no characters: it looks like binary data, such as a program "
                             "or an index",
                             "", false};
        return wide_text{std::string("the text looks like ") + p.name + " (" + p.order +
                             "-endian: " + p.why + "), not 7-bit text",
                         advice(p.iconv_name), true};
    }
    return std::nullopt;
}

bool starts_with_count(const unsigned char *start, std::size_t size) {
    long count = 0;
    std::size_t i = 0;
    // Six digits at most, so count cannot overflow; a seventh digit then stands where the LF
    // should be, and the answer is false.
    for (; i < size && i < 6 && start[i] >= '0' && start[i] <= '9'; ++i)
        count = count * 10 + (start[i] - '0');
    if (i < size && start[i] == '\r')
        ++i;
    return i > 0 && i < size && start[i] == '\n' && head_usable(count);
}

void eight_bit_lines::put(unsigned char c, place at) {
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

void eight_bit_lines::end_line() {
    if (missing != 0) {
        missing = 0;
        found(false);
    }
    line_found = false;
}

void eight_bit_lines::finish() {
    if (!any_found)
        return;
    // iconv needs to know the encoding; UTF-8 it takes only when all of the text is.
    std::string advice = "a sayings file holds 7-bit text only, since bytes of 0x80 and up "
                         "stand for words; ";
    if (all_utf8)
        advice += "to convert UTF-8 text, try " + iconv_from("UTF-8");
    else if (any_utf8)
        advice += "the text is UTF-8 but for the bytes named as not: mend those, then try " +
                  iconv_from("UTF-8");
    else
        advice += "the text is not UTF-8: if it is Latin-1, try " + iconv_from("LATIN1");
    findings.say({0, 0, finding_kind::hint, advice});
}

void eight_bit_lines::character_ends() {
    // Refuses overlong forms: E0 80 AF decodes to 0x2F, below 0x800. Surrogates and values past
    // 0x10FFFF count as not UTF-8 either.
    std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    found(code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF));
}

void eight_bit_lines::found(bool utf8) {
    all_utf8 = all_utf8 && utf8;
    any_utf8 = any_utf8 || utf8;
    if (line_found)
        return;
    line_found = true;
    any_found = true;
    auto error = [&](const std::string &what) {
        findings.listed(line_kind::eight_bit_bytes, lead_at, finding_kind::error, what);
    };
    if (!utf8) {
        error("byte " + hex(lead) + " is not 7-bit text, nor part of a UTF-8 character");
        return;
    }
    if (code == 0xFEFF && lead_at.line == 1 && lead_at.column == 1) {
        error("the text starts with a UTF-8 byte order mark, which is not 7-bit text");
        return;
    }
    std::string name;
    for (const auto &k : known_characters)
        if (k.code == code)
            name = std::string(" (") + k.name + ")";
    error("character " + code_point(code) + name + " is not 7-bit text");
}

bool text_rules::take_start(const unsigned char *start, std::size_t size) {
    if (auto wide = wide_text_of(start, size)) {
        findings.error({1, 1}, wide->error);
        const std::string &hint = wide->is_text ? wide->hint : not_text_hint;
        if (!hint.empty())
            findings.say({0, 0, finding_kind::hint, hint});
        return false;
    }
    count_first = starts_with_count(start, size);
    return true;
}

void text_rules::saying_begins(place at) {
    if (head_usable(sayings) && !head_usable(sayings + 1)) {
        const std::string most = std::to_string(most_sayings);
        findings.error(at, "more than " + most + " sayings: a sayings file holds at most " + most);
    }
    ++sayings;
}

void text_rules::line_begins(place at, int first_byte, bool line_ends) {
    // The file's first saying, whichever text it stands in: the head would
    // swallow the white space it starts with.
    first_of_file = sayings == 0;
    saying_begins(at);
    if (!first_of_file)
        return;
    if (line_ends)
        findings.error(at, "the first saying is empty: the count at the head of the file would "
                           "swallow the empty line");
    else if (is_space(first_byte))
        findings.error(at, "the first saying starts with white space (byte " + hex(first_byte) +
                               "): the count at the head of the file would swallow it");
}

void text_rules::control_in_line(place at, unsigned char c) {
    findings.listed(line_kind::control_byte, at, finding_kind::warning, control_byte(c));
}

void text_rules::line_ends(const line_end &line) {
    // A line of one blank cut short by the end of the text is called empty,
    // as it always was. After a line of %, empty sayings are those between
    // entries, which -d % would not make: a warning of each would bury the
    // mend.
    if (line.blank && !first_of_file && !percent_line) {
        bool white = line.at.column >= (line.terminated ? 1u : 2u);
        findings.listed(white ? line_kind::white_saying : line_kind::empty_saying,
                        {line.at.line, 1}, finding_kind::warning, empty_saying(white));
    }
    // Unpacked, the CR would stand before the LF, and a reading of lines
    // takes CR LF for a line end.
    if (line.at.column != 0 && line.last_byte == '\r')
        findings.listed(line_kind::saying_ends_with_cr, line.at, finding_kind::warning,
                        "the saying ends with a CR: unpacked and packed again, it is taken for "
                        "a CR LF line end and lost");
    // A saying that is only % is never meant: the text is entries between lines of %.
    if (line.at.column == 1 && line.first_byte == '%' && !percent_line) {
        percent_line = true;
        findings.error({line.at.line, 1},
                       "a saying that is only %: the text looks like entries between lines of %");
        if (!hinted_at_percent) {
            hinted_at_percent = true;
            findings.say({0, 0, finding_kind::hint,
                          "to pack the entries between lines of %, each as one saying, say -d %"});
        }
    }
    first_of_file = false;
}

void text_rules::entry_begins(place at) {
    saying_begins(at);
}

void text_rules::entry_ends(const entry_end &entry) {
    joined += entry.joined;
    reshaped += entry.reshaped;
    // Unpacked, it would end an entry instead of being one.
    if (entry.is_delimiter)
        findings.error(entry.begun, "the entry is the delimiter " + *delimiter +
                                        " but for its white space: made one line it would be " +
                                        *delimiter +
                                        ", which unpack would take for a delimiter; to end an "
                                        "entry there, make the line exactly " +
                                        *delimiter);
}

void text_rules::eight_bit_byte(unsigned char c, place at) {
    if (sayings_file)
        return;
    // A sayings file's word codes after its count: the text is one already.
    if (c >= 0x80 && !any_eight_bit) {
        any_eight_bit = true;
        if (count_first && at.line > 1 && word_of(c) != nullptr) {
            sayings_file = true;
            findings.error(at, "byte " + hex(c) +
                                   " is a word code, and the first line a count: the text looks "
                                   "like a sayings file already (unpack it first, with "
                                   "vespik-file unpack)");
            return;
        }
    }
    eight_bit.put(c, at);
}

void text_rules::text_ends(place end, bool read_failed) {
    findings.cap.finish();
    if (read_failed)
        return;
    // A delimiter that no line is leaves one entry at most: that is what to mend.
    if (last && sayings < 2 && delimiter != nullptr && !delimiter_met)
        findings.error(end, "no line of the text is exactly " + *delimiter +
                                ", the delimiter that -d gives, so it holds one entry at most; "
                                "give -d the line that stands between the entries");
    else if (last && sayings < 2)
        findings.error(end, sayings == 0 ? "no sayings: a sayings file needs at least 2"
                                         : "only one saying: a sayings file needs at least 2, "
                                           "since vespik never prints the last one left");
    if (!sayings_file)
        eight_bit.finish();
    // Entries change shape unsaid otherwise: most of a collection's do.
    if ((joined != 0 || reshaped != 0) && !findings.refused) {
        std::string what;
        if (joined != 0)
            what = counted(joined, "entry was", "entries were") +
                   " joined from several lines into one";
        if (reshaped != 0)
            what += (what.empty() ? counted(reshaped, "entry", "entries") + " had"
                                  : ", and " + std::to_string(reshaped) + " had") +
                    " white space made single blanks";
        findings.say({0, 0, finding_kind::note,
                      what + ": a saying is one line (see ENTRIES SEPARATED BY % in "
                             "vespik-file(1))"});
    }
}

} // namespace vespik_file
