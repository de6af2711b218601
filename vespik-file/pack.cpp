// pack: reads the texts once to count and check their sayings, then again
// to pack them behind the count that heads the file.
#include "packer.h"
#include "platform.h"
#include "sayings_file.h"
#include "text_readers.h"
#include "vespik_file.h"

#include <cerrno>

namespace vespik_file {

namespace {

// A stdio call can fail with errno still 0, and 0 means no error to the code that takes these
// causes, so EIO stands in.
int error_or_eio() {
    return errno != 0 ? errno : EIO;
}

// One text's first reading, and what its second must find again.
struct first_reading {
    // Stays empty for a text without a stamp function, whose changes can then show only in what
    // the two readings found.
    std::string stamp;
    std::int64_t start = 0; // where the text begins in its stream
    text_reading found;
};

// What the texts before text i leave it comes from their first readings: the
// second must find it the same, or the run has failed already.
text_place place_of(const std::vector<first_reading> &first, std::size_t i) {
    return i == 0 ? text_place{} : first[i - 1].found.after;
}

} // namespace

bool ready_to_read_twice(std::FILE *in, const std::string &name, const reporter &report,
                         text_source *text, failure *why) {
    text->in = in;
    text->name = name;
    text->report = report;
    if (platform::is_regular_file(in)) {
        text->stamp = [in] { return platform::file_stamp(in); };
        return true;
    }
    std::string directory;
    std::FILE *scratch = platform::scratch_file(&directory);
    int cause = errno; // before the name is put together
    text->scratch_name =
        "scratch space in " + (directory.empty() ? "the directory for temporary files" : directory);
    if (scratch == nullptr) {
        *why = {text->scratch_name, cause, ""};
        return false;
    }
    text->scratch = scratch;
    text->scratch_kept.reset(scratch, [](std::FILE *f) { std::fclose(f); });
    return true;
}

bool pack(const std::vector<text_source> &texts, output_file &out, failure *why,
          const std::optional<std::string> &delimiter) {
    std::vector<first_reading> first(texts.size());
    bool refused = false;
    long sayings = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const text_source &text = texts[i];
        first[i].stamp = text.stamp ? text.stamp() : "";
        // ftello, not ftell: a long may have 32 bits, its off_t has 64 (see CMakeLists.txt).
        first[i].start = text.scratch != nullptr ? 0 : ftello(text.in);
        text_reading &found = first[i].found;
        found = read_text(text.in, delimiter, text.report, nullptr, text.scratch,
                          place_of(first, i), i + 1 == texts.size(), text.not_text_hint);
        if (found.read_error != 0) {
            *why = {text.name, found.read_error, ""};
            return false;
        }
        if (found.copy_error != 0 || (text.scratch != nullptr && std::fflush(text.scratch) != 0)) {
            *why = {text.scratch_name, found.copy_error != 0 ? found.copy_error : error_or_eio(),
                    ""};
            return false;
        }
        refused = refused || found.refused;
        sayings = found.after.sayings_before;
    }
    if (refused)
        return false;
    auto changed = [&](const text_source &text) {
        *why = {text.name, 0, "changed while it was read"};
        return false;
    };
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i].stamp && texts[i].stamp() != first[i].stamp)
            return changed(texts[i]);

    if (!out.open(why))
        return false;
    std::FILE *to = out.stream();
    int write_error = write_head(to, sayings);
    packer body(to);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const text_source &text = texts[i];
        std::FILE *again = text.scratch != nullptr ? text.scratch : text.in;
        const std::string &again_name = text.scratch != nullptr ? text.scratch_name : text.name;
        if (first[i].start < 0 || fseeko(again, first[i].start, SEEK_SET) != 0) {
            *why = {again_name, error_or_eio(), ""};
            return false;
        }
        // What the first reading said is not said again, only counted.
        text_reading found = read_text(
            again, delimiter, [](const finding &) {}, &body, nullptr, place_of(first, i),
            i + 1 == texts.size(), text.not_text_hint);
        if (found.read_error != 0) {
            *why = {again_name, found.read_error, ""};
            return false;
        }
        const text_reading &expected = first[i].found;
        if (found.after.sayings_before != expected.after.sayings_before ||
            found.bytes != expected.bytes || found.digest != expected.digest ||
            found.findings != expected.findings || found.refused ||
            (text.stamp && text.stamp() != first[i].stamp))
            return changed(text);
    }
    if (int cause = body.flush(); write_error == 0)
        write_error = cause;
    return out.commit(write_error, why);
}

bool pack(std::FILE *in, const std::string &name, output_file &out, const reporter &report,
          failure *why, const std::optional<std::string> &delimiter) {
    text_source text;
    text.in = in;
    text.name = name;
    text.report = report;
    return pack(std::vector<text_source>{text}, out, why, delimiter);
}

} // namespace vespik_file
