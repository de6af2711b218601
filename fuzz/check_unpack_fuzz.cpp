// Arbitrary bytes as a sayings file through check and unpack: a clear result
// every time, and unpack writes the body exactly as vespik would print it,
// with every set of the print pass's loops, and with -d each line as an entry.
#include "finding.h"
#include "print_pass/kernels.h"
#include "reference.h"
#include "streams.h"
#include "vespik_file.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

const char target[] = "check and unpack";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string file(reinterpret_cast<const char *>(data), size);

    vespik_file::failure why;
    vespik_file::check_summary summary;
    std::uint64_t problems = 0, findings = 0, unlisted = 0;
    bool one_line_each = true;
    std::FILE *in = stream_of(file);
    bool read = vespik_file::check(
        in, "fuzz.CMP",
        [&](const vespik_file::finding &f) {
            // Past 20 lines of a kind, one line counts the rest, itself not counted.
            bool more = f.what.find(" more line") != std::string::npos;
            ++(more ? unlisted : findings);
            problems += f.kind == vespik_file::finding_kind::problem && !more;
            one_line_each &= one_line(f.what) && f.line >= 1 && f.column >= 1;
        },
        &summary, &why);
    std::fclose(in);
    if (!read)
        finding(target, "check failed to read bytes in memory");
    if (!one_line_each)
        finding(target, "a finding is not one line at a place in the file");
    // The summary counts every line of each kind, listed or not.
    std::uint64_t counted = summary.problems + summary.notes + summary.warnings;
    if (problems > summary.problems || (unlisted == 0 && problems != summary.problems) ||
        findings > counted || (unlisted == 0) != (findings == counted))
        finding(target, "the summary does not count the findings reported");
    if (summary.bytes != file.size())
        finding(target, "the summary does not count every byte of the file");

    // The shortest and longest saying the count covers, each line expanded on its own.
    reference_head head = reference_scan_head(file);
    std::uint64_t shortest = UINT64_MAX, longest = 0;
    if (head.has_number && head.count >= 1) {
        std::string_view body = std::string_view(file).substr(head.body);
        std::size_t from = 0;
        for (std::int32_t line = 0; line < head.count && from < body.size(); ++line) {
            std::size_t lf = std::min(body.find('\n', from), body.size());
            std::uint64_t length = reference_expand(body.substr(from, lf - from)).size();
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
            from = lf + 1;
        }
    }
    if (summary.shortest != shortest || summary.longest != longest)
        finding(target, "the summary's lengths are not those of the sayings the count covers");

    // unpack once with every set of the print pass's loops that the processor has.
    std::string expected = reference_expand(std::string_view(file).substr(head.body));
    std::size_t sets = 0;
    const print_pass::kernels *const *set = print_pass::built_kernels(&sets);
    bool unpacked_ok = false;
    for (std::size_t s = 0; s < sets; ++s) {
        if (!print_pass::runnable(*set[s]))
            continue;
        print_pass::force(set[s]);
        memory_output unpacked;
        in = stream_of(file);
        {
            vespik_file::output_file out(unpacked.stream, "fuzz.txt");
            unpacked_ok = vespik_file::unpack(in, "fuzz.CMP", out, &why);
        }
        std::fclose(in);
        if (unpacked_ok) {
            if (!head.has_number)
                finding(target, "unpack accepted a file without a count");
            if (unpacked.text() != expected)
                finding(target, "unpack does not write the body as vespik prints it");
        } else if (head.has_number || why.file != "fuzz.CMP" || why.reason.empty()) {
            finding(target, "a failed unpack does not say why, naming the file");
        }
    }
    print_pass::force(nullptr);

    // As entries: each line as vespik prints it, then a line %.
    memory_output entries;
    in = stream_of(file);
    bool entries_ok;
    bool warnings_one_line = true;
    {
        vespik_file::output_file out(entries.stream, "fuzz.txt");
        entries_ok =
            vespik_file::unpack(in, "fuzz.CMP", out, &why, "%", [&](const vespik_file::finding &f) {
                warnings_one_line &= one_line(f.what) && (f.line == 0) == (f.column == 0);
            });
    }
    std::fclose(in);
    std::string expected_entries;
    for (std::size_t from = 0; from < expected.size();) {
        std::size_t lf = std::min(expected.find('\n', from), expected.size());
        expected_entries += expected.substr(from, lf - from) + "\n%\n";
        from = lf + 1;
    }
    if (entries_ok != unpacked_ok)
        finding(target, "unpack -d and unpack do not accept the same files");
    if (entries_ok && entries.text() != expected_entries)
        finding(target, "unpack -d does not write each line as an entry");
    if (!warnings_one_line)
        finding(target, "a warning of unpack -d is not one line at a place in the file");
    return 0;
}
