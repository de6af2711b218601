// Arbitrary bytes as a sayings file, with the argument and the seed taken
// from the input, through the whole read path into memory. The file comes in
// reads of a size also taken from the input, and may fail with EIO at a
// chosen byte. Besides crashes, leaks and undefined behaviour, a finding is
// any output that is not exactly the chosen lines of the file, expanded; or,
// after a read error, not exactly the chosen lines wholly before the failing
// byte, then at most the part already read of the line it cut.
#include "sayings_file.h"
#include "selection.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/types.h>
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

std::string expanded(const std::uint8_t *bytes, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t p = from; p < to; ++p) {
        std::uint8_t c = bytes[p];
        if (c >= 0x80 && c < 0x80 + word_count)
            out += w[c - 0x80];
        else
            out += static_cast<char>(c);
    }
    return out;
}

// What the pass must print when reading fails at byte fail (size when it
// never fails): every chosen line whose LF comes before that byte, with the
// empty line after it; and, in cut, what may follow: a start of the part
// already read of the chosen line that the error cut.
std::string expected_output(const std::uint8_t *bytes, std::size_t size, std::size_t fail,
                            std::size_t body, const std::int16_t *order, std::int16_t available,
                            std::string &cut) {
    std::string out;
    cut.clear();
    std::int32_t index = 0;
    for (std::size_t start = body; start < size && index < available; ++index) {
        const void *found = std::memchr(bytes + start, '\n', size - start);
        std::size_t end =
            found != nullptr
                ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(found) - bytes) + 1
                : size;
        bool chosen = order[index] != 0;
        if (end > fail) { // the line is not wholly there
            if (chosen && start < fail)
                cut = expanded(bytes, start, fail);
            break;
        }
        if (chosen) {
            out += expanded(bytes, start, end);
            if (found != nullptr)
                out += '\n';
        }
        start = end;
    }
    return out;
}

// The file as a stream that hands out at most chunk bytes a read and fails
// with EIO at byte fail.
struct source {
    const std::uint8_t *bytes;
    std::size_t size;
    std::size_t chunk;
    std::size_t fail;
    std::size_t position;
};

ssize_t source_read(void *cookie, char *buffer, std::size_t wanted) {
    auto *s = static_cast<source *>(cookie);
    if (s->position >= s->fail && s->fail <= s->size) {
        errno = EIO;
        return -1;
    }
    std::size_t end = s->size < s->fail ? s->size : s->fail;
    std::size_t n = end - s->position;
    n = n < wanted ? n : wanted;
    n = n < s->chunk ? n : s->chunk;
    std::memcpy(buffer, s->bytes + s->position, n);
    s->position += n;
    return static_cast<ssize_t>(n);
}

int source_seek(void *cookie, off64_t *offset, int whence) {
    auto *s = static_cast<source *>(cookie);
    off64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<off64_t>(s->position)
                                        : static_cast<off64_t>(s->size);
    off64_t to = base + *offset;
    if (to < 0 || to > static_cast<off64_t>(s->size)) {
        errno = EINVAL;
        return -1;
    }
    s->position = static_cast<std::size_t>(to);
    *offset = to;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // requested (2 bytes), seed (2), largest read (1; 0 for any), failing byte (3; FFFFFF for none)
    constexpr std::size_t header = 8;
    if (size < header)
        return 0;
    auto requested = static_cast<std::int16_t>(data[0] | data[1] << 8);
    auto seed = static_cast<std::uint16_t>(data[2] | data[3] << 8);
    std::size_t chunk = data[4] != 0 ? data[4] : static_cast<std::size_t>(-1);
    std::size_t fail = static_cast<std::size_t>(data[5] | data[6] << 8 | data[7] << 16);
    const std::uint8_t *bytes = data + header;
    std::size_t length = size - header;
    if (fail == 0xFFFFFF || fail > length)
        fail = length + 1; // never: the end of the file comes first

    source src{bytes, length, chunk, fail, 0};
    std::FILE *fin = fopencookie(&src, "rb", {source_read, nullptr, source_seek, nullptr});
    if (fin == nullptr)
        return 0;
    head h = scan_head(bytes, length);
    head_info info;
    std::int16_t available = read_count(fin, &info);
    bool has_number = info.has_number;
    // The head takes every byte up to the first of the body, which it puts back.
    bool head_failed = fail <= h.body;
    if ((std::ferror(fin) != 0) != head_failed)
        finding("read_count met a read error where there is none, or missed one");
    if (head_failed) {
        std::fclose(fin);
        return 0;
    }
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
    int error = print_sayings(fin, order, available, out).read_error;
    std::fclose(out);
    std::fclose(fin);
    bool fails = fail <= length;
    if (error != (fails ? EIO : 0))
        finding(fails ? "print_sayings missed the read error" : "print_sayings made up an error");
    std::string cut;
    std::string expected =
        expected_output(bytes, length, fails ? fail : length, h.body, order, available, cut);
    std::string got(printed, printed_size);
    if (got.compare(0, expected.size(), expected) != 0 || (!fails && got.size() != expected.size()))
        finding("the output is not the chosen lines, expanded, in file order");
    if (cut.compare(0, got.size() - expected.size(), got, expected.size()) != 0 ||
        got.size() - expected.size() > cut.size())
        finding("after a read error, more than what was read of the cut line came out");
    std::free(printed);
    std::free(order);
    return 0;
}
