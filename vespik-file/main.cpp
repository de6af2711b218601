// vespik-file: makes, expands and checks the sayings files that vespik reads.

#include "command_line.h"
#include "output.h"
#include "platform.h"
#include "vespik_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vespik_file;

// Every message of the program's own starts with its name.
void complain(const std::string &line) {
    std::fprintf(stderr, "vespik-file: %s\n", line.c_str());
}

int usage_error(const std::string &what) {
    complain(what + " (try 'vespik-file --help')");
    return 2;
}

int fail(const failure &why) {
    std::string reason = why.reason;
    if (why.cause != 0)
        reason += (reason.empty() ? "" : ": ") + std::string(std::strerror(why.cause));
    complain(shown(why.file) + (why.goes_on ? " " : ": ") + reason);
    return 1;
}

// Findings name the place as FILE:LINE:COLUMN, as compilers do; one about
// the whole input names the file alone.
reporter report_to(std::FILE *stream, const std::string &file) {
    return [stream, name = shown(file)](const finding &f) {
        if (f.line == 0)
            std::fprintf(stream, "%s: %s: %s\n", name.c_str(), name_of(f.kind), f.what.c_str());
        else
            std::fprintf(stream, "%s:%llu:%llu: %s: %s\n", name.c_str(),
                         static_cast<unsigned long long>(f.line),
                         static_cast<unsigned long long>(f.column), name_of(f.kind),
                         f.what.c_str());
    };
}

int finish_standard_output(int status) {
    if (int cause = output_error(stdout, 0); cause != 0)
        return fail({"standard output", cause, ""});
    return status;
}

int show(const char *text) {
    std::fputs(text, stdout);
    return finish_standard_output(0);
}

struct input {
    std::FILE *stream = nullptr;
    std::string name;
    input() = default;
    input(const input &) = delete;
    input &operator=(const input &) = delete;
    ~input() {
        if (stream != nullptr && stream != stdin)
            std::fclose(stream);
    }
};

bool open_input(const std::string &path, input &in, failure *why) {
    if (path == "-") {
        // Refused by its name, though its descriptor is held open so that no
        // file can take it.
        if (platform::closed_at_start().input) {
            *why = {"standard input", EBADF, ""};
            return false;
        }
        in.stream = stdin;
        in.name = "<stdin>";
        platform::set_binary(stdin);
        return true;
    }
    in.name = path;
    if (const char *held = platform::held_stream_at(path)) { // /dev/stdin, say
        *why = {held, EBADF, ""};
        return false;
    }
    in.stream = std::fopen(path.c_str(), "rb");
    if (in.stream == nullptr)
        *why = {path, errno, ""};
    return in.stream != nullptr;
}

// For NAME.dat, the index that lies beside a collection of entries between
// lines of % (NAME), when NAME is there and holds no NUL in its first 4 KiB:
// the hint to pack that instead, should NAME.dat be no text.
std::string index_hint(const std::string &path) {
    static const char suffix[] = ".dat";
    if (path.size() <= 4 || path.compare(path.size() - 4, 4, suffix) != 0)
        return "";
    std::string collection = path.substr(0, path.size() - 4);
    std::FILE *f = std::fopen(collection.c_str(), "rb");
    if (f == nullptr)
        return "";
    char start[4096];
    std::size_t got = platform::is_regular_file(f) ? std::fread(start, 1, sizeof start, f) : 0;
    std::fclose(f);
    if (got == 0 || std::memchr(start, '\0', got) != nullptr)
        return "";
    return shown(path) + " looks like the index of the collection " + shown(collection) +
           " beside it: to pack that, say vespik-file pack -d % " + shown(collection);
}

