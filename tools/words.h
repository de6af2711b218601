#pragma once

// Lookups over the word table that packing and checking share.

#include "sayings_file.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vespik_file {

struct word_index {
    std::size_t length[word_count];
    std::size_t longest = 0;
    std::vector<int> ending_in[128]; // the words whose last letter is this byte

    word_index() {
        for (int k = 0; k < word_count; ++k) {
            length[k] = std::strlen(w[k]);
            longest = length[k] > longest ? length[k] : longest;
            ending_in[static_cast<unsigned char>(w[k][length[k] - 1])].push_back(k);
        }
    }
};

inline const word_index &words() {
    static const word_index index;
    return index;
}

// The six bytes that the head of a sayings file swallows: TAB, LF, VT, FF, CR, space.
inline bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A byte as 0xAB, for messages.
inline std::string hex(int c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return text;
}

} // namespace vespik_file
