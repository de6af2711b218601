// Microbenchmarks: the choice of sayings near its limit, and the print pass
// over a stream held in memory, so neither the disk nor the terminal counts.

#include "print_pass/pass.h"
#include "sayings_file.h"
#include "selection.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The largest value a std::int16_t holds, so it serves both as the length of the order array and
// as an argument of that type.
constexpr std::int16_t most = 32767;

void choose_near_the_limit(benchmark::State &state) {
    std::vector<std::int16_t> order(most);
    auto requested = static_cast<std::int16_t>(state.range(0));
    for (auto _ : state) {
        // Seeded again in each iteration, so that every one draws the same numbers; the seeding is
        // part of the time measured.
        generator::srand(12345);
        choose_sayings(order.data(), most, requested);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(choose_near_the_limit)->Arg(3)->Arg(3277)->Arg(32766)->Unit(benchmark::kMicrosecond);

// 32767 lines of words and codes, 16 MiB in all.
const std::string &body() {
    // Built once, on the first call, which print_pass_in_memory makes before its timed loop.
    static const std::string text = [] {
        std::mt19937 random(7);
        std::string t;
        const std::size_t size = 16u << 20;
        for (int line = 0; line < most; ++line) {
            // Ends are counted from the start of the text, 512 bytes a line (16777216 / 32767), so
            // a line that overshoots shortens the next and the excess does not add up.
            std::size_t end = (size / most) * static_cast<std::size_t>(line + 1);
            while (t.size() < end) {
                // Two draws in five give a code, the others the first 1 to 12 bytes of the phrase.
                if (random() % 5 < 2)
                    t += static_cast<char>(first_code + random() % word_count);
                else
                    t.append("fossil record", 1 + random() % 12);
                t += ' ';
            }
            t += '\n';
        }
        return t;
    }();
    return text;
}

ssize_t discard(void *, const char *, size_t size) {
    // Claims the whole write, since a smaller count would be an error to stdio.
    return static_cast<ssize_t>(size);
}

void print_pass_in_memory(benchmark::State &state) {
    const std::string &text = body();
    std::vector<std::int16_t> order(most);
    generator::srand(12345);
    choose_sayings(order.data(), most, static_cast<std::int16_t>(state.range(0)));
    std::FILE *out = fopencookie(nullptr, "w", {nullptr, discard, nullptr, nullptr});
    for (auto _ : state) {
        // A new stream each time, to start again at the first byte; "rb" only reads, so the shared
        // text stays unchanged despite the cast.
        std::FILE *fin = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
        benchmark::DoNotOptimize(print_sayings(fin, order.data(), most, out));
        std::fclose(fin);
    }
    std::fclose(out);
    // Counts bytes read, not bytes printed, whatever the argument.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(print_pass_in_memory)
    ->Arg(0)
    ->Arg(3)
    ->Arg(3277)
    ->Arg(32766)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
