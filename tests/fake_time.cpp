// Test-only: LD_PRELOAD this to pin the clock of a process to FAKE_TIME.
#include <cstdlib>
#include <ctime>

extern "C" std::time_t time(std::time_t *result) {
    std::time_t now = 0;
    if (const char *pinned = std::getenv("FAKE_TIME"))
        now = static_cast<std::time_t>(std::strtoll(pinned, nullptr, 10));
    if (result != nullptr)
        *result = now;
    return now;
}
