#include "packer.h"

#include "sayings_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__) && !defined(VESPIK_PORTABLE_PASS)
#include <emmintrin.h>
#define VESPIK_PACKER_SSE2 1
#endif

namespace {

// The words by their last letter, in the order of w: the search tries them
// so, and a later word replaces an earlier only when strictly cheaper.
struct word_index {
    std::uint8_t length[word_count] = {};
    std::uint8_t longest = 0;
    std::uint8_t ending_count[128] = {};
    std::uint8_t ending_in[128][word_count] = {};

    word_index() {
        for (int k = 0; k < word_count; ++k) {
            length[k] = static_cast<std::uint8_t>(std::strlen(w[k]));
            longest = std::max(longest, length[k]);
            auto last = static_cast<unsigned char>(w[k][length[k] - 1]);
            ending_in[last][ending_count[last]++] = static_cast<std::uint8_t>(k);
        }
    }
    std::size_t step(unsigned char choice) const {
        return choice < first_code ? 1 : length[choice - first_code];
    }
};
const word_index words;

constexpr bool is_letter(unsigned char c) {
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

#ifdef VESPIK_PACKER_SSE2
// Bit i set when byte i of the 16 at p is a letter.
unsigned letter_mask(const unsigned char *p) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i t = _mm_sub_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(25)), t);
    return static_cast<unsigned>(_mm_movemask_epi8(letter));
}
#endif

// The first letter at or after p, or end; and the first byte that is no letter.
const unsigned char *next_letter(const unsigned char *p, const unsigned char *end) {
#ifdef VESPIK_PACKER_SSE2
    for (; end - p >= 16; p += 16)
        if (unsigned m = letter_mask(p); m != 0)
            return p + std::countr_zero(m);
#endif
    while (p < end && !is_letter(*p))
        ++p;
    return p;
}

const unsigned char *next_other(const unsigned char *p, const unsigned char *end) {
#ifdef VESPIK_PACKER_SSE2
    for (; end - p >= 16; p += 16)
        if (unsigned m = ~letter_mask(p) & 0xFFFFu; m != 0)
            return p + std::countr_zero(m);
#endif
    while (p < end && is_letter(*p))
        ++p;
    return p;
}

constexpr std::size_t cache_key = 16; // the longest run that the cache keeps
constexpr std::size_t out_size = 1 << 16;
constexpr std::size_t slack = 64; // room past the mark for one run's bytes

// The shortest parse of a run of at most cache_key letters, written to out;
// returns its size.
std::size_t parse_short(const unsigned char *run, std::size_t size, unsigned char *out) {
    std::uint8_t cost[cache_key + 1];
    unsigned char choice[cache_key + 1];
    cost[0] = 0;
    for (std::size_t n = 1; n <= size; ++n) {
        unsigned char last = run[n - 1];
        cost[n] = static_cast<std::uint8_t>(cost[n - 1] + 1);
        choice[n] = last;
        for (std::uint8_t i = 0; i < words.ending_count[last]; ++i) {
            int k = words.ending_in[last][i];
            std::size_t length = words.length[k];
            if (length <= n && cost[n - length] + 1 < cost[n] &&
                std::memcmp(run + n - length, w[k], length) == 0) {
                cost[n] = static_cast<std::uint8_t>(cost[n - length] + 1);
                choice[n] = static_cast<unsigned char>(first_code + k);
            }
        }
    }
    std::size_t count = cost[size];
    for (std::size_t n = size, at = count; n > 0; n -= words.step(choice[n]))
        out[--at] = choice[n];
    return count;
}

} // namespace

// Runs of up to cache_key letters and their parses, by a hash of the run.
// Text repeats its words, so most runs are found here.
struct packer::cache {
    struct entry {
        std::uint64_t a = 0, b = 0; // the run, zero past its end
        std::uint8_t size = 0;      // 0: empty
        std::uint8_t packed_size = 0;
        unsigned char packed[cache_key] = {};
    };
    static constexpr int bits = 13;
    entry entries[1 << bits];
    // Byte masks for the first n bytes of 16, as two words in memory order.
    std::uint64_t mask_a[cache_key + 1], mask_b[cache_key + 1];

    cache() {
        for (std::size_t n = 0; n <= cache_key; ++n) {
            unsigned char m[cache_key] = {};
            std::memset(m, 0xFF, n);
            std::memcpy(&mask_a[n], m, 8);
            std::memcpy(&mask_b[n], m + 8, 8);
        }
    }

