// Arbitrary text through pack: what pack accepts must unpack to the text
// again (CR LF read as LF, a last line given its LF), check clean and read
// back with the count vespik sees, with a warning for each blank saying and
// each line with control bytes;
// what it refuses is refused with errors of one line each, and only for a
// reason that the format really has (or for one that pack holds against it:
// text of 16 or 32 bits a character, a saying that is only %). Read as entries between lines of
// "%", it must pack as those entries joined into lines do. Each saying must be the bytes that the
// reference packer writes for it.
#include "finding.h"
#include "reference.h"
#include "reference_packer.h"
#include "sayings_file.h"
#include "streams.h"
#include "vespik_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

const char target[] = "pack round trip";

std::string normalized(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

// A text that pack takes for UTF-16 or UTF-32: a byte order mark, or, of
// its first 4 KiB, more than half of the top two bytes of each four NUL
// (UTF-32), or more than half of the even or of the odd bytes (UTF-16).
bool looks_wide(const std::string &text) {
    for (const char *mark : {"\xFF\xFE", "\xFE\xFF"})
        if (text.rfind(mark, 0) == 0)
            return true;
    if (text.rfind(std::string("\0\0\xFE\xFF", 4), 0) == 0)
        return true;
    std::size_t n = std::min<std::size_t>(text.size(), 4096);
    auto mostly_nul = [&](std::size_t a, std::size_t b) {
        std::size_t nul = 0, all = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (i % 4 == a || i % 4 == b) {
                nul += text[i] == '\0';
                ++all;
            }
        return 2 * nul > all;
    };
    return mostly_nul(2, 3) || mostly_nul(0, 1) || mostly_nul(1, 3) || mostly_nul(0, 2);
}

bool storable(const std::string &text, const std::string &back) {
    if (looks_wide(text) || ("\n" + back).find("\n%\n") != std::string::npos)
        return false;
    long lines = 0;
    for (char c : back) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        lines += c == '\n';
    }
    return !back.empty() && !reference_is_space(static_cast<unsigned char>(back[0])) &&
           lines >= 2 && lines <= 32767;
}

// The warnings of an accepted text: for each line after the first that
// holds nothing but white space (of blanks: a line cut short by the end of
// the text needs two of them, one alone is called empty), for each line that
// ends with a CR and for each line with a control byte other than TAB and
// CR; of each kind 20 are listed, and one more warning counts the rest.
long expected_warnings(const std::string &back, bool cut_short) {
    long empty = 0, white = 0, cr_end = 0, control = 0;
    bool first = true, only_space = true, has_control = false;
    std::size_t length = 0;
    for (std::size_t i = 0; i < back.size(); ++i) {
        auto c = static_cast<unsigned char>(back[i]);
        if (c == '\n') {
            bool last = i + 1 == back.size();
            if (!first && only_space)
                ++(length >= (last && cut_short ? 2u : 1u) ? white : empty);
            cr_end += length != 0 && back[i - 1] == '\r';
            control += has_control;
            first = false;
            only_space = true;
            has_control = false;
            length = 0;
            continue;
        }
        only_space = only_space && reference_is_space(c);
        has_control = has_control || (c < 0x20 && c != '\t' && c != '\r') || c == 0x7F;
        ++length;
    }
    long warnings = 0;
    for (long kind : {empty, white, cr_end, control})
        warnings += kind <= 20 ? kind : 21;
    return warnings;
}

struct pack_run {
    bool done = false;
    std::string file;
    long errors = 0, warnings = 0, notes = 0;
};

pack_run pack_of(const std::string &text, const std::optional<std::string> &delimiter) {
    pack_run result;
    std::FILE *in = stream_of(text);
    memory_output packed;
    long others = 0;
    bool one_line_each = true;
    vespik_file::failure why;
    {
        vespik_file::output_file out(packed.stream, "fuzz.CMP");
        result.done = vespik_file::pack(
            in, "fuzz.txt", out,
            [&](const vespik_file::finding &f) {
                using vespik_file::finding_kind;
                result.errors += f.kind == finding_kind::error;
                result.warnings += f.kind == finding_kind::warning;
                result.notes += f.kind == finding_kind::note;
                others += f.kind != finding_kind::error && f.kind != finding_kind::warning &&
                          f.kind != finding_kind::hint && f.kind != finding_kind::note;
                // Hints and notes are of the whole text.
                bool whole = f.kind == finding_kind::hint || f.kind == finding_kind::note;
                one_line_each &= one_line(f.what) && (whole ? f.line == 0 : f.line >= 1);
            },
            &why, delimiter);
    }
    std::fclose(in);
    if (!one_line_each || others != 0)
        finding(target, "a finding is not one line of a known kind, at a place in the text");
    if (!why.file.empty())
        finding(target, "pack failed on a text in memory");
    if (!result.done && result.errors == 0)
        finding(target, "a refusal does not say where the text is wrong");
    if (result.done)
        result.file = packed.text();
    return result;
}

// An entry as it stands in the text, CR LF as LF, without the lines of only
// white space before and after its text.
std::string as_written(const std::string &entry) {
    std::string lf;
    for (std::size_t i = 0; i < entry.size(); ++i)
        if (!(entry[i] == '\r' && i + 1 < entry.size() && entry[i + 1] == '\n'))
            lf += entry[i];
    auto blank_line = [](const std::string &s, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (!reference_is_space(static_cast<unsigned char>(s[i])))
                return false;
        return true;
    };
    std::size_t first = 0, last = lf.size();
    for (std::size_t lf_at;
         (lf_at = lf.find('\n', first)) != std::string::npos && blank_line(lf, first, lf_at);)
        first = lf_at + 1;
    for (std::size_t lf_at; last > first &&
                            (lf_at = lf.rfind('\n', last - 1)) != std::string::npos &&
                            lf_at >= first && blank_line(lf, lf_at, last);)
        last = lf_at;
    return lf.substr(first, last - first);
}

