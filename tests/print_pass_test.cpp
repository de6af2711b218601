// The fast print pass against the byte-at-a-time reference, on generated
// files: whatever the blocks, windows and buffers do, the bytes out, the
// result and the position in the file must be the same. Every test runs once
// with each set of loops that this processor can run, the portable one too.

#include "fault_stream.h"
#include "print_pass/kernels.h"
#include "reference.h"
#include "sayings_file.h"
#include "streams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t block = print_block_size;

std::vector<const print_pass::kernels *> every_set() {
    std::size_t count = 0;
    const print_pass::kernels *const *sets = print_pass::built_kernels(&count);
    return {sets, sets + count};
}

std::vector<std::string> every_set_name() {
    std::vector<std::string> names;
    for (const print_pass::kernels *k : every_set())
        names.emplace_back(k->name);
    return names;
}

// Each test with the pass forced to one set of loops, named by the
// parameter: every set this build holds, those this processor cannot run
// reported as skipped.
class FastPass : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        for (const print_pass::kernels *k : every_set()) {
            if (k->name != GetParam())
                continue;
            if (!print_pass::runnable(*k))
                GTEST_SKIP() << "this processor lacks one of " << k->needs << ", which " << k->name
                             << " needs";
            print_pass::force(k);
        }
        ASSERT_EQ(print_pass::chosen().name, GetParam());
    }
    void TearDown() override {
        print_pass::force(nullptr);
    }
};
INSTANTIATE_TEST_SUITE_P(Loops, FastPass, testing::ValuesIn(every_set_name()),
                         [](const auto &info) { return info.param; });

TEST(FastPassLoops, ThePortableSetIsAlwaysThereAndLastAndTheFastestRunnableIsChosen) {
    std::vector<const print_pass::kernels *> sets = every_set();
    ASSERT_FALSE(sets.empty());
    EXPECT_STREQ(sets.back()->name, "portable");
    EXPECT_TRUE(print_pass::runnable(*sets.back()));
    const print_pass::kernels *fastest = nullptr;
    for (const print_pass::kernels *k : sets)
        if (fastest == nullptr && print_pass::runnable(*k))
            fastest = k;
    EXPECT_EQ(&print_pass::chosen(), fastest);
}

// A sayings file with its order: the head, then lines of the given bytes.
struct sample {
    std::string file;
    std::vector<std::int16_t> order;
};

struct outcome {
    std::string out;
    pass_result result;
    bool at_end; // the whole file was read (or reading failed)
};

outcome fast_pass(std::FILE *fin, const std::vector<std::int16_t> &order) {
    head_info head;
    read_count(fin, &head);
    memory_output out;
    pass_result result =
        print_sayings(fin, order.data(), static_cast<std::int16_t>(order.size()), out.stream);
    bool at_end = std::feof(fin) != 0 || std::ferror(fin) != 0;
    return {out.text(), result, at_end};
}

// What the reference prints of the sample when reading fails at byte fail_at
// of the file: every byte of a chosen line up to the failure goes out.
std::string reference_of(const sample &s, std::size_t fail_at = std::string::npos) {
    reference_head head = reference_scan_head(s.file);
    if (fail_at <= head.body)
        return "";
    reference_output r =
        reference_print(std::string_view(s.file).substr(head.body), s.order.data(),
                        static_cast<std::int16_t>(s.order.size()),
                        fail_at == std::string::npos ? std::string::npos : fail_at - head.body);
    return r.complete + r.cut;
}

// Short reads from a stream that cannot seek, like a pipe: the blocks no
// longer line up with the file's.
fault_plan trickle(const std::string &bytes, std::uint64_t fail_at = no_fault) {
    return {.bytes = bytes.data(),
            .size = bytes.size(),
            .most_per_read = 4093,
            .fail_at = fail_at,
            .seekable = false};
}

// Runs the fast pass on the sample from a seekable file and from a trickle,
// and expects the reference's output both times; returns that output.
std::string expect_same(const sample &s, const std::string &what) {
    std::string want = reference_of(s);
    std::FILE *from_file = stream_of(s.file);
    std::FILE *from_trickle = open_fault_stream(trickle(s.file));
    for (std::FILE *fin : {from_file, from_trickle}) {
        const char *how = fin == from_file ? "from a file" : "through short reads";
        outcome got = fast_pass(fin, s.order);
        EXPECT_EQ(got.result.read_error, 0) << what << ", " << how;
        EXPECT_EQ(got.result.write_error, 0) << what << ", " << how;
        EXPECT_TRUE(got.at_end) << what << ", " << how << ": the whole file must be read";
        EXPECT_TRUE(got.out == want) << what << ", " << how << ": output differs ("
                                     << got.out.size() << " bytes, " << want.size() << " expected)";
        std::fclose(fin);
    }
    return want;
}