    // readable: 16 bytes may be read at run, whatever its size.
    const entry &find(const unsigned char *run, std::size_t size, bool readable) {
        std::uint64_t a, b;
        if (readable) {
            std::memcpy(&a, run, 8);
            std::memcpy(&b, run + 8, 8);
        } else {
            unsigned char key[cache_key] = {};
            std::memcpy(key, run, size);
            std::memcpy(&a, key, 8);
            std::memcpy(&b, key + 8, 8);
        }
        a &= mask_a[size];
        b &= mask_b[size];
        std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15u) ^ size) * 0xFF51AFD7ED558CCDu;
        entry &e = entries[h >> (64 - bits)];
        if (e.size != size || e.a != a || e.b != b) {
            e.a = a;
            e.b = b;
            e.size = static_cast<std::uint8_t>(size);
            e.packed_size = static_cast<std::uint8_t>(parse_short(run, size, e.packed));
        }
        return e;
    }
};

// A run too long for the cache, parsed as it comes. A position through
// which the best path to each of the last few positions runs is on the best
// path of the whole run, wherever it ends (no word is longer than that
// reach): the parse up to it goes out, and only the undecided tail is held.
struct packer::long_run {
    static constexpr std::size_t batch = 256; // letters gathered between tries to cut
    static constexpr std::size_t fallback =
        4096;                          // undecided letters before any shortest cut will do
    std::vector<unsigned char> text;   // the undecided letters
    std::vector<std::uint32_t> cost;   // cost[i]: fewest bytes for text[0, i)
    std::vector<unsigned char> choice; // byte of the last step of that best path
    std::vector<unsigned char> path;   // the parse being written out
    std::size_t limit = batch;

    long_run() {
        text.reserve(2 * fallback + batch);
        cost.reserve(2 * fallback + batch);
        choice.reserve(2 * fallback + batch);
        path.reserve(2 * fallback + batch);
        start();
    }
    void start() {
        text.clear();
        cost.assign(1, 0);
        choice.assign(1, 0);
        limit = batch;
    }

    void relax(std::size_t n) {
        unsigned char last = text[n - 1];
        cost[n] = cost[n - 1] + 1;
        choice[n] = last;
        for (std::uint8_t i = 0; i < words.ending_count[last]; ++i) {
            int k = words.ending_in[last][i];
            std::size_t length = words.length[k];
            if (length <= n && cost[n - length] + 1 < cost[n] &&
                std::memcmp(&text[n - length], w[k], length) == 0) {
                cost[n] = cost[n - length] + 1;
                choice[n] = static_cast<unsigned char>(first_code + k);
            }
        }
    }

    void put(unsigned char c, packer &to) {
        text.push_back(c);
        cost.push_back(0);
        choice.push_back(0);
        relax(text.size());
        if (text.size() >= limit)
            try_to_cut(to);
    }

    // The latest position on the best paths to all of the last positions:
    // their paths are followed back together until they meet.
    std::size_t meeting_point() const {
        std::size_t n = text.size();
        std::size_t low = n + 1 >= words.longest ? n + 1 - words.longest : 0;
        std::size_t at[32] = {}; // distinct positions, ascending
        std::size_t count = 0;
        for (std::size_t f = low; f <= n; ++f)
            at[count++] = f;
        while (count > 1) {
            std::size_t back = at[count - 1] - words.step(choice[at[count - 1]]);
            --count;
            std::size_t i = count;
            while (i > 0 && at[i - 1] > back)
                --i;
            if (i > 0 && at[i - 1] == back)
                continue; // joins a path already followed
            std::memmove(at + i + 1, at + i, (count - i) * sizeof at[0]);
            at[i] = back;
            ++count;
        }
        return at[0];
    }

    // Calls take with the start of each step that ends a shortest path at
    // f: the literal, and each word that ends there.
    template <class Take> void shortest_steps_into(std::size_t f, Take take) const {
        if (cost[f - 1] + 1 == cost[f])
            take(f - 1);
        unsigned char last = text[f - 1];
        for (std::uint8_t i = 0; i < words.ending_count[last]; ++i) {
            int k = words.ending_in[last][i];
            std::size_t length = words.length[k];
            if (length <= f && cost[f - length] + 1 == cost[f] &&
                std::memcmp(&text[f - length], w[k], length) == 0)
                take(f - length);
        }
    }

    // Where the best paths keep apart for long: the latest position on some
    // shortest path to each of the last positions, marked by the set of
    // them that it leads to.
    std::size_t shared_cut() const {
        std::size_t n = text.size();
        std::size_t low = n + 1 >= words.longest ? n + 1 - words.longest : 0;
        std::vector<std::uint16_t> leads_to(n + 1, 0);
        for (std::size_t f = low; f <= n; ++f)
            leads_to[f] = static_cast<std::uint16_t>(1u << (f - low));
        const auto every = static_cast<std::uint16_t>((1u << (n + 1 - low)) - 1);
        for (std::size_t f = n; f > 0; --f)
            if (std::uint16_t set = leads_to[f]; set != 0)
                shortest_steps_into(f, [&](std::size_t start) {
                    leads_to[start] = static_cast<std::uint16_t>(leads_to[start] | set);
                });
        std::size_t cut = low;
        while (cut > 0 && leads_to[cut] != every)
            --cut;
        return cut;
    }

