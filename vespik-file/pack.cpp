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
// when this runs.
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

std::string hex(int c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return text;
}

namespace {

// A file for the body, which has to wait until the count that heads it is known.
struct closer {
    void operator()(std::FILE *f) const {
        std::fclose(f);
    }
};
using scratch = std::unique_ptr<std::FILE, closer>;

// Packs the text of in into body, reporting refusals. Returns the number of
// sayings, or -1 after a refusal or with *why set after a failed read.
long pack_body(std::FILE *in, const std::string &name, std::FILE *body, const reporter &report,
               failure *why) {
    line_packer packer(body);
    std::uint64_t line = 1, column = 0;
    long sayings = 0;
    bool in_line = false;
    auto refuse = [&](std::uint64_t at_line, std::uint64_t at_column, const std::string &what) {
        report({at_line, at_column, "error", what});
        return -1L;
    };
    auto peek = [in] {
        int next = std::getc(in);
        if (next != EOF)
            std::ungetc(next, in);
        return next;
    };
    auto end_line = [&] {
        packer.end_line();
        std::putc('\n', body);
        ++sayings;
        ++line;
        column = 0;
        in_line = false;
    };

    for (int c; (c = std::getc(in)) != EOF;) {
        ++column;
        if (!in_line) {
            if (sayings == most_sayings)
                return refuse(line, 1,
                              "more than 32767 sayings: a sayings file holds at most 32767");
            in_line = true;
            if (sayings == 0 && is_space(c)) {
                if (c == '\n' || (c == '\r' && peek() == '\n'))
                    return refuse(line, 1,
                                  "the first saying is empty: the count at the head of the file "
                                  "would swallow the empty line");
                return refuse(line, 1,
                              "the first saying starts with white space (byte " + hex(c) +
                                  "): the count at the head of the file would swallow it");
            }
        }
        if (c == '\n' || (c == '\r' && peek() == '\n')) {
            if (c == '\r')
                std::getc(in);
            end_line();
            continue;
        }
        if (c >= first_code)
            return refuse(line, column,
                          "byte " + hex(c) +
                              " is not 7-bit text: a sayings file holds only bytes below 0x80 "
                              "as they are, since 0x80 and up stand for words");
        packer.put(static_cast<unsigned char>(c));
    }
    if (std::ferror(in)) {
        *why = {name, errno, ""};
        return -1;
    }
    // A line cut short by the end of the text still counts, and gets its LF.
    std::uint64_t end_line_number = line, end_column = column + 1;
    if (in_line)
        end_line();
    if (sayings < 2)
        return refuse(end_line_number, end_column,
                      sayings == 0 ? "no sayings: a sayings file needs at least 2"
                                   : "only one saying: a sayings file needs at least 2, since "
                                     "vespik never prints the last one left");
    return sayings;
}

} // namespace

bool pack(std::FILE *in, const std::string &name, output_file &out, const reporter &report,
          failure *why) {
    scratch body(platform::scratch_file());
    if (body == nullptr) {
        *why = {out.name(), errno, ""};
        return false;
    }
    long sayings = pack_body(in, name, body.get(), report, why);
    if (sayings < 0)
        return false;
    if (std::fflush(body.get()) != 0 || std::ferror(body.get())) {
        *why = {out.name(), errno, ""};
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
        *why = {out.name(), errno, ""};
        return false;
    }
    return out.commit(write_error, why);
}

} // namespace vespik_file
