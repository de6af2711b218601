// vespik-file: makes, expands and checks the sayings files that vespik reads.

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

const char help[] =
    "Usage: vespik-file pack [TEXT...] [-o OUT]\n"
    "       vespik-file pack -d LINE [TEXT...] [-o OUT]\n"
    "       vespik-file unpack [CMP] [-o OUT]\n"
    "       vespik-file check [CMP]\n"
    "\n"
    "Makes, expands and checks sayings files, the VESPIK.CMP files vespik reads.\n"
    "\n"
    "  pack    plain text, one saying per line, into a sayings file, with the\n"
    "          fewest bytes: table words become one-byte codes. Several TEXTs make\n"
    "          one file, their sayings one after another. Refuses (status 1,\n"
    "          nothing written) text that vespik could not print back exactly,\n"
    "          with one line on standard error for each problem: each line with\n"
    "          bytes of 0x80 and up, a first saying that is empty or starts with\n"
    "          white space, fewer than 2 or more than 32767 sayings; also UTF-16\n"
    "          and UTF-32 text, a sayings file, and a saying that is only %\n"
    "          (entries between lines of %: say -d %). Packs empty sayings and\n"
    "          control bytes, with a warning for each line.\n"
    "  unpack  a sayings file back into plain text, each line as vespik prints it.\n"
    "  check   reads a sayings file as vespik does and reports its problems,\n"
    "          notes and warnings, one line each as FILE:LINE:COLUMN, then a\n"
    "          summary. Status 0 when it found no problem, 1 when it did.\n"
    "Of each kind of warning or note, 20 lines are listed, then how many more.\n"
    "\n"
    "TEXT and CMP are read from standard input when missing or -, and are called\n"
    "<stdin> in messages then (- once at most). OUT is standard output when\n"
    "missing or -. A file OUT (or the file a symbolic link OUT names) is replaced\n"
    "only once complete, so a failure leaves it as it was; a device or FIFO is\n"
    "written straight through. pack refuses to write to a terminal.\n"
    "\n"
    "  -o OUT      write to OUT (pack and unpack)\n"
    "  -d LINE, --delimiter=LINE\n"
    "              (pack) the sayings are the entries between lines that are\n"
    "              exactly LINE, such as %; each entry becomes a saying of one\n"
    "              line, its white space and line ends made single blanks\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 refused input, a problem found or a failed read or\n"
    "write, 2 a usage error.\n";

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
    complain(why.file + ": " + reason);
    return 1;
}

// Findings name the place as FILE:LINE:COLUMN, as compilers do; one about
// the whole input names the file alone.
reporter report_to(std::FILE *stream, const std::string &name) {
    return [stream, name](const finding &f) {
        if (f.line == 0)
            std::fprintf(stream, "%s: %s: %s\n", name.c_str(), f.kind, f.what.c_str());
        else
            std::fprintf(stream, "%s:%llu:%llu: %s: %s\n", name.c_str(),
                         static_cast<unsigned long long>(f.line),
                         static_cast<unsigned long long>(f.column), f.kind, f.what.c_str());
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

// A standard stream closed at start is refused by its name, though its
// descriptor is held open so that no file can take it.
platform::closed_streams closed_at_start;

bool to_standard_output(const std::string &out_path) {
    return out_path.empty() || out_path == "-";
}

// Whether the output, standard or named, was not closed at start.
bool output_is_open(const std::string &out_path, failure *why) {
    const char *held = to_standard_output(out_path)
                           ? (closed_at_start.output ? "standard output" : nullptr)
                           : platform::held_stream_at(out_path);
    if (held != nullptr)
        *why = {held, EBADF, ""};
    return held == nullptr;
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
        if (closed_at_start.input) {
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

// A name ending in .CMP, in any case: a sayings file's.
bool names_a_sayings_file(const std::string &name) {
    static const char suffix[] = ".cmp";
    if (name.size() < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - 4 + i])) != suffix[i])
            return false;
    return true;
}

struct scratch_closer {
    void operator()(std::FILE *f) const {
        std::fclose(f);
    }
};

int pack_command(const std::vector<std::string> &texts, const std::string &out_path,
                 const std::optional<std::string> &delimiter) {
    // Bytes of word codes on a terminal are garbage, and may be taken as
    // commands by it.
    if (to_standard_output(out_path) && platform::is_terminal(stdout)) {
        complain("standard output is a terminal: write the sayings file with -o OUT or a "
                 "redirection");
        return 1;
    }
    failure why;
    std::vector<input> ins(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!open_input(texts[i], ins[i], &why))
            return fail(why);
    if (!output_is_open(out_path, &why))
        return fail(why);
    // A text that cannot be read twice is read again from a copy; a failure
    // of the copy names where it is kept: a full /tmp is no fault of OUT's.
    std::vector<text_source> sources(texts.size());
    std::vector<std::unique_ptr<std::FILE, scratch_closer>> scratches;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        text_source &source = sources[i];
        source.in = ins[i].stream;
        source.name = ins[i].name;
        source.report = report_to(stderr, ins[i].name);
        if (platform::is_regular_file(source.in)) {
            source.stamp = [stream = source.in] { return platform::file_stamp(stream); };
            continue;
        }
        std::string directory;
        scratches.emplace_back(platform::scratch_file(&directory));
        int cause = errno; // before the message is put together
        source.scratch = scratches.back().get();
        source.scratch_name = "scratch space in " + directory;
        if (source.scratch == nullptr)
            return fail({source.scratch_name, cause, ""});
    }
    output_file out(out_path, false);
    out.refuse_terminals();
    if (!vespik_file::pack(sources, out, &why, delimiter))
        return why.file.empty() ? 1 : fail(why);
    return 0;
}

