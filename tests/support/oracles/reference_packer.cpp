#include "reference_packer.h"

#include "sayings_file.h"
#include "streams.h"

#include <algorithm>
#include <cstring>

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

reference_line_packer::reference_line_packer(std::FILE *out, std::size_t batch)
    : out(out), batch(batch < 1 ? 1 : batch), limit(this->batch), cost{0}, choice{0} {}

// Finds the cheapest way to reach position n of text: its last byte as a
// literal, or any word that ends there.
void reference_line_packer::relax(std::size_t n) {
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

void reference_line_packer::put(unsigned char c) {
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
// when this runs (short of the fallback below, which keeps it as short).
void reference_line_packer::try_to_commit() {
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
std::size_t reference_line_packer::shared_cut() const {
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

void reference_line_packer::emit(std::size_t upto) {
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

void reference_line_packer::end_line() {
    emit(text.size());
    text.clear();
    cost.assign(1, 0);
    choice.assign(1, 0);
    limit = batch;
}

std::string reference_pack(const std::string &text, std::size_t batch) {
    memory_output out;
    reference_line_packer packer(out.stream, batch);
    for (unsigned char c : text)
        packer.put(c);
    packer.end_line();
    return out.text();
}