// Bytes of a saying: mostly letters and spaces, with word codes, and as asked
// CR, NUL and bytes above the table.
std::string random_line(std::mt19937 &random, std::size_t length, bool odd_bytes,
                        unsigned code_percent = 25) {
    std::string line;
    line.reserve(length + 1);
    while (line.size() < length) {
        unsigned r = random() % 100;
        if (r < code_percent)
            line += static_cast<char>(0x80 + random() % word_count);
        else if (odd_bytes && r < code_percent + 4) {
            const char odd[] = {'\r', '\0', '\xd8', '\xff', '\xe5', '\x7f'};
            line += odd[random() % sizeof odd];
        } else if (r < code_percent + 20)
            line += ' ';
        else
            line += static_cast<char>('a' + random() % 26);
    }
    return line;
}

std::vector<std::int16_t> random_order(std::mt19937 &random, std::size_t count, unsigned percent) {
    std::vector<std::int16_t> order(count);
    for (auto &entry : order)
        entry = random() % 100 < percent ? static_cast<std::int16_t>(1 + random() % 3) : 0;
    return order;
}

sample make_sample(std::mt19937 &random, std::size_t lines, std::size_t longest, unsigned percent,
                   bool odd_bytes, bool final_lf, std::size_t count, unsigned code_percent = 25) {
    sample s;
    s.file = std::to_string(count) + "\n";
    for (std::size_t i = 0; i < lines; ++i) {
        s.file += random_line(random, random() % (longest + 1), odd_bytes, code_percent);
        if (i + 1 < lines || final_lf)
            s.file += '\n';
    }
    s.order = random_order(random, count, percent);
    return s;
}

// Every code in order, adjacent, and the words typed in from the table on
// paper, not read from w: a word swapped, misspelt or changed in case
// anywhere in w fails it, and so does a code that a kernel misses.
TEST_P(FastPass, EveryCodePutsOutItsWordFromTheTable) {
    // clang-format off
    const std::string words =
        /* 0x80 */ "evolution" "the" "theory" "that" "evolutionists" "of" "Evolution" "scientific"
        /* 0x88 */ "is" "and" "intermediates" "evidence" "to" "for" "because" "not"
        /* 0x90 */ "would" "from" "religion" "The" "you" "their" "believe" "Evolutionism"
        /* 0x98 */ "evolutionary" "belief" "are" "proven" "used" "this" "be" "everything"
        /* 0xA0 */ "themselves" "There" "anything" "creation" "can" "promote" "who" "This"
        /* 0xA8 */ "God" "Creator" "science" "humans" "merely" "people" "choose" "effort"
        /* 0xB0 */ "how" "an" "which" "by" "has" "these" "ideas" "world"
        /* 0xB8 */ "as" "down" "in" "on" "does" "just" "pure" "it"
        /* 0xC0 */ "know" "then" "more" "when" "so" "with" "much" "good"
        /* 0xC8 */ "no" "we" "was" "all" "he" "at" "if" "am"
        /* 0xD0 */ "It" "did" "His" "one" "non" "or" "do" "If";
    // clang-format on
    std::string line;
    for (int code = 0x80; code <= 0xD7; ++code)
        line += static_cast<char>(code);
    std::FILE *fin = stream_of("2\n" + line + "\nx\n");
    outcome got = fast_pass(fin, {1, 0});
    std::fclose(fin);
    EXPECT_EQ(got.out, words + "\n\n");
}

TEST_P(FastPass, MatchesTheReferenceOnGeneratedFiles) {
    struct shape {
        const char *what;
        std::size_t lines, longest;
        unsigned percent; // of the lines chosen
        bool odd_bytes, final_lf;
        int count_change;    // the head's count against the number of lines
        unsigned codes = 25; // percent of the bytes
    };
    const shape shapes[] = {
        {"short lines, some chosen", 3000, 80, 10, true, true, 0},
        {"short lines, all chosen", 3000, 80, 100, true, true, 0},
        {"short lines, none chosen", 3000, 80, 0, true, true, 0},
        {"no final LF, all chosen", 500, 300, 100, true, false, 0},
        {"lines past the count", 2000, 120, 60, true, true, -900},
        {"more counted than there are lines", 300, 60, 80, false, false, 200},
        {"empty lines", 2000, 1, 50, true, true, 0},
        {"lines of some blocks each", 7, 3 * block, 60, true, false, 0},
        {"many lines over many blocks", 30000, 40, 50, false, true, 0},
        {"literal runs longer than a window", 300, 3000, 70, true, true, 0, 0},
        {"nothing but word codes", 300, 3000, 70, false, false, 0, 100},
    };
    std::mt19937 random(2024);
    for (const auto &sh : shapes)
        for (int repeat = 0; repeat < 3; ++repeat) {
            std::size_t count = sh.lines + static_cast<std::size_t>(sh.count_change);
            expect_same(make_sample(random, sh.lines, sh.longest, sh.percent, sh.odd_bytes,
                                    sh.final_lf, count, sh.codes),
                        sh.what);
        }
}

