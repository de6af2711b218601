// pack: reads the text once to count and check its sayings, then again to
// pack them behind the count that heads the file.
#include "packer.h"
#include "sayings_file.h"
#include "text_readers.h"
#include "vespik_file.h"

#include <cerrno>

namespace vespik_file {

namespace {

int error_or_eio() {
    return errno != 0 ? errno : EIO;
}

} // namespace

bool pack(const text_source &text, output_file &out, const reporter &report, failure *why,
          const std::optional<std::string> &delimiter) {
    const std::string stamp = text.stamp ? text.stamp() : "";
    // ftello, not ftell: a long may have 32 bits, its off_t has 64 (see CMakeLists.txt).
    const std::int64_t start = text.scratch != nullptr ? 0 : ftello(text.in);
    text_reading first = read_text(text.in, delimiter, report, nullptr, text.scratch);
    if (first.read_error != 0) {
        *why = {text.name, first.read_error, ""};
        return false;
    }
    if (first.copy_error != 0 || (text.scratch != nullptr && std::fflush(text.scratch) != 0)) {
        *why = {text.scratch_name, first.copy_error != 0 ? first.copy_error : error_or_eio(), ""};
        return false;
    }
    if (first.refused)
        return false;
    auto changed = [&] {
        *why = {text.name, 0, "changed while it was read"};
        return false;
    };
    if (text.stamp && text.stamp() != stamp)
        return changed();

    std::FILE *again = text.scratch != nullptr ? text.scratch : text.in;
    const std::string &again_name = text.scratch != nullptr ? text.scratch_name : text.name;
    if (start < 0 || fseeko(again, start, SEEK_SET) != 0) {
        *why = {again_name, error_or_eio(), ""};
        return false;
    }
    if (!out.open(why))
        return false;
    std::FILE *to = out.stream();
    int write_error = write_head(to, first.sayings) < 0 ? error_or_eio() : 0;
    packer body(to);
    // What the first reading said is not said again, only counted.
    text_reading second = read_text(
        again, delimiter, [](const finding &) {}, &body, nullptr);
    if (int cause = body.flush(); write_error == 0)
        write_error = cause;
    if (second.read_error != 0) {
        *why = {again_name, second.read_error, ""};
        return false;
    }
    if (second.sayings != first.sayings || second.bytes != first.bytes ||
        second.findings != first.findings || second.refused ||
        (text.stamp && text.stamp() != stamp))
        return changed();
    return out.commit(write_error, why);
}

bool pack(std::FILE *in, const std::string &name, output_file &out, const reporter &report,
          failure *why, const std::optional<std::string> &delimiter) {
    text_source text;
    text.in = in;
    text.name = name;
    return pack(text, out, report, why, delimiter);
}

} // namespace vespik_file
