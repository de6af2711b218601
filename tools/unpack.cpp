#include "vespik_file.h"
#include "words.h"

#include <cerrno>
#include <cstring>

namespace vespik_file {

int unpack(std::FILE *in, const std::string &name, std::FILE *out, std::string &error) {
    bool has_number = false;
    read_count(in, &has_number);
    if (!std::ferror(in) && !has_number) {
        error = "vespik-file: " + name +
                ": no count at its head, so vespik cannot read it (try vespik-file check)";
        return 1;
    }
    // Each byte as the print pass writes it: literal below 0x80, a word for
    // each code, and the bytes above the table as they are.
    for (int c; !std::ferror(out) && (c = std::getc(in)) != EOF;) {
        if (c >= 0x80 && c < 0x80 + word_count)
            std::fputs(w[c - 0x80], out);
        else
            std::putc(c, out);
    }
    if (std::ferror(in)) {
        error = "vespik-file: " + name + ": " + std::strerror(errno);
        return 1;
    }
    return 0;
}

} // namespace vespik_file
