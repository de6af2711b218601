// Arbitrary bytes as a sayings file, with the argument and the seed taken
// from the input, through the whole read path into memory. The file comes in
// reads of a size also taken from the input, and may fail with EIO at a
// chosen byte. The pass runs once with each set of its loops that the
// processor has. Besides crashes, leaks and undefined behaviour, a finding is
// any output that is not exactly the chosen lines of the file, expanded; or,
// after a read error, not exactly the chosen lines wholly before the failing
// byte, then at most the part already read of the line it cut.
#include "fault_stream.h"
#include "finding.h"
#include "print_pass/kernels.h"
#include "reference.h"
#include "sayings_file.h"
#include "selection.h"
#include "streams.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const char target[] = "read path";

// One print pass over the body that fin stands at, held against the reference.
void check_print(std::FILE *fin, std::string_view body, const std::int16_t *order,
                 std::int16_t available, std::size_t fail_at) {
    memory_output out;
    int error = print_sayings(fin, order, available, out.stream).read_error;
    bool fails = fail_at != std::string_view::npos;
    if (error != (fails ? EIO : 0))
        finding(target,
                fails ? "print_sayings missed the read error" : "print_sayings made up an error");
    reference_output want = reference_print(body, order, available, fail_at);
    const std::string &expected = want.complete;
    const std::string &cut = want.cut;
    const std::string got = out.text();
    if (got.compare(0, expected.size(), expected) != 0 || (!fails && got.size() != expected.size()))
        finding(target, "the output is not the chosen lines, expanded, in file order");
    if (cut.compare(0, got.size() - expected.size(), got, expected.size()) != 0 ||
        got.size() - expected.size() > cut.size())
        finding(target, "after a read error, more than what was read of the cut line came out");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // requested (2 bytes), seed (2), largest read (1; 0 for any), failing byte (3; FFFFFF for none)
    constexpr std::size_t header = 8;
    if (size < header)
        return 0;
    auto requested = static_cast<std::int16_t>(data[0] | data[1] << 8);
    auto seed = static_cast<std::uint16_t>(data[2] | data[3] << 8);
    std::size_t chunk = data[4]; // 0: any
    std::size_t fail = static_cast<std::size_t>(data[5] | data[6] << 8 | data[7] << 16);
    const std::uint8_t *bytes = data + header;
    std::size_t length = size - header;
    if (fail == 0xFFFFFF || fail > length)
        fail = length + 1; // never: the end of the file comes first

    auto open_stream = [&] {
        return open_fault_stream({.bytes = reinterpret_cast<const char *>(bytes),
                                  .size = length,
                                  .most_per_read = chunk,
                                  .fail_at = fail <= length ? fail : no_fault});
    };
    std::FILE *fin = open_stream();
    if (fin == nullptr)
        return 0;
    const std::string_view file(reinterpret_cast<const char *>(bytes), length);
    reference_head h = reference_scan_head(file);
    head_info info;
    std::int16_t available = read_count(fin, &info);
    bool has_number = info.has_number;
    // The head takes every byte up to the first of the body, which it puts back.
    bool head_failed = fail <= h.body;
    if ((info.read_error != 0) != head_failed)
        finding(target, "read_count met a read error where there is none, or missed one");
    if (head_failed) {
        std::fclose(fin);
        return 0;
    }
    if (has_number != h.has_number || (has_number && available != h.count))
        finding(target, "read_count disagrees with the head");
    if (!has_number || !head_usable(available)) {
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
        finding(target, "choose_sayings marked a wrong number of sayings");

    // Once with every set of the pass's loops that this processor runs, each
    // from the start of the body.
    std::size_t sets = 0;
    const print_pass::kernels *const *set = print_pass::built_kernels(&sets);
    std::size_t fail_in_body = fail <= length ? fail - h.body : std::string_view::npos;
    for (std::size_t s = 0; s < sets && fin != nullptr; ++s) {
        if (!print_pass::runnable(*set[s]))
            continue; // fin stays open for the next
        print_pass::force(set[s]);
        check_print(fin, file.substr(h.body), order, available, fail_in_body);
        std::fclose(fin);
        fin = s + 1 < sets ? open_stream() : nullptr;
        if (fin != nullptr)
            read_count(fin, &info);
    }
    print_pass::force(nullptr);
    if (fin != nullptr)
        std::fclose(fin);
    std::free(order);
    return 0;
}
