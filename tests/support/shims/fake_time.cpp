// Test-only: LD_PRELOAD this to pin the clock of a process to FAKE_TIME.
//
// Where time_t once had 32 bits (i386 and the like), the C library has two
// entry points: time, of 32 bits, and __time64, which programs built with
// 64-bit time call. Both are pinned here, and the 32-bit one fails past 2038
// as the C library's does, so a program that still reads the clock through
// it shows. (<ctime> stays out: with 64-bit time it renames time to __time64.)
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

std::int64_t pinned() {
    const char *text = std::getenv("FAKE_TIME");
    return text != nullptr ? std::strtoll(text, nullptr, 10) : 0;
}

} // namespace

// The C library's own time_t: long, of 32 or 64 bits.
extern "C" long time(long *result) {
    std::int64_t now = pinned();
    auto value = static_cast<long>(now);
    if (value != now) {
        errno = EOVERFLOW;
        return -1;
    }
    if (result != nullptr)
        *result = value;
    return value;
}

#if __SIZEOF_LONG__ == 4
extern "C" std::int64_t pinned_time64(std::int64_t *result) __asm__("__time64");
extern "C" std::int64_t pinned_time64(std::int64_t *result) {
    std::int64_t now = pinned();
    if (result != nullptr)
        *result = now;
    return now;
}
#endif
