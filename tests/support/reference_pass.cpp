/*
 * Copies the chosen lines from fin to out, expanding word codes, while index counts the line feeds
 * met.
 */
#include "reference_pass.h"

#include "sayings_file.h"

#include <cerrno>

int reference_print_sayings(std::FILE *fin, const std::int16_t *order, std::int16_t available,
                            std::FILE *out) {
    std::int16_t index = 0;
    bool printed = false;
    int c;
    while ((c = std::getc(fin)) != EOF) {
        // Reads on to the end without printing, so a read error after the last available line is
        // still returned.
        if (index >= available)
            continue;
        auto length = static_cast<std::uint8_t>(c);
        if (order[index] != 0) {
            if (length >= 0x80 && length < 0x80 + word_count)
                std::fputs(w[length - 0x80], out);
            else
                std::putc(length, out);
            printed = true;
        }
        if (length == '\n') {
            ++index;
            if (printed) {
                std::putc('\n', out);
                printed = false;
            }
        }
    }
    return std::ferror(fin) ? errno : 0;
}