// Where the output goes is settled first, as the shell settles a redirection.
int pack_command(const std::vector<std::string> &texts, const std::string &out_path,
                 const std::optional<std::string> &delimiter) {
    output_file out(out_path, false);
    out.refuse_terminals();
    failure why;
    if (!out.prepare(&why))
        return fail(why);
    std::vector<input> ins(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!open_input(texts[i], ins[i], &why))
            return fail(why);
        out.reads(ins[i].stream);
    }
    std::vector<text_source> sources(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!ready_to_read_twice(ins[i].stream, ins[i].name, report_to(stderr, ins[i].name),
                                 &sources[i], &why))
            return fail(why);
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] != "-")
            sources[i].not_text_hint = index_hint(texts[i]);
    // The new file beside OUT is made before a byte is read, so that an OUT
    // that cannot be written is one line, not the end of a reading.
    if (!out.open(&why))
        return fail(why);
    if (!vespik_file::pack(sources, out, &why, delimiter))
        return why.file.empty() ? 1 : fail(why);
    return 0;
}

int unpack_command(const std::string &cmp, const std::string &out_path,
                   const std::optional<std::string> &delimiter) {
    output_file out(out_path, true);
    input in;
    failure why;
    if (!out.prepare(&why) || !open_input(cmp, in, &why))
        return fail(why);
    out.reads(in.stream);
    return vespik_file::unpack(in.stream, in.name, out, &why, delimiter, report_to(stderr, in.name))
               ? 0
               : fail(why);
}

int check_command(const std::string &cmp) {
    input in;
    failure why;
    if (!open_input(cmp, in, &why))
        return fail(why);
    check_summary s;
    if (!vespik_file::check(in.stream, in.name, report_to(stdout, in.name), &s, &why))
        return fail(why);
    // Warnings are counted only where there are any.
    // The lengths only where the count covers a line.
    std::string lengths = s.shortest > s.longest ? ""
                          : s.shortest == s.longest
                              ? "; sayings of " + counted(s.longest, "byte", "bytes")
                              : "; sayings of " + std::to_string(s.shortest) + " to " +
                                    std::to_string(s.longest) + " bytes";
    std::printf("%s: %s, %s, %s saved by word codes%s; %s, %s%s\n", shown(in.name).c_str(),
                counted(s.sayings, "saying", "sayings").c_str(),
                counted(s.bytes, "byte", "bytes").c_str(),
                counted(s.saved, "byte", "bytes").c_str(), lengths.c_str(),
                counted(s.problems, "problem", "problems").c_str(),
                counted(s.notes, "note", "notes").c_str(),
                s.warnings > 0 ? (", " + counted(s.warnings, "warning", "warnings")).c_str() : "");
    return finish_standard_output(s.problems > 0 ? 1 : 0);
}

// Standard output closed at the end of every run, as sbase's fshut closes
// its streams: a failure that shows only then (a file system that reports it
// at close) fails the run too, with one line, unless a failure of its own
// was met and said before.
int close_standard_output(int status) {
    bool failed_before = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fclose(stdout) != 0 && !failed_before) {
        fail({"standard output", errno != 0 ? errno : EIO, ""});
        return 1;
    }
    return status;
}

int run_command(const invocation &run) {
    switch (run.what) {
    case invocation::action::usage_error:
        return usage_error(run.error);
    case invocation::action::help:
        return show(help_text);
    case invocation::action::version:
        return show("vespik-file " VESPIK_VERSION "\n");
    case invocation::action::run:
        break;
    }
    if (run.command == "pack")
        return pack_command(run.texts, run.out_path, run.delimiter);
    // Nobody types a sayings file: a terminal on standard input means that
    // the file was forgotten, and the program would wait for nothing.
    if (run.file == "-" && platform::is_terminal(stdin)) {
        complain("standard input is a terminal: give a sayings file, such as VESPIK.CMP, or "
                 "redirect one to standard input");
        return 2;
    }
    if (run.command == "unpack")
        return unpack_command(run.file, run.out_path, run.delimiter);
    return check_command(run.file);
}

} // namespace

int main(int argc, char **argv) {
    platform::hold_standard_streams();
    platform::write_past_size_limit_fails();
    return close_standard_output(
        run_command(parse_command_line(std::vector<std::string>(argv + 1, argv + argc))));
}
