// vespik: prints randomly chosen sayings from VESPIK.CMP.

#include "output.h"
#include "print_pass/pass.h"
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

// The argument reads as atol would (skipping the white space that the head
// also skips), keeping only the low 16 bits; unsigned arithmetic wraps by
// definition, so no number of digits can overflow.
std::int16_t read_requested(const char *text) {
    while (is_space(*text))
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

} // namespace

int main(int argc, char **argv) {
    // The print pass writes in large blocks of its own: a second buffer
    // would only cost its allocation and the questions asked of the
    // descriptor to size it, which weigh in a run that prints a few lines.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::int16_t requested = 1;
    if (argc > 1)
        requested = read_requested(argv[1]);

    generator::srand(seed_from_time(std::time(nullptr)));

    std::FILE *fin = std::fopen(file_name, "rb");
    if (fin == nullptr) {
        std::fputs("I can't open file: VESPIK.CMP!\n", stdout);
        return 10;
    }
    // read_count takes the head a byte at a time, and the pass reads the body
    // straight into its own buffer: a few bytes of stdio buffer are enough,
    // and spare the allocation and the fstat of a full one (and under 128
    // bytes, glibc reads each of the pass's blocks in one call). Every way
    // out of main closes fin before this frame ends.
    char head_buffer[64];
    std::setvbuf(fin, head_buffer, _IOFBF, sizeof head_buffer);

    head_info head;
    std::int16_t available = read_count(fin, &head);
    if (head.read_error != 0)
        return fail_closing(fin, file_name, std::strerror(head.read_error));
    if (!head.has_number)
        return fail_closing(fin, file_name, "malformed sayings file: no count at its head");
    if (!head_usable(available))
        return fail_closing(fin, file_name,
                            "malformed sayings file: the count at its head is not from 1 to 32767");

    auto *order = static_cast<std::int16_t *>(
        std::malloc(static_cast<std::size_t>(available) * sizeof(std::int16_t)));
    if (order == nullptr)
        return fail_closing(fin, "selection table", std::strerror(errno));

    choose_sayings(order, available, requested);

    pass_result pass = print_sayings(fin, order, available, stdout);
    std::fclose(fin);
    std::free(order);
    if (pass.read_error != 0)
        return fail(file_name, std::strerror(pass.read_error));
    // What was written must really have gone out, reported once however many writes failed.
    if (int cause = output_error(stdout, pass.write_error); cause != 0)
        return fail("standard output", std::strerror(cause));
    return 0;
}