// The entries of the text between lines of "%", each joined into one line
// with single blanks, as a separate model; 8-bit tells of bytes of 0x80 and
// up outside the delimiter lines, and changed of an entry whose joined form
// is not as it was written.
std::vector<std::string> entries_of(const std::string &text, bool &eight_bit, bool &changed) {
    std::vector<std::string> entries;
    std::string entry;
    eight_bit = changed = false;
    auto end_entry = [&] {
        std::string joined;
        bool gap = false;
        for (char c : entry) {
            if (reference_is_space(static_cast<unsigned char>(c))) {
                gap = true;
                continue;
            }
            if (gap && !joined.empty())
                joined += ' ';
            gap = false;
            joined += c;
        }
        if (!joined.empty()) {
            entries.push_back(joined);
            changed = changed || joined != as_written(entry);
        }
        entry.clear();
    };
    for (std::size_t start = 0; start < text.size();) {
        std::size_t lf = text.find('\n', start);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "%" || line == "%\r") {
            end_entry();
            continue;
        }
        for (char c : line)
            eight_bit |= static_cast<unsigned char>(c) >= 0x80;
        entry += line + (lf == std::string::npos ? "" : "\n");
    }
    end_entry();
    return entries;
}

// With a delimiter, pack writes what it writes for the joined entries one
// per line, and refuses what those could not be.
void pack_entries(const std::string &text) {
    bool eight_bit = false, changed = false;
    auto entries = entries_of(text, eight_bit, changed);
    auto run = pack_of(text, "%");
    // An entry that, made one line, is the delimiter could not be unpacked.
    bool storable = !looks_wide(text) && !eight_bit && entries.size() >= 2 &&
                    entries.size() <= 32767 &&
                    std::find(entries.begin(), entries.end(), "%") == entries.end();
    if (run.done != storable)
        finding(target, run.done ? "pack -d accepted entries that vespik cannot print back"
                                 : "pack -d refused entries that the format can hold");
    if (!run.done)
        return;
    if (run.notes != (changed ? 1 : 0))
        finding(target, "pack -d does not note once that entries changed shape as they were "
                        "made one line");
    std::string lines;
    for (const auto &e : entries)
        lines += e + "\n";
    // Nor is a text of NUL bytes enough to look like UTF-16 packed as lines.
    if (looks_wide(lines))
        return;
    auto as_lines = pack_of(lines, std::nullopt);
    if (!as_lines.done || as_lines.file != run.file)
        finding(target, "pack -d does not write the entries as pack writes them one per line");
}

// The packed file as the reference packer makes it, line by line; runs of
// letters long enough for either packer to cut while undecided are held to
// the same size only, since each may keep a shortest parse of its own.
void same_as_reference(const std::string &back, long sayings, const std::string &file) {
    std::string expected = std::to_string(sayings) + "\n";
    std::size_t run = 0, longest_run = 0;
    for (std::size_t start = 0; start < back.size();) {
        std::size_t lf = back.find('\n', start);
        expected += reference_pack(back.substr(start, lf - start)) + "\n";
        start = lf + 1;
    }
    for (char c : back) {
        run = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? run + 1 : 0;
        longest_run = std::max(longest_run, run);
    }
    if (longest_run < 4000 ? file != expected : file.size() != expected.size())
        finding(target, "pack does not write the bytes of the reference packer");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string back = normalized(text);
    pack_entries(text);

    auto run = pack_of(text, std::nullopt);
    if (!run.done) {
        if (storable(text, back))
            finding(target, "pack refused a text that the format can hold");
        return 0;
    }
    if (!storable(text, back))
        finding(target, "pack accepted a text that vespik cannot print back");
    bool cut_short = !text.empty() && text.back() != '\n';
    if (run.notes != 0)
        finding(target, "pack notes something of a text of lines");
    if (run.errors != 0 || run.warnings != expected_warnings(back, cut_short))
        finding(target, "an accepted text does not get one warning for each blank saying and "
                        "each line with control bytes");
    vespik_file::failure why;
    const std::string &file = run.file;

    // Every literal byte or word costs one byte, so the body is never longer than the text.
    std::size_t head = file.find('\n') + 1;
    if (file.size() - head > back.size())
        finding(target, "the packed body is longer than the text");
    long sayings = 0;
    for (char c : back)
        sayings += c == '\n';
    same_as_reference(back, sayings, file);

    std::FILE *again = stream_of(file);
    head_info info;
    if (read_count(again, &info) != sayings || !info.has_number)
        finding(target, "vespik reads another count from the packed file");
    std::fclose(again);

    memory_output unpacked;
    again = stream_of(file);
    {
        vespik_file::output_file out(unpacked.stream, "fuzz.txt");
        if (!vespik_file::unpack(again, "fuzz.CMP", out, &why))
            finding(target, "unpack refused what pack made");
    }
    std::fclose(again);
    if (unpacked.text() != back)
        finding(target, "unpack does not give the text back");

    again = stream_of(file);
    vespik_file::check_summary summary;
    bool problem = false;
    if (!vespik_file::check(
            again, "fuzz.CMP",
            [&](const vespik_file::finding &f) {
                problem |= f.kind == vespik_file::finding_kind::problem;
            },
            &summary, &why) ||
        problem || summary.problems != 0)
        finding(target, "check finds a problem in what pack made");
    std::fclose(again);
    return 0;
}