    void emit(std::size_t upto, packer &to) {
        path.resize(cost[upto] - cost[0]);
        std::size_t at = path.size();
        for (std::size_t n = upto; n > 0; n -= words.step(choice[n]))
            path[--at] = choice[n];
        to.copy(path.data(), path.size());
    }

    void try_to_cut(packer &to) {
        std::size_t cut = meeting_point();
        bool shared = false;
        if (cut == 0 && text.size() >= fallback) {
            cut = shared_cut();
            shared = true;
        }
        if (cut > 0) {
            emit(cut, to);
            auto drop = static_cast<std::ptrdiff_t>(cut);
            text.erase(text.begin(), text.begin() + drop);
            choice.erase(choice.begin(), choice.begin() + drop);
            cost.erase(cost.begin(), cost.begin() + drop);
            if (shared) {
                // The rest is searched again from the cut, so that its paths all start there.
                cost.assign(text.size() + 1, 0);
                choice.assign(text.size() + 1, 0);
                for (std::size_t i = 1; i <= text.size(); ++i)
                    relax(i);
            } else {
                // The best paths on from here are those of the whole run: they all pass the cut.
                std::uint32_t base = cost[0];
                for (auto &c : cost)
                    c -= base;
            }
        }
        limit = std::max(batch, 2 * text.size() + 1);
    }

    void finish(packer &to) {
        emit(text.size(), to);
        start();
    }
};

packer::packer(std::FILE *out)
    : out(out), buffer(new unsigned char[out_size + slack]), o(buffer.get()),
      mark(buffer.get() + out_size), buffer_end(buffer.get() + out_size + slack), runs(new cache),
      long_letters(new long_run) {}

packer::~packer() = default;

int packer::flush() {
    auto size = static_cast<std::size_t>(o - buffer.get());
    if (size != 0 && write_error == 0 && std::fwrite(buffer.get(), 1, size, out) != size)
        write_error = errno != 0 ? errno : EIO;
    o = buffer.get();
    return write_error;
}

std::size_t packer::held() const {
    return pending_size + long_letters->text.size();
}

void packer::copy(const unsigned char *bytes, std::size_t size) {
    while (size > 0) {
        if (o == buffer_end)
            flush();
        std::size_t n = std::min(size, static_cast<std::size_t>(buffer_end - o));
        std::memcpy(o, bytes, n);
        o += n;
        bytes += n;
        size -= n;
    }
}

// A whole run; readable: 16 bytes may be read at run.
void packer::put_run(const unsigned char *run, std::size_t size, bool readable) {
    make_room();
    if (size == 1) { // no word is a single letter
        *o++ = run[0];
    } else if (size <= cache_key) {
        const cache::entry &e = runs->find(run, size, readable);
        std::memcpy(o, e.packed, cache_key);
        o += e.packed_size;
    } else {
        for (std::size_t i = 0; i < size; ++i)
            long_letters->put(run[i], *this);
        long_letters->finish(*this);
    }
}

// Letters that may go on in the next part.
void packer::put_letters(const unsigned char *run, std::size_t size) {
    if (!in_long_run && pending_size + size <= cache_key) {
        std::memcpy(pending + pending_size, run, size);
        pending_size += size;
        return;
    }
    if (!in_long_run) {
        in_long_run = true;
        for (std::size_t i = 0; i < pending_size; ++i)
            long_letters->put(pending[i], *this);
        pending_size = 0;
    }
    for (std::size_t i = 0; i < size; ++i)
        long_letters->put(run[i], *this);
}

void packer::end_run() {
    if (in_long_run) {
        long_letters->finish(*this);
        in_long_run = false;
    } else if (pending_size != 0) {
        put_run(pending, pending_size, true);
        pending_size = 0;
    }
}

void packer::put(const unsigned char *bytes, std::size_t size) {
    const unsigned char *p = bytes;
    const unsigned char *const end = bytes + size;
    if (p < end && (pending_size != 0 || in_long_run)) {
        const unsigned char *q = next_other(p, end);
        put_letters(p, static_cast<std::size_t>(q - p));
        p = q;
        if (p == end)
            return;
        end_run();
    }
    while (p < end) {
        const unsigned char *letter = next_letter(p, end);
        copy(p, static_cast<std::size_t>(letter - p));
        if (letter == end)
            return;
        const unsigned char *other = next_other(letter, end);
        if (other == end) {
            put_letters(letter, static_cast<std::size_t>(other - letter));
            return;
        }
        put_run(letter, static_cast<std::size_t>(other - letter), end - letter >= 16);
        p = other;
    }
}

void packer::end_saying() {
    end_run();
    make_room();
    *o++ = '\n';
}
