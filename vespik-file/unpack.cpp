#include "print_pass/pass.h"
#include "sayings_file.h"
#include "vespik_file.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace vespik_file {

namespace {

// The entries, each saying then the delimiter line, and the findings of
// each saying that pack -d of them would not give back.
class entry_writer {
  public:
    entry_writer(std::FILE *out, const std::string &delimiter, place body, const reporter &report)
        : out_(out), delimiter_(delimiter), ends_("\n" + delimiter + "\n"), cap_(report),
          line_(body.line), column_(body.column - 1) {}

    static void take(void *context, const unsigned char *bytes, std::size_t size, bool line_ends) {
        static_cast<entry_writer *>(context)->piece(bytes, size, line_ends);
    }

    // The last line, when the file ends without its LF, then the findings
    // past the caps. Returns the number of lines.
    std::uint64_t finish() {
        if (open_)
            end_line();
        cap_.finish();
        return lines_;
    }

    int write_error() const {
        return write_error_;
    }

  private:
    void piece(const unsigned char *bytes, std::size_t size, bool line_ends) {
        open_ = open_ || size > 0 || line_ends;
        std::size_t literal = 0; // bytes of the piece not yet written
        for (std::size_t i = 0; i < size; ++i) {
            ++column_;
            if (const char *word = word_of(bytes[i])) {
                write(bytes + literal, i - literal);
                write(reinterpret_cast<const unsigned char *>(word), std::strlen(word));
                literal = i + 1;
                for (const char *c = word; *c != '\0'; ++c)
                    look_at(static_cast<unsigned char>(*c));
            } else {
                look_at(bytes[i]);
            }
        }
        write(bytes + literal, size - literal);
        if (line_ends)
            end_line();
    }

    void write(const unsigned char *bytes, std::size_t size) {
        if (write_error_ == 0 && size > 0 && std::fwrite(bytes, 1, size, out_) != size)
            write_error_ = errno != 0 ? errno : EIO;
    }

    // One byte of the saying as vespik prints it, at column_ of the file.
    void look_at(unsigned char c) {
        bool space = is_space(c);
        // The delimiter, a CR after it aside, as pack reads it.
        std::size_t size = delimiter_.size();
        delimiter_so_far_ =
            delimiter_so_far_ &&
            ((length_ < size && c == static_cast<unsigned char>(delimiter_[length_])) ||
             (length_ == size && c == '\r'));
        ++length_;
        if (space) {
            if (!last_was_space_)
                run_ = {column_, c, "the saying ends with white space"};
            // At the start, a second blank in a run, or a blank other than a space.
            const char *what = length_ == 1      ? "the saying starts with white space"
                               : c != ' '        ? "white space other than a space"
                               : last_was_space_ ? "a run of white space"
                                                 : nullptr;
            if (!white_space_ && what != nullptr)
                white_space_ = c == ' ' && length_ > 1 ? spot{run_.column, run_.byte, what}
                                                       : spot{column_, c, what};
        } else {
            text_ = true;
            if (c >= 0x80 && !no_word_at_)
                no_word_at_ = {column_, c};
        }
        last_was_space_ = space;
    }

    void end_line() {
        write(reinterpret_cast<const unsigned char *>(ends_.data()), ends_.size());
        // Why the saying would not come back as it is from pack -d: one
        // finding per saying, for the first reason that holds.
        std::optional<line_kind> kind;
        std::uint64_t column = 1;
        std::string what;
        if (delimiter_so_far_ && length_ >= delimiter_.size()) {
            kind = line_kind::entry_is_delimiter;
            what = "the saying is the delimiter line: packed again with -d, it ends an entry "
                   "and is lost";
        } else if (!text_) {
            kind = line_kind::entry_is_empty;
            what = length_ == 0 ? "the saying is empty: packed again with -d, it is no saying"
                                : "the saying is only white space: packed again with -d, it is "
                                  "no saying";
        } else if (no_word_at_) {
            kind = line_kind::entry_has_no_word;
            column = no_word_at_->first;
            what = "byte " + hex(no_word_at_->second) +
                   " is no word code: pack refuses a text that holds it";
        } else if (white_space_ || last_was_space_) {
            kind = line_kind::entry_white_space;
            // Blanks at the end are named so, whatever they are.
            bool at_end = last_was_space_ && (!white_space_ || white_space_->column >= run_.column);
            const spot &at = at_end ? run_ : *white_space_;
            column = at.column;
            what = std::string(at.what) + " (byte " + hex(at.byte) +
                   "): packed again with -d, white space is made one space and dropped at the "
                   "ends";
        }
        if (kind)
            cap_.say(*kind, {line_, column, finding_kind::warning, what});
        ++lines_;
        ++line_;
        column_ = 0;
        open_ = text_ = last_was_space_ = false;
        delimiter_so_far_ = true;
        length_ = 0;
        white_space_.reset();
        no_word_at_.reset();
    }

    std::FILE *out_;
    const std::string &delimiter_;
    const std::string ends_; // of each saying: its LF, the delimiter line
    listing_cap cap_;
    int write_error_ = 0;
    std::uint64_t line_;   // of the file, the head's being 1
    std::uint64_t column_; // of the byte last looked at, in the file
    std::uint64_t lines_ = 0;
    // The line so far, as vespik prints it.
    bool open_ = false, text_ = false, last_was_space_ = false;
    bool delimiter_so_far_ = true; // every byte so far that of the delimiter
    std::size_t length_ = 0;
    std::optional<std::pair<std::uint64_t, unsigned char>> no_word_at_;
    // The first white space that pack -d changes, and the run of it last met.
    struct spot {
        std::uint64_t column = 0;
        unsigned char byte = 0;
        const char *what = "";
    };
    std::optional<spot> white_space_;
    spot run_;
};

} // namespace

bool unpack(std::FILE *in, const std::string &name, output_file &out, failure *why,
            const std::optional<std::string> &delimiter, const reporter &report) {
    head_info head;
    std::int16_t count = read_count(in, &head);
    if (head.read_error != 0) {
        *why = {name, head.read_error, ""};
        return false;
    }
    if (!head.has_number) {
        int first = head.written[0] != '\0' ? head.written[0] : std::getc(in);
        *why = {name, 0,
                is_printable(first)
                    ? std::string("no count at its head: ") + text_not_sayings_file
                    : "no count at its head, so vespik cannot read it (try vespik-file check)"};
        return false;
    }
    if (!out.open(why))
        return false;
    pass_result pass;
    if (delimiter) {
        entry_writer entries(out.stream(), *delimiter, head.body, report);
        pass.read_error = read_lines(in, entry_writer::take, &entries);
        std::uint64_t lines = entries.finish();
        pass.write_error = entries.write_error();
        // pack counts what it packs; a head that says otherwise is lost.
        if (pass.read_error == 0 &&
            (head.overflow || count < 1 || static_cast<std::uint64_t>(count) != lines))
            report({0, 0, finding_kind::warning,
                    "the head counts " + std::string(head.written) + " but the file holds " +
                        counted(lines, "line", "lines") +
                        ": packed again, every line is a saying"});
    } else {
        pass = expand_sayings(in, out.stream());
    }
    if (pass.read_error != 0) {
        *why = {name, pass.read_error, ""};
        return false;
    }
    return out.commit(pass.write_error, why);
}

} // namespace vespik_file
