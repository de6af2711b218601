#include "print_pass/pass.h"
#include "sayings_file.h"
#include "vespik_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace vespik_file {

namespace {

// What each byte of a line means to the check: whether it is worth a finding.
enum : std::uint8_t { plain = 0, carriage_return = 1, no_word = 2, control = 4 };
// Control bytes (is_control) pass TAB and CR, which lay out a line; a CR
// gets a note of its own.
struct byte_table {
    std::uint8_t remark[256];
    byte_table() {
        for (int b = 0; b < 256; ++b) {
            remark[b] = b == '\r'                                   ? carriage_return
                        : b >= first_code + word_count              ? no_word
                        : is_control(static_cast<unsigned char>(b)) ? control
                                                                    : plain;
        }
    }
};
const byte_table table;

// The body, line by line, as read_lines hands it over (runs of lines with
// nothing to remark on only counted). What a line holds to remark on is
// gathered as it goes and reported when it ends, in the order of its
// columns: one finding for each kind, however many bytes of it.
struct body_scan {
    const reporter &report;
    check_summary &summary;
    bool usable;
    std::uint64_t count;  // the count at the head, when usable
    std::uint64_t line;   // where the current line stands in the file
    std::uint64_t column; // where the next byte of it stands
    std::uint64_t past_count_line = 0;
    bool line_start = true, open_line = false;
    bool blank = true;              // the line holds only white space so far
    std::uint64_t start_column = 1; // where the line began
    std::uint64_t length = 0;       // of the line as vespik prints it, so far

    // The first byte of each kind in the line (column 0: none), and how
    // many bytes are no word code.
    struct first_byte {
        std::uint64_t column = 0;
        unsigned char byte = 0;
    } cr_at{}, no_word_at{}, control_at{};
    std::uint64_t no_words = 0;
    listing_cap cap{report};

    void say(std::uint64_t at_line, std::uint64_t at_column, bool problem,
             const std::string &what) {
        report({at_line, at_column, problem ? finding_kind::problem : finding_kind::note, what});
        ++(problem ? summary.problems : summary.notes);
    }
    // Findings that may come for every line: each kind listed for its first
    // lines only, though the summary counts them all.
    void listed(line_kind kind, std::uint64_t at_column, bool warning, const std::string &what) {
        cap.say(kind,
                {line, at_column, warning ? finding_kind::warning : finding_kind::note, what});
        ++(warning ? summary.warnings : summary.notes);
    }

    static void note_first(first_byte &first, std::uint64_t at, unsigned char c) {
        if (first.column == 0)
            first = {at, c};
    }

    void report_no_words() {
        static const std::string codes =
            "(those are " + hex(first_code) + " to " + hex(end_of_codes - 1) + ")";
        ++summary.problems;
        // A file of binary garbage holds such a line for each line.
        if (cap.full(line_kind::no_word_bytes)) {
            cap.say(line_kind::no_word_bytes, {line, no_word_at.column, finding_kind::problem, ""});
            return;
        }
        cap.say(line_kind::no_word_bytes,
                {line, no_word_at.column, finding_kind::problem,
                 no_words == 1 ? "byte " + hex(no_word_at.byte) + " is no word code " + codes +
                                     ": vespik prints it as it is"
                               : "byte " + hex(no_word_at.byte) + " and " +
                                     counted(no_words - 1, "more byte", "more bytes") +
                                     " of the line are no word codes " + codes +
                                     ": vespik prints them as they are"});
    }