int unpack_command(const std::string &cmp, const std::string &out_path) {
    input in;
    failure why;
    if (!open_input(cmp, in, &why) || !output_is_open(out_path, &why))
        return fail(why);
    output_file out(out_path, true);
    return vespik_file::unpack(in.stream, in.name, out, &why) ? 0 : fail(why);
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
    std::printf("%s: %s, %s, %s saved by word codes; %s, %s%s\n", in.name.c_str(),
                counted(s.sayings, "saying", "sayings").c_str(),
                counted(s.bytes, "byte", "bytes").c_str(),
                counted(s.saved, "byte", "bytes").c_str(),
                counted(s.problems, "problem", "problems").c_str(),
                counted(s.notes, "note", "notes").c_str(),
                s.warnings > 0 ? (", " + counted(s.warnings, "warning", "warnings")).c_str() : "");
    return finish_standard_output(s.problems > 0 ? 1 : 0);
}

} // namespace

int main(int argc, char **argv) {
    closed_at_start = platform::hold_standard_streams();
    platform::write_past_size_limit_fails();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage_error("no subcommand: say pack, unpack or check");
    for (const auto &arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help")
            return show(help);
        if (arg == "--version")
            return show("vespik-file " VESPIK_VERSION "\n");
    }
    const std::string &command = args[0];
    if (command != "pack" && command != "unpack" && command != "check")
        return usage_error(command[0] == '-' ? "unknown option '" + command + "'"
                                             : "unknown subcommand '" + command + "'");

    std::string file = "-", out_path, extra;
    std::vector<std::string> texts; // of pack
    std::optional<std::string> delimiter;
    bool have_file = false, have_out = false, have_extra = false, options_done = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.rfind("-o", 0) == 0 && command != "check") {
            if (have_out)
                return usage_error("-o given twice");
            if (arg.size() > 2)
                out_path = arg.substr(2);
            else if (i + 1 < args.size())
                out_path = args[++i];
            else
                return usage_error("-o needs a file name");
            // An empty name would be taken for none, and the output go elsewhere.
            if (out_path.empty())
                return usage_error("-o needs a file name");
            have_out = true;
        } else if (!options_done && command == "pack" &&
                   (arg.rfind("-d", 0) == 0 || arg.rfind("--delimiter=", 0) == 0 ||
                    arg == "--delimiter")) {
            if (delimiter)
                return usage_error("-d given twice");
            if (arg.rfind("--delimiter=", 0) == 0)
                delimiter = arg.substr(12);
            else if (arg.size() > 2 && arg != "--delimiter")
                delimiter = arg.substr(2);
            else if (i + 1 < args.size())
                delimiter = args[++i];
            else
                return usage_error(arg + " needs a line");
            if (delimiter->find('\n') != std::string::npos)
                return usage_error("the delimiter is one line: it cannot hold a line end");
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + arg + "' for " + command);
        } else if (command == "pack") {
            if (arg == "-" && std::find(texts.begin(), texts.end(), "-") != texts.end())
                return usage_error("'-' given twice: standard input is read once");
            texts.push_back(arg);
        } else if (have_file) {
            if (!have_extra)
                extra = arg;
            have_extra = true;
        } else {
            file = arg;
            have_file = true;
        }
    }
    if (have_extra)
        return usage_error("more than one file for " + command + ": '" + extra + "'");
    if (command == "pack") {
        // The way other tools are told where to write: a sayings file named
        // last, without -o, is no text to read.
        if (texts.size() > 1 && !have_out && names_a_sayings_file(texts.back()))
            return usage_error("pack reads TEXT files; to write '" + texts.back() + "', say -o " +
                               texts.back());
        if (texts.empty())
            texts.push_back("-");
        return pack_command(texts, out_path, delimiter);
    }
    if (command == "unpack")
        return unpack_command(file, out_path);
    return check_command(file);
}
