#include "print_pass.h"
#include "print_pass_loops.h"

#include <cstring>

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

// Both made on first use (the process has one thread), so that they are
// there whenever that is, in whatever order a program's statics are made.
struct both_tables {
    expansions lf_once, lf_twice;
    void fill() {
        for (int b = 0; b < 256; ++b) {
            const char *word = word_of(static_cast<unsigned char>(b));
            std::size_t length = word != nullptr ? std::strlen(word) : 1;
            if (word != nullptr)
                std::memcpy(lf_once.text[b], word, length);
            else
                lf_once.text[b][0] = static_cast<char>(b);
            lf_once.length[b] = static_cast<std::uint8_t>(length);
        }
        constexpr unsigned char lf = '\n';
        lf_twice = lf_once;
        lf_twice.text[lf][1] = '\n';
        lf_twice.length[lf] = 2;
    }
};

struct all_weights {
    byte_weights w;
    void fill() {
        for (int b = 0; b < 256; ++b) {
            const char *word = word_of(static_cast<unsigned char>(b));
            w.saved[b] = static_cast<std::uint8_t>(word != nullptr ? std::strlen(word) - 1 : 0);
            w.odd[b] =
                (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F || b >= first_code + word_count;
            w.space[b] = is_space(b);
        }
    }
};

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
        bool scalar = VESPIK_HAS(BMI2, "bmi2") && VESPIK_HAS(POPCNT, "popcnt");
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

both_tables tables;
all_weights byte_weights_of;
kernel_list found;
const kernels *forced = nullptr;

const kernel_list &list() {
    if (found.count == 0)
        found.fill();
    return found;
}

} // namespace

const expansions &expansion_table(bool lf_twice) {
    if (tables.lf_once.length[0] == 0)
        tables.fill();
    return lf_twice ? tables.lf_twice : tables.lf_once;
}

const byte_weights &weights() {
    if (byte_weights_of.w.odd[0] == 0)
        byte_weights_of.fill();
    return byte_weights_of.w;
}

const kernels *const *usable(std::size_t *count) {
    *count = list().count;
    return list().sets;
}

const kernels &in_use() {
    return forced != nullptr ? *forced : *list().sets[0];
}

void use(const kernels *k) {
    forced = k;
}

} // namespace print_pass