    // Reports what the line held, and readies for the next. end: where it ends.
    void end_line(std::uint64_t end) {
        if (blank)
            listed(end != start_column ? line_kind::white_saying : line_kind::empty_saying,
                   start_column, true, empty_saying(end != start_column));
        blank = true;
        if ((cr_at.column | no_word_at.column | control_at.column) == 0)
            return; // as most lines are
        first_byte *firsts[] = {&cr_at, &no_word_at, &control_at};
        std::sort(std::begin(firsts), std::end(firsts),
                  [](const first_byte *a, const first_byte *b) { return a->column < b->column; });
        for (const first_byte *first : firsts) {
            if (first->column == 0)
                continue;
            if (first == &cr_at)
                listed(line_kind::carriage_return, cr_at.column, false,
                       "CR byte in the line: vespik prints it as it is, as part of the saying");
            else if (first == &no_word_at)
                report_no_words();
            else
                listed(line_kind::control_byte, control_at.column, true,
                       control_byte(control_at.byte));
        }
        cr_at = no_word_at = control_at = {};
        no_words = 0;
    }

    // After the last line: how many lines of each kind were not listed.
    void finish() {
        cap.finish();
    }

    // The lengths of the sayings that the count covers, from the one of
    // number first (from 0) on.
    void measure(std::uint64_t first, std::uint64_t shortest, std::uint64_t longest) {
        if (!usable || first >= count)
            return;
        summary.shortest = std::min(summary.shortest, shortest);
        summary.longest = std::max(summary.longest, longest);
    }

    // Whole lines with nothing to remark on, counted as take would count
    // them. No run reaches past the count from within it (see check).
    void take_plain(const plain_run &run) {
        if (usable && summary.sayings <= count && count - summary.sayings < run.lines)
            past_count_line = line + (count - summary.sayings);
        measure(summary.sayings, run.shortest, run.longest);
        summary.sayings += run.lines;
        summary.bytes += run.bytes;
        summary.saved += run.saved;
        line += run.lines;
        column = 1;
    }

    // The end of a line, or of the last without LF: it is one more saying.
    void count_saying() {
        measure(summary.sayings, length, length);
        length = 0;
        ++summary.sayings;
    }

    void take(const unsigned char *bytes, std::size_t size, bool line_ends) {
        if (line_start) {
            if (usable && summary.sayings == count)
                past_count_line = line;
            start_column = column;
            line_start = false;
        }
        // Most pieces hold nothing to remark on: one quick sweep tells.
        byte_summary sweep = summarize_bytes(bytes, size);
        summary.saved += sweep.saved;
        summary.bytes += size;
        // Sayings rarely start with white space: this mostly looks at one byte.
        for (std::size_t i = 0; blank && i < size; ++i)
            blank = is_space(bytes[i]);
        length += size + sweep.saved;
        // The bytes to remark on are all no text, and rare even in the pieces that hold one.
        if (sweep.odd) {
            for (std::size_t i = first_no_text(bytes, size); i < size;
                 i += 1 + first_no_text(bytes + i + 1, size - i - 1)) {
                unsigned char c = bytes[i];
                switch (table.remark[c]) {
                case carriage_return:
                    note_first(cr_at, column + i, c);
                    break;
                case no_word:
                    note_first(no_word_at, column + i, c);
                    ++no_words;
                    break;
                case control:
                    note_first(control_at, column + i, c);
                    break;
                }
            }
        }
        column += size;
        open_line = !line_ends;
        if (line_ends) {
            end_line(column);
            count_saying();
            ++summary.bytes; // its LF
            ++line;
            column = 1;
            line_start = true;
        }
    }
};

void take_piece(void *context, const unsigned char *bytes, std::size_t size, bool line_ends) {
    static_cast<body_scan *>(context)->take(bytes, size, line_ends);
}

void take_plain(void *context, const plain_run &run) {
    static_cast<body_scan *>(context)->take_plain(run);
}

// Only counts what it is given: the rest of a file whose head is unusable.
void count_piece(void *context, const unsigned char *, std::size_t size, bool line_ends) {
    *static_cast<std::uint64_t *>(context) += size + (line_ends ? 1 : 0);
}

int peek(std::FILE *in) {
    int c = std::getc(in);
    if (c != EOF)
        std::ungetc(c, in);
    return c;
}

} // namespace

