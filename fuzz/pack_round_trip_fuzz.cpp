// Arbitrary text through pack: what pack accepts must unpack to the text
// again (CR LF read as LF, a last line given its LF), check clean and read
// back with the count vespik sees; what it refuses is refused with one line,
// and only for a reason that the format really has.
#include "fuzz_streams.h"
#include "sayings_file.h"
#include "vespik_file.h"

#include <cstdint>
#include <string>

namespace {

const char target[] = "pack round trip";

std::string normalized(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

bool storable(const std::string &back) {
    long lines = 0;
    for (char c : back) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        lines += c == '\n';
    }
    return !back.empty() && !is_space(static_cast<unsigned char>(back[0])) && lines >= 2 &&
           lines <= 32767;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string back = normalized(text);

    std::FILE *in = stream_over(text);
    std::FILE *body = std::tmpfile();
    if (body == nullptr)
        std::abort();
    std::string error;
    long sayings = vespik_file::pack_body(in, "fuzz.txt", body, error);
    std::fclose(in);
    if (sayings < 0) {
        std::fclose(body);
        if (storable(back))
            finding(target, "pack refused a text that the format can hold");
        if (!one_line(error) || error.rfind("fuzz.txt:", 0) != 0 ||
            error.find(": error: ") == std::string::npos)
            finding(target, "a refusal is not one line naming the text");
        return 0;
    }
    if (!storable(back))
        finding(target, "pack accepted a text that vespik cannot print back");

    captured packed;
    if (vespik_file::write_packed(sayings, body, packed.stream) != 0)
        finding(target, "the packed body could not be read back");
    std::fclose(body);
    const std::string file = packed.text();

    // Every literal byte or word costs one byte, so the body is never longer than the text.
    std::size_t head = file.find('\n') + 1;
    if (file.size() - head > back.size())
        finding(target, "the packed body is longer than the text");

    std::FILE *again = stream_over(file);
    bool has_number = false;
    if (read_count(again, &has_number) != sayings || !has_number)
        finding(target, "vespik reads another count from the packed file");
    std::fclose(again);

    captured unpacked;
    again = stream_over(file);
    if (vespik_file::unpack(again, "fuzz.CMP", unpacked.stream, error) != 0)
        finding(target, "unpack refused what pack made");
    std::fclose(again);
    if (unpacked.text() != back)
        finding(target, "unpack does not give the text back");

    captured report;
    again = stream_over(file);
    int status = vespik_file::check(again, "fuzz.CMP", report.stream, error);
    std::fclose(again);
    if (status != 0 || report.text().find("problem:") != std::string::npos)
        finding(target, "check finds a problem in what pack made");
    return 0;
}
