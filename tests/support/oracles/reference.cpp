/*
 * Computes from bytes in memory what the head scan and the print pass should yield. The scan gives
 * the offset where the body begins; the print model takes a body, splits it at line feeds and
 * passes each chosen line through the expansion.
 */
#include "reference.h"

#include "sayings_file.h"

bool reference_is_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

reference_head reference_scan_head(std::string_view file) {
    reference_head h;
    std::size_t p = 0;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    while (p < file.size() && reference_is_space(at(p)))
        ++p;
    bool negative = p < file.size() && file[p] == '-';
    if (p < file.size() && (file[p] == '+' || file[p] == '-'))
        ++p;
    long value = 0;
    for (; p < file.size() && file[p] >= '0' && file[p] <= '9'; ++p) {
        h.has_number = true;
        // Reducing at each digit keeps value below 65536, so a number of any length cannot
        // overflow; 65537 becomes 1.
        value = (value * 10 + (file[p] - '0')) % 65536;
    }
    // The second remainder turns the 65536 that a negative zero gives back into 0.
    if (negative)
        value = (65536 - value) % 65536;
    h.count = static_cast<std::int16_t>(value >= 32768 ? value - 65536 : value);
    // Without a number, the body starts at the byte that stopped the scan, white space or not.
    if (h.has_number)
        while (p < file.size() && reference_is_space(at(p)))
            ++p;
    h.body = p;
    return h;
}

std::string reference_expand(std::string_view bytes) {
    std::string out;
    for (char b : bytes) {
        // char may be signed, and a code such as 0x93 would then compare as negative.
        auto c = static_cast<unsigned char>(b);
        if (c >= 0x80 && c - 0x80u < std::size(w))
            out += w[c - 0x80];
        else
            out += b;
    }
    return out;
}

reference_output reference_print(std::string_view body, const std::int16_t *order,
                                 std::int16_t available, std::size_t fail_at) {
    reference_output r;
    std::size_t start = 0;
    for (long index = 0; index < available && start < body.size(); ++index) {
        std::size_t lf = body.find('\n', start);
        std::size_t end = lf == std::string_view::npos ? body.size() : lf + 1;
        bool chosen = order[index] != 0;
        if (end > fail_at) { // the line is not wholly there
            // For the body "a\nbc\n" and fail_at 3, the second line spans 2 to 5, so cut holds
            // "b". An error right at a line's start cuts nothing.
            if (chosen && start < fail_at)
                r.cut = reference_expand(body.substr(start, fail_at - start));
            break;
        }
        if (chosen) {
            r.complete += reference_expand(body.substr(start, end - start));
            if (lf != std::string_view::npos)
                r.complete += '\n';
        }
        start = end;
    }
    return r;
}