bool check(std::FILE *in, const std::string &name, const reporter &report, check_summary *summary,
           failure *why) {
    *summary = {};
    auto read_failed = [&](int cause) {
        *why = {name, cause, ""};
        return false;
    };
    head_info head;
    auto count = read_count(in, &head);
    if (head.read_error != 0)
        return read_failed(head.read_error);
    int first_after_head = head.written[0] != '\0' ? head.written[0] : peek(in);
    bool body_empty = peek(in) == EOF;
    if (std::ferror(in))
        return read_failed(errno);
    summary->bytes = head.bytes;
    body_scan scan{
        report,         *summary,        head_usable(count), static_cast<std::uint64_t>(count),
        head.body.line, head.body.column};

    if (!head.has_number) {
        scan.say(head.number.line, head.number.column, true,
                 head.bytes == 0 && body_empty
                     ? "the file is empty: vespik needs a count at its head"
                 : body_empty && head.written[0] == '\0'
                     ? "the file holds only white space: vespik needs a count at its head"
                 : is_printable(first_after_head)
                     ? std::string("no count at its head: vespik refuses a file that does not "
                                   "start with a number; ") +
                           text_not_sayings_file
                     : "no count at its head: vespik refuses a file that does not start with a "
                       "number");
        if (int error = read_lines(in, count_piece, &summary->bytes); error != 0)
            return read_failed(error);
        return true;
    }
    std::string written = head.written;
    if (head.overflow)
        scan.say(head.number.line, head.number.column, true,
                 "the count " + written + " does not fit in 16 bits: vespik reads it as " +
                     std::to_string(count) +
                     (scan.usable ? "" : ", which is below 1, so vespik refuses the file"));
    else if (!scan.usable)
        scan.say(head.number.line, head.number.column, true,
                 "the count " + written + " is below 1: vespik refuses the file");
    if (count == 1)
        scan.say(head.number.line, head.number.column, false,
                 "the count is 1: vespik never prints the last saying left, so it prints nothing");

    if (head.swallowed > 0 && !body_empty)
        scan.say(head.swallowed_at.line, head.swallowed_at.column, false,
                 "the head swallows " + counted(head.swallowed, "byte", "bytes") +
                     " of white space here (empty lines, or blanks before the first saying): the "
                     "first saying starts at line " +
                     std::to_string(head.body.line) + ", column " +
                     std::to_string(head.body.column));
    else if (!head.line_ended && !body_empty)
        scan.say(head.body.line, head.body.column, false,
                 "the first saying starts on the line of the head, right after the count");

    // Runs of plain lines stop at the count, so that the lengths are of the lines it covers.
    if (int error =
            read_lines(in, take_piece, take_plain, &scan, scan.usable ? scan.count : UINT64_MAX);
        error != 0)
        return read_failed(error);
    if (scan.open_line) {
        scan.end_line(scan.column);
        scan.count_saying();
        scan.say(scan.line, scan.column, false,
                 "the last line ends without LF: vespik prints it with no line end and no empty "
                 "line after it");
    }
    scan.finish();

    std::uint64_t lines = summary->sayings;
    // Sayings as a user counts them, from 1: those past the lines have none.
    if (scan.usable && lines < scan.count)
        scan.say(head.number.line, head.number.column, true,
                 "the count " + std::to_string(count) + " is more than the " +
                     counted(lines, "line", "lines") + " of sayings: when vespik chooses " +
                     (scan.count - lines == 1 ? "saying " + std::to_string(count)
                                              : "one of sayings " + std::to_string(lines + 1) +
                                                    " to " + std::to_string(count)) +
                     " it prints nothing, so fewer sayings appear than asked for; pack the file "
                     "again from its text");
    if (scan.usable && lines > scan.count) {
        auto past = lines - scan.count;
        scan.say(scan.past_count_line, 1, true,
                 past == 1 ? "this line lies past the count " + std::to_string(count) +
                                 " at the head: vespik never prints it"
                           : "this line and the " + counted(past - 1, "line", "lines") +
                                 " after it lie past the count " + std::to_string(count) +
                                 " at the head: vespik never prints them");
    }
    return true;
}

} // namespace vespik_file
