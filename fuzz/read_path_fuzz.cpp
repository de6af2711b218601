// Arbitrary bytes as a sayings file, with the argument and the seed taken
// from the input, through the whole read path into memory. Besides crashes,
// leaks and undefined behaviour, any output that is not exactly the chosen
// lines of the file, expanded, is a finding.
#include "sayings_file.h"
#include "selection.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool is_space(std::uint8_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

[[noreturn]] void finding(const char *what) {
    std::fprintf(stderr, "read path: %s\n", what);
    std::abort();
}

// The head as "%d\n" scans it, worked out here on the bytes themselves.
struct head {
    bool has_number = false;
    std::int16_t count = 0;
    std::size_t body = 0; // offset of the first byte of the body
};

head scan_head(const std::uint8_t *bytes, std::size_t size) {
    head h;
    std::size_t p = 0;
    while (p < size && is_space(bytes[p]))
        ++p;
    bool negative = p < size && bytes[p] == '-';
    if (p < size && (bytes[p] == '+' || bytes[p] == '-'))
        ++p;
    std::uint32_t value = 0;
    for (; p < size && bytes[p] >= '0' && bytes[p] <= '9'; ++p) {
        h.has_number = true;
        value = (value * 10 + (bytes[p] - '0')) & 0xFFFF;
    }
    if (negative)
        value = (0x10000 - value) & 0xFFFF;
    h.count = static_cast<std::int16_t>(value >= 0x8000 ? static_cast<int>(value) - 0x10000
                                                        : static_cast<int>(value));
    if (h.has_number)
        while (p < size && is_space(bytes[p]))
            ++p;
    h.body = p;
    return h;
}

std::string expected_output(const std::uint8_t *bytes, std::size_t size, std::size_t body,
                            const std::int16_t *order, std::int16_t available) {
    std::string out;
    std::int32_t index = 0;
    std::size_t p = body;
    while (p < size && index < available) {
        bool chosen = order[index] != 0;
        bool ended = false;
        for (; p < size && !ended; ++p) {
            std::uint8_t c = bytes[p];
            ended = c == '\n';
            if (!chosen)
                continue;
            if (c >= 0x80 && c < 0x80 + word_count)
                out += w[c - 0x80];
            else
                out += static_cast<char>(c);
        }
        if (chosen && ended)
            out += '\n';
        ++index;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 5)
        return 0;
    auto requested = static_cast<std::int16_t>(data[0] | data[1] << 8);
    auto seed = static_cast<std::uint16_t>(data[2] | data[3] << 8);
    const std::uint8_t *bytes = data + 4;
    std::size_t length = size - 4;

    // fmemopen wants a writable buffer even to read.
    std::vector<char> copy(bytes, bytes + length);
    std::FILE *fin = fmemopen(copy.data(), copy.size(), "rb");
    if (fin == nullptr)
        return 0;
    head h = scan_head(bytes, length);
    bool has_number = false;
    std::int16_t available = read_count(fin, &has_number);
    if (has_number != h.has_number || (has_number && available != h.count))
        finding("read_count disagrees with the head");
    if (!has_number || available < 1) {
        std::fclose(fin);
        return 0;
    }

    auto *order = static_cast<std::int16_t *>(
        std::malloc(static_cast<std::size_t>(available) * sizeof(std::int16_t)));
    generator::srand(seed);
    choose_sayings(order, available, requested);
    int marks = 0;
    for (std::int16_t i = 0; i < available; ++i)
        marks += order[i] != 0;
    int wanted = requested < 1 ? 0 : requested < available ? requested : available - 1;
    if (marks != wanted)
        finding("choose_sayings marked a wrong number of sayings");

    char *printed = nullptr;
    std::size_t printed_size = 0;
    std::FILE *out = open_memstream(&printed, &printed_size);
    int error = print_sayings(fin, order, available, out);
    std::fclose(out);
    std::fclose(fin);
    if (error != 0)
        finding("print_sayings reported a read error on memory");
    std::string expected = expected_output(bytes, length, h.body, order, available);
    if (std::string(printed, printed_size) != expected)
        finding("the output is not the chosen lines, expanded, in file order");
    std::free(printed);
    std::free(order);
    return 0;
}