// Runs of unchosen lines that span blocks, skipped by their LFs: the line
// each run leads to, in the block where it stands, must be the one printed.
TEST_P(FastPass, SkipsRunsOfUnchosenLinesAcrossBlocks) {
    std::mt19937 random(11);
    sample s = make_sample(random, 30000, 60, 0, true, true, 30000);
    ASSERT_GT(s.file.size(), 3 * block);
    for (std::size_t chosen : {1, 2, 12345, 29999})
        s.order[chosen] = 1;
    expect_same(s, "four chosen among 30000 lines");
}

TEST_P(FastPass, MatchesTheReferenceWhereBlocksMeetLines) {
    // Every placement of an LF, a code, a byte above the table and a plain
    // letter within the bytes around the end of the first block, small and
    // whole, for blocks counted from the start of the file and from the start
    // of the body, and where the small blocks give way to whole ones.
    std::mt19937 random(77);
    const std::string head = "3\n";
    for (std::size_t edge :
         {print_small_block - head.size(), print_small_block, print_small_part - head.size(),
          print_small_part, block - head.size(), block}) {
        for (std::size_t shift = 0; shift <= 40; ++shift) {
            for (char marker : {'\n', '\x93', '\xf0', 'q'}) {
                std::size_t first = edge - 20 + shift;
                std::string body = random_line(random, first, false);
                body += marker;
                body += random_line(random, 70, true) + '\n' + random_line(random, 500, true);
                sample s{head + body, {1, 1, 1}};
                expect_same(s, "all chosen, marker at " + std::to_string(first));
                s.order = {0, 1, 0};
                expect_same(s, "second chosen, marker at " + std::to_string(first));
            }
        }
    }
}

TEST_P(FastPass, ALineFarLongerThanTheBuffersComesOutWhole) {
    std::mt19937 random(5);
    std::string line = random_line(random, 5 * block + 123, true);
    sample s{"2\n" + line + "\nend\n", {1, 0}};
    std::string out = expect_same(s, "long chosen line");
    EXPECT_EQ(out.size(), reference_expand(line).size() + 2);
    s.order = {0, 1};
    EXPECT_EQ(expect_same(s, "long line dropped"), "end\n\n");
}

TEST_P(FastPass, ExpandsEveryLineAsTheReferenceDoes) {
    std::mt19937 random(12);
    for (unsigned codes : {0u, 25u, 100u}) {
        sample s = make_sample(random, 400, 2 * block / 100, 0, true, codes != 25, 400, codes);
        reference_head head = reference_scan_head(s.file);
        std::string want = reference_expand(std::string_view(s.file).substr(head.body));
        for (bool trickled : {false, true}) {
            std::FILE *fin = trickled ? open_fault_stream(trickle(s.file)) : stream_of(s.file);
            head_info info;
            read_count(fin, &info);
            memory_output out;
            pass_result result = expand_sayings(fin, out.stream);
            EXPECT_EQ(result.read_error, 0);
            EXPECT_EQ(result.write_error, 0);
            EXPECT_TRUE(std::feof(fin));
            EXPECT_TRUE(out.text() == want) << codes << "% codes, trickled " << trickled;
            std::fclose(fin);
        }
    }
}

