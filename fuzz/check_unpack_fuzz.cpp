// Arbitrary bytes as a sayings file through check and unpack: a clear result
// every time, and unpack writes the body exactly as vespik would print it.
#include "fuzz_streams.h"
#include "sayings_file.h"
#include "vespik_file.h"

#include <cstdint>
#include <string>

namespace {

const char target[] = "check and unpack";

// The body as "%d\n" leaves it, expanded; has_number tells whether a count was there.
std::string expanded_body(const std::string &file, bool &has_number) {
    std::size_t p = 0;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    while (p < file.size() && is_space(at(p)))
        ++p;
    if (p < file.size() && (file[p] == '+' || file[p] == '-'))
        ++p;
    has_number = false;
    for (; p < file.size() && file[p] >= '0' && file[p] <= '9'; ++p)
        has_number = true;
    while (has_number && p < file.size() && is_space(at(p)))
        ++p;
    std::string out;
    for (; p < file.size(); ++p) {
        unsigned char c = at(p);
        if (c >= 0x80 && c < 0x80 + word_count)
            out += w[c - 0x80];
        else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string file(reinterpret_cast<const char *>(data), size);

    captured report;
    std::string error;
    std::FILE *in = stream_over(file);
    int status = vespik_file::check(in, "fuzz.CMP", report.stream, error);
    std::fclose(in);
    std::string lines = report.text();
    if (status != 0 && status != 1)
        finding(target, "check ended with a status other than 0 or 1");
    if (!error.empty()) {
        if (status != 1 || !one_line(error))
            finding(target, "a failed check is not status 1 with one line");
    } else {
        // One line per finding, the summary last.
        std::size_t last = lines.rfind('\n', lines.size() >= 2 ? lines.size() - 2 : 0);
        std::string summary = lines.substr(last == std::string::npos ? 0 : last + 1);
        if (lines.empty() || lines.back() != '\n' || summary.rfind("fuzz.CMP: ", 0) != 0)
            finding(target, "the report does not end with its summary line");
        if ((status == 0) != (lines.find(": problem: ") == std::string::npos))
            finding(target, "the status of check does not match the problems it reported");
    }

    captured unpacked;
    error.clear();
    in = stream_over(file);
    status = vespik_file::unpack(in, "fuzz.CMP", unpacked.stream, error);
    std::fclose(in);
    bool has_number = false;
    std::string expected = expanded_body(file, has_number);
    if (status == 0) {
        if (!has_number)
            finding(target, "unpack accepted a file without a count");
        if (unpacked.text() != expected)
            finding(target, "unpack does not write the body as vespik prints it");
    } else if (status != 1 || !one_line(error)) {
        finding(target, "a failed unpack is not status 1 with one line");
    }
    return 0;
}
