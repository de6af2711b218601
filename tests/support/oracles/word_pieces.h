#pragma once

// Text for the packer's tests: pieces that make words of the table overlap,
// run into each other and nearly match, joined at random.

#include <random>
#include <string>
#include <vector>

inline const std::vector<std::string> word_pieces = {
    "the", "ory", "The", "theory", "evolution", "ists", "ary", "Evolution", "ism",
    "non", "on",  "no",  "o",      "n",         "is",   "it",  "It",        "if",
    "If",  "he",  "at",  "a",      "be",        "lief", "ve",  " ",         "in",
    "do",  "es",  "wn",  "creat",  "ion",       "s",    "x",   ".",
};

inline std::string random_text(std::mt19937 &random, std::size_t pieces_wanted) {
    std::string text;
    std::uniform_int_distribution<std::size_t> pick(0, word_pieces.size() - 1);
    for (std::size_t i = 0; i < pieces_wanted; ++i)
        text += word_pieces[pick(random)];
    return text;
}

// Letters only, from the pieces: one run, of any length.
inline std::string random_run(std::mt19937 &random, std::size_t letters) {
    std::string run;
    while (run.size() < letters) {
        std::string piece = random_text(random, 1);
        if (piece != " " && piece != ".")
            run += piece;
    }
    run.resize(letters);
    return run;
}
