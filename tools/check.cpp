/*
 * Reads a sayings file in one pass and writes one line per finding to the report, then a summary.
 * The count at the head comes first, then the white space after it, then the body byte by byte.
 * One reader supplies both the bytes and the places named in findings, and c carries the byte
 * still to be judged from one stage into the next. Findings that compare the count with the number
 * of lines wait until the body has ended. A problem gives status 1, notes alone give 0.
 */
#include "vespik_file.h"
#include "words.h"

#include <cerrno>
#include <cstring>

namespace vespik_file {

namespace {

using position = unsigned long long;

// Reads bytes one by one and knows where the last one stood.
struct reader {
    std::FILE *in;
    position line = 1, column = 0, bytes = 0;
    // The line number steps on the byte after an LF, so that the LF itself still belongs to the
    // line it ends: in "5\na" the LF stands at 1:2 and the a at 2:1.
    bool after_lf = false;

    int get() {
        int c = std::getc(in);
        // End of input leaves the place alone, so the next place can still be derived from the
        // last byte: after "ab" it is 1:3, after "ab\n" it is 2:1.
        if (c == EOF)
            return c;
        if (after_lf) {
            ++line;
            column = 0;
        }
        after_lf = c == '\n';
        ++column;
        ++bytes;
        return c;
    }
    // Where the next byte would stand.
    position next_line() const {
        return after_lf ? line + 1 : line;
    }
    position next_column() const {
        return after_lf ? 1 : column + 1;
    }
};

std::string counted(unsigned long long n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

int check(std::FILE *in, const std::string &name, std::FILE *report, std::string &error) {
    reader r{in};
    unsigned long long problems = 0, notes = 0;
    auto say = [&](position line, position column, bool problem, const std::string &what) {
        std::fprintf(report, "%s:%llu:%llu: %s: %s\n", name.c_str(), line, column,
                     problem ? "problem" : "note", what.c_str());
        ++(problem ? problems : notes);
    };

    // The head, read as "%d\n" reads it.
    int c = r.get();
    while (is_space(c))
        c = r.get();
    // With no byte to point at, findings name the place after the last one, which is 1:1 for an
    // empty file.
    position head_line = c == EOF ? r.next_line() : r.line;
    position head_column = c == EOF ? r.next_column() : r.column;
    bool negative = c == '-';
    std::string written; // the count as it stands, shortened when huge
    if (c == '+' || c == '-') {
        written += static_cast<char>(c);
        c = r.get();
    }
    bool has_number = false, overflow = false;
    std::uint16_t value = 0;
    unsigned long long magnitude = 0;
    for (; c >= '0' && c <= '9'; c = r.get()) {
        has_number = true;
        // Each step wraps at 16 bits: 70000 ends as 4464, and 40000 as bits that read as -25536
        // once signed.
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        // A negative count may go one further, as -32768 fits in 16 bits and 32768 does not.
        if (magnitude > (negative ? 32768u : 32767u)) {
            overflow = true;
            magnitude = 32769; // big enough to stay over, small enough never to wrap
        }
        // Up to 24 characters are kept, sign included. The next digit adds the dots, which take
        // the size to 27, so later digits match neither branch.
        if (written.size() < 24)
            written += static_cast<char>(c);
        else if (written.size() == 24)
            written += "...";
    }
    unsigned long long lines = 0;
    unsigned long long saved = 0;
    auto summary = [&] {
        std::fprintf(report, "%s: %s, %s, %s saved by word codes; %s, %s\n", name.c_str(),
                     counted(lines, "saying", "sayings").c_str(),
                     counted(r.bytes, "byte", "bytes").c_str(),
                     counted(saved, "byte", "bytes").c_str(),
                     counted(problems, "problem", "problems").c_str(),
                     counted(notes, "note", "notes").c_str());
    };
    auto read_failed = [&] {
        error = "vespik-file: " + name + ": " + std::strerror(errno);
        return 1;
    };

    if (!has_number) {
        // A failed read also ends in EOF, so it is ruled out before the file is called empty.
        if (std::ferror(in))
            return read_failed();
        say(head_line, head_column, true,
            r.bytes == 0 ? "the file is empty: vespik needs a count at its head"
            : c == EOF && written.empty()
                ? "the file holds only white space: vespik needs a count at its head"
                : "no count at its head: vespik refuses a file that does not start with a number");
        // The rest is read only so that the summary gives the full byte total.
        while (r.get() != EOF) {
        }
        if (std::ferror(in))
            return read_failed();
        summary();
        return 1;
    }
    // The sign is applied after the digits, again within 16 bits: 5 becomes 65531, which is -5 as
    // a signed count.
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    auto count = static_cast<std::int16_t>(value);
    bool usable = count >= 1;
    // Overflow is tested first, since a wrapped count may look usable: 65537 reads as 1.
    if (overflow)
        say(head_line, head_column, true,
            "the count " + written + " does not fit in 16 bits: vespik reads it as " +
                std::to_string(count) +
                (usable ? "" : ", which is below 1, so vespik refuses the file"));
    else if (!usable)
        say(head_line, head_column, true,
            "the count " + written + " is below 1: vespik refuses the file");
    else if (count == 1)
        say(head_line, head_column, false,
            "the count is 1: vespik never prints the last saying left, so it prints nothing");

    // The "\n" of the format swallows all white space after the number.
    bool line_ended = false;
    position lost = 0, lost_line = 0, lost_column = 0;
    // White space up to the first LF belongs to the head line and is not counted as lost. In
    // "3\n\n  a" the LF at 1:2 ends the head line, the LF at 2:1 and two blanks make 3 lost bytes,
    // and the saying starts at 3:3.
    for (; is_space(c); c = r.get()) {
        if (line_ended) {
            if (lost++ == 0) {
                lost_line = r.line;
                lost_column = r.column;
            }
        } else if (c == '\n') {
            line_ended = true;
        }
    }
    if (lost > 0 && c != EOF)
        say(lost_line, lost_column, false,
            "the head swallows " + counted(lost, "byte", "bytes") +
                " of white space here (empty lines, or blanks before the first saying): the "
                "first saying starts at line " +
                std::to_string(r.line) + ", column " + std::to_string(r.column));
    else if (!line_ended && c != EOF)
        say(r.line, r.column, false,
            "the first saying starts on the line of the head, right after the count");

    // The body: line k is saying number k.
    position past_count_line = 0;
    bool line_start = true, cr_noted = false;
    // Stays EOF when the body is empty, so that no unended last line is counted below.
    int last = EOF;
    for (; c != EOF; last = c, c = r.get()) {
        if (line_start) {
            // lines holds the lines already finished, so with a count of 2 this is true at the
            // start of the third line, the first one past the count.
            if (usable && lines == static_cast<unsigned long long>(count))
                past_count_line = r.line;
            line_start = false;
        }
        if (c == '\n') {
            ++lines;
            line_start = true;
            cr_noted = false;
        } else if (c == '\r') {
            if (!cr_noted)
                say(r.line, r.column, false,
                    "CR byte in the line: vespik prints it as it is, as part of the saying");
            cr_noted = true;
        } else if (c >= 0x80 + word_count) {
            say(r.line, r.column, true,
                "byte " + hex(c) +
                    " is no word code (those are 0x80 to 0xD7): vespik prints it as it is");
        } else if (c >= 0x80) {
            // A code is one byte in the file and a whole word when printed: a five-letter word
            // saves 4.
            saved += words().length[c - 0x80] - 1;
        }
    }
    if (std::ferror(in))
        return read_failed();
    // The loop raises lines only at an LF, so a last line without one is counted here, before the
    // comparisons with the count.
    if (last != EOF && last != '\n') {
        ++lines;
        say(r.next_line(), r.next_column(), false,
            "the last line ends without LF: vespik prints it with no line end and no empty "
            "line after it");
    }

    // Sayings are numbered from 0: with a count of 5 and 3 lines, numbers 3 and 4 have no line.
    if (usable && lines < static_cast<unsigned long long>(count))
        say(head_line, head_column, true,
            "the count " + std::to_string(count) + " is more than the " +
                counted(lines, "line", "lines") + " of sayings: a chosen number from " +
                std::to_string(lines) + " to " + std::to_string(count - 1) +
                " has no line and prints nothing, so fewer sayings appear than asked for");
    if (usable && lines > static_cast<unsigned long long>(count)) {
        // With a count of 2 and 5 lines, past is 3: the line named in the finding and 2 more.
        auto past = lines - static_cast<unsigned long long>(count);
        say(past_count_line, 1, true,
            past == 1 ? "this line lies past the count " + std::to_string(count) +
                            " at the head: vespik never prints it"
                      : "this line and the " + counted(past - 1, "line", "lines") +
                            " after it lie past the count " + std::to_string(count) +
                            " at the head: vespik never prints them");
    }
    summary();
    return problems > 0 ? 1 : 0;
}

} // namespace vespik_file