TEST_P(FastPass, SummarizesWhatBytesSaveAndWhetherAnyIsNoText) {
    struct {
        const char *bytes;
        bool odd;
    } const cases[] = {
        {"plain words, TAB\tand LF\n", false},
        {"\x80\xd7 codes", false},
        {"CR\r", true},
        {"NUL", true},
        {"unit \x1f", true},
        {"DEL \x7f", true},
        {"after the table \xd8", true},
        {"\xff", true},
        {"", false},
    };
    for (const auto &c : cases) {
        std::string bytes = c.bytes;
        if (bytes == "NUL")
            bytes += '\0';
        byte_summary got =
            summarize_bytes(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        EXPECT_EQ(got.odd, c.odd) << c.bytes;
        EXPECT_EQ(got.saved, reference_expand(bytes).size() - bytes.size()) << c.bytes;
        EXPECT_EQ(
            first_no_text(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()),
            c.odd ? bytes.size() - 1 : bytes.size())
            << c.bytes;
    }
    // Every byte value, filling whole windows, so that the vector loops meet each.
    for (int b = 0; b < 256; ++b) {
        std::string run(130, static_cast<char>(b));
        byte_summary got =
            summarize_bytes(reinterpret_cast<const unsigned char *>(run.data()), run.size());
        EXPECT_EQ(got.saved, reference_expand(run).size() - run.size()) << "byte " << b;
    }
    // Every length up to a few windows, so that each way of ending a range is met;
    // one odd byte goes at each place in turn.
    std::mt19937 random(3);
    std::string bytes = random_line(random, 300, false, 40);
    for (std::size_t n = 0; n <= bytes.size(); n += 1 + n / 20) {
        std::string part = bytes.substr(0, n);
        byte_summary got =
            summarize_bytes(reinterpret_cast<const unsigned char *>(part.data()), part.size());
        EXPECT_FALSE(got.odd) << n;
        EXPECT_EQ(got.saved, reference_expand(part).size() - n) << n;
        for (std::size_t at = 0; at < n; at += 1 + at / 10) {
            std::string marked = part;
            marked[at] = '\x01';
            auto *data = reinterpret_cast<const unsigned char *>(marked.data());
            EXPECT_TRUE(summarize_bytes(data, n).odd) << n << ", odd byte at " << at;
            EXPECT_EQ(first_no_text(data, n), at) << n;
            EXPECT_EQ(first_no_text(data + at + 1, n - at - 1), n - at - 1) << n << ", past " << at;
        }
    }
}

// What read_lines handed over: each line that came to take, whole, by its
// number, and the totals of the runs that came to plain.
struct handed_lines {
    std::vector<std::pair<std::size_t, std::string>> taken;
    std::string line;     // the line that take is being handed
    std::size_t next = 0; // the number of the next line
    std::size_t plain_lines = 0, plain_bytes = 0, plain_saved = 0;
    std::vector<std::size_t> plain_first; // the first line of each run
    std::vector<plain_run> runs;
};

void take_into(void *context, const unsigned char *bytes, std::size_t size, bool line_ends) {
    auto *h = static_cast<handed_lines *>(context);
    h->line.append(reinterpret_cast<const char *>(bytes), size);
    if (line_ends) {
        h->taken.emplace_back(h->next++, h->line + '\n');
        h->line.clear();
    }
}

void plain_into(void *context, const plain_run &run) {
    auto *h = static_cast<handed_lines *>(context);
    EXPECT_TRUE(h->line.empty()) << "plain lines within a line";
    h->plain_first.push_back(h->next);
    h->runs.push_back(run);
    h->next += run.lines;
    h->plain_lines += run.lines;
    h->plain_bytes += run.bytes;
    h->plain_saved += run.saved;
}

bool needs_a_look(const std::string &line) { // with its LF
    if (line.size() == 1 || reference_is_space(static_cast<unsigned char>(line[0])))
        return true;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        auto b = static_cast<unsigned char>(line[i]);
        if ((b < 0x20 && b != '\t') || b == 0x7F || b >= 0xD8)
            return true;
    }
    return false;
}

