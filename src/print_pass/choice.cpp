// The tables every set of loops reads, and the choice of the set: built with
// no instruction set's flags, so that it runs on every processor.

#include "print_pass/kernels.h"

#include <cstring>
#include <string>

// glibc asks the processor once, at start-up, and keeps the answers where
// CPU_FEATURE_ACTIVE reads them; asking again costs far more than the run of
// a small file under a hypervisor that traps the question. Its C99 _Bool is
// no type to clang's C++, hence the alias around it. The compiler's builtin
// asks where no such table is (MinGW).
#if defined(VESPIK_X86_KERNELS)
#if __has_include(<sys/platform/x86.h>)
#if defined(__clang__)
#define _Bool bool // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): glibc's name
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define VESPIK_ACTIVE(glibc_name, builtin_name) CPU_FEATURE_ACTIVE(glibc_name)
#else
#define VESPIK_ACTIVE(glibc_name, builtin_name)                                                    \
    (__builtin_cpu_init(), __builtin_cpu_supports(builtin_name))
#endif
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
        w.odd[b] = no_text(b);
        w.space[b] = is_space(b);
    }
    return w;
}

constexpr byte_weights weights_of_bytes = make_weights();

// Fastest first.
const kernels *const built[] = {
#if defined(VESPIK_AVX_KERNELS)
    &avx512_kernels,   &avx2_kernels,
#endif
#if defined(VESPIK_X86_KERNELS)
    &sse2_kernels,
#endif
#if defined(__aarch64__)
    &neon_kernels,
#endif
    &portable_kernels,
};

// The instruction sets that a set's loops may need, by the compiler's names.
struct feature {
    const char *name;
    bool (*active)();
};
constexpr feature features[] = {
#if defined(VESPIK_X86_KERNELS)
    {"sse2", [] { return static_cast<bool>(VESPIK_ACTIVE(SSE2, "sse2")); }},
    {"popcnt", [] { return static_cast<bool>(VESPIK_ACTIVE(POPCNT, "popcnt")); }},
    {"bmi", [] { return static_cast<bool>(VESPIK_ACTIVE(BMI1, "bmi")); }},
    {"bmi2", [] { return static_cast<bool>(VESPIK_ACTIVE(BMI2, "bmi2")); }},
    {"avx2", [] { return static_cast<bool>(VESPIK_ACTIVE(AVX2, "avx2")); }},
    {"avx512bw", [] { return static_cast<bool>(VESPIK_ACTIVE(AVX512BW, "avx512bw")); }},
    {"avx512vbmi", [] { return static_cast<bool>(VESPIK_ACTIVE(AVX512_VBMI, "avx512vbmi")); }},
    {"avx512vbmi2", [] { return static_cast<bool>(VESPIK_ACTIVE(AVX512_VBMI2, "avx512vbmi2")); }},
#endif
    {"", [] { return false; }}, // so that the table is never empty
};

bool active(const char *name, std::size_t length) {
    for (const feature &f : features)
        if (length != 0 && std::strlen(f.name) == length && std::memcmp(f.name, name, length) == 0)
            return f.active();
    return false;
}

// The pass's choice, made at its first run and kept from then on, and the one
// forced instead of it, if any.
struct choice {
    const kernels *fastest = nullptr;
    const kernels *forced = nullptr;
} choice;

} // namespace

const expansions &expansion_table(bool twice) {
    return twice ? lf_twice : lf_once;
}

const byte_weights &weights() {
    return weights_of_bytes;
}

const kernels *const *built_kernels(std::size_t *count) {
    *count = sizeof built / sizeof built[0];
    return built;
}

bool runnable(const kernels &k) {
    for (const char *p = k.needs; *p != '\0';) {
        std::size_t length = std::strcspn(p, ",");
        if (!active(p, length))
            return false;
        p += length;
        if (*p == ',')
            ++p;
    }
    return true;
}

const kernels &chosen() {
    if (choice.forced != nullptr)
        return *choice.forced;
    if (choice.fastest == nullptr) {
        // The portable set, the last, runs everywhere.
        const kernels *fastest = &portable_kernels;
        for (const kernels *k : built)
            if (runnable(*k)) {
                fastest = k;
                break;
            }
        choice.fastest = fastest;
    }
    return *choice.fastest;
}

void force(const kernels *k) {
    choice.forced = k;
}

} // namespace print_pass
