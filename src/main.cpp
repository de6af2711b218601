// vespik: prints randomly chosen sayings from VESPIK.CMP.

#include "sayings_file.h"
#include "selection.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const char file_name[] = "VESPIK.CMP";

// The argument reads as atol would, keeping only the low 16 bits; unsigned
// arithmetic wraps by definition, so no number of digits can overflow.
std::int16_t read_requested(const char *text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    std::uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

int fail(const char *what, const char *why) {
    std::fprintf(stderr, "vespik: %s: %s\n", what, why);
    return 1;
}

// Every way out closes the file; why is worked out before the close can change errno.
int fail_closing(std::FILE *fin, const char *what, const char *why) {
    std::fclose(fin);
    return fail(what, why);
}

// What was written must really have gone out: a full disk or a closed
// descriptor is a failure, reported once however many writes failed.
// earlier_cause is errno as the writing left it, for a failure that the
// final flush does not meet again.
int finish_output(int earlier_cause) {
    bool failed = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fflush(stdout) != 0)
        failed = true;
    if (!failed)
        return 0;
    int cause = errno != 0 ? errno : earlier_cause;
    return fail("standard output", cause != 0 ? std::strerror(cause) : "write error");
}

} // namespace

int main(int argc, char **argv) {
    std::int16_t requested = 1;
    if (argc > 1)
        requested = read_requested(argv[1]);

    generator::srand(seed_from_time(std::time(nullptr)));

    std::FILE *fin = std::fopen(file_name, "rb");
    if (fin == nullptr) {
        std::fputs("I can't open file: VESPIK.CMP!\n", stdout);
        return 10;
    }

    bool has_number = false;
    std::int16_t available = read_count(fin, &has_number);
    if (std::ferror(fin))
        return fail_closing(fin, file_name, std::strerror(errno));
    if (!has_number)
        return fail_closing(fin, file_name, "malformed sayings file: no count at its head");
    if (available < 1)
        return fail_closing(fin, file_name,
                            "malformed sayings file: the count at its head is not from 1 to 32767");

    auto *order = static_cast<std::int16_t *>(
        std::malloc(static_cast<std::size_t>(available) * sizeof(std::int16_t)));
    if (order == nullptr)
        return fail_closing(fin, "selection table", std::strerror(errno));

    choose_sayings(order, available, requested);

    int read_error = print_sayings(fin, order, available, stdout);
    int write_cause = errno;
    std::fclose(fin);
    std::free(order);
    if (read_error != 0)
        return fail(file_name, std::strerror(read_error));
    return finish_output(write_cause);
}