TEST_P(FastPass, ReadsLinesNeedingALookWholeAndCountsTheRest) {
    std::mt19937 random(8);
    for (int repeat = 0; repeat < 6; ++repeat) {
        // Mostly plain lines, some with odd bytes or white space first, some
        // empty, some longer than a block.
        std::string body;
        std::vector<std::string> lines;
        std::size_t count = repeat < 3 ? 3000 : 12;
        for (std::size_t i = 0; i < count; ++i) {
            unsigned kind = random() % 20;
            std::size_t length = repeat < 3 ? random() % 300 : random() % (3 * block);
            std::string line = kind == 0 ? "" : random_line(random, length, kind == 2, 25);
            if (!line.empty() && reference_is_space(static_cast<unsigned char>(line[0])))
                line[0] = 'x';
            if (kind == 1)
                line.insert(0, 1, ' ');
            lines.push_back(line + '\n');
            body += lines.back();
        }
        if (repeat % 2 == 1)
            body += "open last line";
        std::FILE *fin = stream_of(body);
        handed_lines h;
        // Runs split at a line within them, at one past the last, or nowhere.
        std::uint64_t split_at = repeat == 0   ? count / 3
                                 : repeat == 3 ? count
                                 : repeat == 4 ? 5
                                               : UINT64_MAX;
        EXPECT_EQ(read_lines(fin, take_into, plain_into, &h, split_at), 0);
        std::fclose(fin);
        // Each run's lengths are those of its lines expanded, and none holds the split.
        for (std::size_t r = 0; r < h.runs.size(); ++r) {
            std::size_t first = h.plain_first[r];
            const plain_run &run = h.runs[r];
            EXPECT_FALSE(first < split_at && first + run.lines > split_at) << "run from " << first;
            std::size_t shortest = SIZE_MAX, longest = 0;
            for (std::size_t i = first; i < first + run.lines && i < lines.size(); ++i) {
                std::size_t length = reference_expand(lines[i]).size() - 1;
                shortest = std::min(shortest, length);
                longest = std::max(longest, length);
            }
            EXPECT_EQ(run.shortest, shortest) << "run from " << first;
            EXPECT_EQ(run.longest, longest) << "run from " << first;
        }
        std::size_t taken_bytes = 0;
        for (const auto &[number, line] : h.taken) {
            ASSERT_LT(number, lines.size());
            EXPECT_TRUE(line == lines[number]) << "line " << number;
            taken_bytes += line.size();
        }
        EXPECT_EQ(h.next, lines.size());
        EXPECT_EQ(h.line, repeat % 2 == 1 ? "open last line" : "");
        EXPECT_EQ(taken_bytes + h.plain_bytes, body.size() - h.line.size());
        EXPECT_EQ(h.plain_lines + h.taken.size(), lines.size());
        // Every line that needs a look came to take; the ones counted were plain.
        std::vector<bool> came(lines.size(), false);
        for (const auto &taken : h.taken)
            came[taken.first] = true;
        std::size_t plain_saved = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (needs_a_look(lines[i])) {
                EXPECT_TRUE(came[i]) << "line " << i << " needs a look";
            }
            if (!came[i])
                plain_saved += reference_expand(lines[i]).size() - lines[i].size();
        }
        EXPECT_EQ(h.plain_saved, plain_saved);
        if (repeat < 3) {
            EXPECT_GT(h.plain_lines, lines.size() / 2) << "most short lines are plain";
        }
    }
}

TEST_P(FastPass, CountsOfNothingPrintNothingAndStillReadAll) {
    std::mt19937 random(9);
    std::string body = random_line(random, 1000, true) + "\n" + random_line(random, 1000, true);
    for (const char *head : {"-5\n", "1\n"}) {
        sample s{head + body, {}};
        if (std::strcmp(head, "1\n") == 0)
            s.order = {0};
        EXPECT_EQ(expect_same(s, head), "") << head;
    }
}

TEST_P(FastPass, AReadErrorPrintsWhatCameBeforeItAndReturnsTheCause) {
    std::mt19937 random(31);
    sample s = make_sample(random, 4000, 200, 40, true, true, 4000);
    for (std::size_t fail_at : {std::size_t{2}, std::size_t{1000}, block - 1, block, block + 1,
                                s.file.size() / 2, s.file.size() - 1, s.file.size()}) {
        std::string want = reference_of(s, fail_at);
        std::FILE *fin = open_fault_stream(trickle(s.file, fail_at));
        outcome got = fast_pass(fin, s.order);
        std::fclose(fin);
        EXPECT_EQ(got.result.read_error, EIO) << fail_at;
        EXPECT_TRUE(got.out == want) << "read error at " << fail_at << ": " << got.out.size()
                                     << " bytes out, " << want.size() << " expected";
    }
}

TEST_P(FastPass, AFailedWriteStillReadsTheWholeFileAndLeavesItsCause) {
    std::mt19937 random(41);
    sample s = make_sample(random, 3000, 300, 90, false, true, 3000);
    std::FILE *fin = stream_of(s.file);
    std::FILE *out = open_refusing_output(ENOSPC);
    head_info head;
    read_count(fin, &head);
    pass_result result =
        print_sayings(fin, s.order.data(), static_cast<std::int16_t>(s.order.size()), out);
    EXPECT_EQ(result.read_error, 0);
    EXPECT_EQ(result.write_error, ENOSPC);
    EXPECT_TRUE(std::feof(fin));
    EXPECT_TRUE(std::ferror(out));
    std::fclose(fin);
    std::fclose(out);
}

} // namespace
