// The packer engine against the packer it replaced (the reference kept in
// support/), byte for byte, and against slower searches of its own.
#include "packer.h"
#include "reference.h"
#include "reference_packer.h"
#include "sayings_file.h"
#include "streams.h"
#include "word_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// One saying through the engine, handed over in parts of part bytes (0:
// whole), without the LF that ends it.
std::string engine_pack(const std::string &text, std::size_t part = 0,
                        std::size_t *most_held = nullptr) {
    memory_output out;
    {
        packer engine(out.stream);
        std::size_t step = part == 0 ? std::max<std::size_t>(text.size(), 1) : part;
        const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
        for (std::size_t i = 0; i < text.size(); i += step) {
            engine.put(bytes + i, std::min(step, text.size() - i));
            if (most_held != nullptr)
                *most_held = std::max(*most_held, engine.held());
        }
        engine.end_saying();
        EXPECT_EQ(engine.flush(), 0);
    }
    std::string packed = out.text();
    EXPECT_EQ(packed.back(), '\n');
    packed.pop_back();
    return packed;
}

// Tries every way to cut the text into literals and table words.
std::size_t brute_force_size(const std::string &text, std::size_t from = 0) {
    if (from == text.size())
        return 0;
    std::size_t best = 1 + brute_force_size(text, from + 1);
    for (const char *word : w) {
        std::size_t length = std::strlen(word);
        if (text.compare(from, length, word) == 0)
            best = std::min(best, 1 + brute_force_size(text, from + length));
    }
    return best;
}

// The shortest parse over the whole line at once, kept apart from both packers' bounded searches.
std::size_t whole_line_size(const std::string &text) {
    std::vector<std::size_t> best(text.size() + 1, 0);
    for (std::size_t i = 1; i <= text.size(); ++i) {
        best[i] = best[i - 1] + 1;
        for (const char *word : w) {
            std::size_t length = std::strlen(word);
            if (length <= i && text.compare(i - length, length, word) == 0)
                best[i] = std::min(best[i], best[i - length] + 1);
        }
    }
    return best.back();
}

TEST(Packer, KnownLines) {
    struct line_case {
        std::string text, packed;
    };
    const line_case cases[] = {
        {"", ""},
        {"The theory", "\x93 \x82"},
        {"theory", "\x82"},        // one code, not "the" + "ory"
        {"theoryx", "\x82x"},      // a word joined to letters
        {"evolutionists", "\x84"}, // the longest word
        {"Evolutionism", "\x97"},  // not "Evolution" + "ism"
        {"themselves", "\xa0"},    // not "the" + "m" + "selves"
        {"nonon", "\xd4\xbb"},     // non, on
        {"THE", "THE"},            // case matters
        {"isis", "\x88\x88"},
        {"a\rb", "a\rb"}, // a CR inside a line is a literal
        {std::string("\0x", 2), std::string("\0x", 2)},
        {"[the]", "[\x81]"}, // letters are A-Z and a-z: the bytes beside them are not
        {"@the`", "@\x81`"},
        {"evolutionistsevolutionistsx", "\x84\x84x"}, // past the cache's runs
    };
    for (const auto &c : cases)
        for (std::size_t part : {0, 1, 3})
            EXPECT_EQ(engine_pack(c.text, part), c.packed) << c.text << " in parts of " << part;
}

TEST(Packer, IsOptimalAgainstABruteForceOnShortLines) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text = random_text(random, 1 + round % 5);
        std::string packed = engine_pack(text);
        ASSERT_EQ(packed.size(), brute_force_size(text)) << text;
        ASSERT_EQ(reference_expand(packed), text) << text;
    }
}

