#include "print_pass.h"
#include "print_pass_loops.h"

#include <string>

// Its C99 _Bool is no type to clang's C++, which asks the processor as libgcc does.
#if defined(VESPIK_X86_KERNELS) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#define VESPIK_GLIBC_FEATURES
#include <sys/platform/x86.h>
#endif

namespace print_pass {

extern const kernels portable_kernels;
#if defined(VESPIK_X86_KERNELS)
extern const kernels sse2_kernels;
#endif
#if defined(VESPIK_AVX_KERNELS)
extern const kernels avx2_kernels, avx512_kernels;
#endif
#if defined(__aarch64__)
extern const kernels neon_kernels;
#endif

namespace {

// Made when compiling, so that they stand in read-only data: a run touches
// only the pages it reads, which it shares with every other run.
constexpr expansions make_expansions(bool lf_twice) {
    expansions e{};
    for (int b = 0; b < 256; ++b) {
        const char *word = word_of(static_cast<unsigned char>(b));
        std::size_t length = word != nullptr ? std::char_traits<char>::length(word) : 1;
        for (std::size_t i = 0; i < length; ++i)
            e.text[b][i] = word != nullptr ? word[i] : static_cast<char>(b);
        e.length[b] = static_cast<std::uint8_t>(length);
    }
    if (lf_twice) {
        constexpr unsigned char lf = '\n';
        e.text[lf][1] = '\n';
        e.length[lf] = 2;
    }
    return e;
}

constexpr expansions lf_once = make_expansions(false);
constexpr expansions lf_twice = make_expansions(true);

constexpr byte_weights make_weights() {
    byte_weights w{};
    for (int b = 0; b < 256; ++b) {
        const char *word = word_of(static_cast<unsigned char>(b));
        w.saved[b] = static_cast<std::uint8_t>(
            word != nullptr ? std::char_traits<char>::length(word) - 1 : 0);
        w.odd[b] =
            (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F || b >= first_code + word_count;
        w.space[b] = is_space(b);
    }
    return w;
}

constexpr byte_weights weights_of_bytes = make_weights();

// What the processor runs. glibc has asked it already, at start-up, and
// keeps the answers where these macros read them; asking again costs far more
// than the run of a small file under a hypervisor that traps the question.
#if defined(VESPIK_GLIBC_FEATURES)
#define VESPIK_HAS(glibc_name, builtin_name) CPU_FEATURE_ACTIVE(glibc_name)
#else
#define VESPIK_HAS(glibc_name, builtin_name)                                                       \
    (__builtin_cpu_init(), __builtin_cpu_supports(builtin_name))
#endif

struct kernel_list {
    const kernels *sets[5];
    std::size_t count;
    void fill() {
#if defined(VESPIK_AVX_KERNELS)
        bool scalar =
            VESPIK_HAS(BMI1, "bmi") && VESPIK_HAS(BMI2, "bmi2") && VESPIK_HAS(POPCNT, "popcnt");
        if (scalar && VESPIK_HAS(AVX512BW, "avx512bw") && VESPIK_HAS(AVX512_VBMI, "avx512vbmi") &&
            VESPIK_HAS(AVX512_VBMI2, "avx512vbmi2"))
            sets[count++] = &avx512_kernels;
        if (scalar && VESPIK_HAS(AVX2, "avx2"))
            sets[count++] = &avx2_kernels;
#endif
#if defined(VESPIK_X86_KERNELS)
#if defined(__SSE2__)
        constexpr bool sse2 = true; // every x86-64 has it
#else
        bool sse2 = VESPIK_HAS(SSE2, "sse2");
#endif
        if (sse2)
            sets[count++] = &sse2_kernels;
#endif
#if defined(__aarch64__)
        sets[count++] = &neon_kernels;
#endif
        sets[count++] = &portable_kernels;
    }
};

kernel_list found;
const kernels *forced = nullptr;

const kernel_list &list() {
    if (found.count == 0)
        found.fill();
    return found;
}

// Asked anew at each call rather than kept: the answers stand in memory that
// every run has touched already, and a copy kept here would be a page more.
const kernels &fastest() {
    kernel_list here{};
    here.fill();
    return *here.sets[0];
}

} // namespace

const expansions &expansion_table(bool twice) {
    return twice ? lf_twice : lf_once;
}

const byte_weights &weights() {
    return weights_of_bytes;
}

const kernels *const *usable(std::size_t *count) {
    *count = list().count;
    return list().sets;
}

const kernels &in_use() {
    return forced != nullptr ? *forced : fastest();
}

void use(const kernels *k) {
    forced = k;
}

} // namespace print_pass