TEST(Packer, WritesTheBytesOfTheReference) {
    std::mt19937 random(13);
    struct line_kind {
        const char *name;
        std::size_t lines;
        std::string (*make)(std::mt19937 &, std::size_t);
    };
    const line_kind kinds[] = {
        {"short lines", 2000,
         [](std::mt19937 &r, std::size_t i) { return random_text(r, 1 + i % 12); }},
        {"long lines", 4,
         [](std::mt19937 &r, std::size_t i) { return random_text(r, 20000 + 9000 * i); }},
        {"runs about the cache's longest", 2000,
         [](std::mt19937 &r, std::size_t i) {
             return random_run(r, 12 + i % 10) + " " + random_run(r, 1 + i % 20);
         }},
        {"runs far longer than the cache's", 60,
         [](std::mt19937 &r, std::size_t i) { return random_run(r, 17 + i * 60); }},
        {"words against the bytes beside a run", 2000,
         [](std::mt19937 &r, std::size_t) {
             static const char edges[] = "0@[`{ ,.-'\t\r\x01\x7f";
             std::string text;
             for (int k = 0; k < 6; ++k) {
                 text += edges[r() % (sizeof edges - 1)];
                 text += random_text(r, 1 + r() % 3);
             }
             return text;
         }},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (std::size_t i = 0; i < kind.lines; ++i) {
            std::string text = kind.make(random, i);
            std::string reference = reference_pack(text);
            // Parts cut anywhere, through runs and words too.
            for (std::size_t part : {0, 1, 5, 16, 17}) {
                ASSERT_EQ(engine_pack(text, part), reference)
                    << text.substr(0, 80) << " in parts of " << part;
            }
        }
    }
}

TEST(Packer, LongRunsStayShortestWithLittleHeld) {
    struct long_run {
        std::string text;
        std::size_t most_held;
    };
    std::mt19937 random(11);
    std::string overlapping, undecided;
    for (int i = 0; i < 100000; ++i) {
        overlapping += "no"; // every position inside some word: no natural cut
        undecided += "ath";  // "at h" or "a that": the best start depends on where it ends
    }
    const long_run runs[] = {
        {random_run(random, 300000), 1024},
        {std::string(200001, 'x'), 1024},
        {overlapping + "n", 1024},
        {undecided, 9000},
        {undecided + "a", 9000},
    };
    for (const auto &run : runs) {
        std::size_t most_held = 0;
        std::string packed = engine_pack(run.text, 4096, &most_held);
        EXPECT_EQ(packed.size(), whole_line_size(run.text));
        EXPECT_EQ(reference_expand(packed), run.text);
        EXPECT_LE(most_held, run.most_held) << run.text.substr(0, 20);
    }
}

// A run whose every cut stays open for 4096 letters is cut where some
// shortest parse runs, by both packers: each may pick its own, as short as
// the other's. Both are held to the size of the shortest parse.
TEST(Packer, ARunUndecidedForLongKeepsAShortestParseOfItsOwn) {
    std::string undecided; // "at h" or "a that": the best start depends on where it ends
    for (int i = 0; i < 5000; ++i)
        undecided += "hat";
    struct undecided_case {
        std::string text;
        bool same_bytes; // decided before a cut, so both write the one shortest parse
    };
    const undecided_case cases[] = {
        {undecided.substr(0, 4000), true},         // decided at its end, before either cuts
        {"x " + undecided.substr(0, 8241), false}, // 4123 bytes each, cut where each likes
    };
    for (const auto &c : cases) {
        std::string engine = engine_pack(c.text);
        std::string reference = reference_pack(c.text);
        std::size_t shortest = whole_line_size(c.text);
        EXPECT_EQ(engine.size(), shortest);
        EXPECT_EQ(reference.size(), shortest);
        EXPECT_EQ(reference_expand(engine), c.text);
        if (c.same_bytes) {
            EXPECT_EQ(engine, reference) << c.text.size() << " bytes";
        }
    }
}

// What makes the reference worth holding the engine to.
TEST(ReferencePacker, TheResultDoesNotDependOnTheBatch) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        std::string text = random_text(random, static_cast<std::size_t>(1 + round));
        std::string packed = reference_pack(text, 256);
        ASSERT_EQ(packed.size(), whole_line_size(text)) << text;
        for (std::size_t batch : {1, 2, 7, 100})
            ASSERT_EQ(reference_pack(text, batch), packed) << text << " batch " << batch;
    }
}

} // namespace
