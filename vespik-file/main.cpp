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
    "       vespik-file unpack [-d LINE] [CMP] [-o OUT]\n"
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
    "          and UTF-32 text (by a byte order mark or by its NULs), a sayings\n"
    "          file, a saying that is only % (entries between lines of %: say\n"
    "          -d %), and with -d an entry that, made one line, is LINE. Packs\n"
    "          empty sayings, sayings that end with a CR and control bytes, with\n"
    "          a warning for each line. Fails (status 1) when a TEXT changed\n"
    "          between its two readings.\n"
    "  unpack  a sayings file back into plain text, each line as vespik prints it;\n"
    "          with -d, each line then a line LINE, warning of each saying that\n"
    "          pack -d would not give back as it is.\n"
    "  check   reads a sayings file as vespik does and reports its problems,\n"
    "          notes and warnings, one line each as FILE:LINE:COLUMN, then a\n"
    "          summary. Status 0 when it found no problem, 1 when it did.\n"
    "\n"
    "Of each kind of warning or note, 20 lines are listed, then how many more.\n"
    "\n"
    "TEXT and CMP are read from standard input when missing or -, and are called\n"
    "<stdin> in messages then (- once at most). OUT is standard output when\n"
    "missing or -. A file OUT (or the file a symbolic link OUT names) is replaced\n"
    "only once complete, so a failure leaves it as it was; a device or FIFO is\n"
    "written straight through. pack refuses to write to a terminal (status 1);\n"
    "unpack and check refuse to read one (status 2). -- ends the options: the\n"
    "words after it are files.\n"
    "\n"
    "  -o OUT      write to OUT (pack and unpack)\n"
    "  -d LINE, --delimiter=LINE\n"
    "              (pack) the sayings are the entries between lines that are\n"
    "              exactly LINE, such as %; each entry becomes a saying of one\n"
    "              line, its white space and line ends made single blanks;\n"
    "              (unpack) write each saying as such an entry\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 refused input, a problem found or a failed read or\n"
    "write, 2 a usage error or a terminal to read.\n";

// A file name as messages show it: as it is, unless it holds a control
// byte (a newline would split the message, an escape would reach the
// terminal), then quoted as a shell reads it back, as GNU tools show such
// names: 'no'$'\n''such'.
std::string shown(const std::string &name) {
    auto control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
    if (std::none_of(name.begin(), name.end(), control))
        return name;
    std::string quoted;
    bool escaped = false; // within $'...' rather than '...'
    for (unsigned char c : name) {
        bool is_control = control(c);
        if (quoted.empty() || is_control != escaped) {
            quoted += quoted.empty() ? (is_control ? "''" : "") : "'";
            quoted += is_control ? "$'" : "'";
            escaped = is_control;
        }
        if (!is_control) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, static_cast<char>(c));
        } else if (c >= '\a' && c <= '\r') {
            quoted += '\\';
            quoted += "abtnvfr"[c - '\a'];
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            quoted += octal;
        }
    }
    quoted += "'";
    return quoted;
}

// A name in a usage message, between quotes either way.
std::string in_quotes(const std::string &name) {
    std::string s = shown(name);
    return s == name ? "'" + name + "'" : s;
}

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
    complain(shown(why.file) + ": " + reason);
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
    std::printf("%s: %s, %s, %s saved by word codes; %s, %s%s\n", shown(in.name).c_str(),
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
    platform::hold_standard_streams();
    platform::write_past_size_limit_fails();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage_error("no subcommand: say pack, unpack or check");
    // --help and --version win wherever they stand among the options, but
    // not as an option's argument (-o --help writes a file of that name), nor
    // after the -- that ends the options.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
            return show(help);
        if (arg == "--version")
            return show("vespik-file " VESPIK_VERSION "\n");
        if (arg == "-o" || arg == "-d" || arg == "--delimiter")
            ++i;
    }
    const std::string &command = args[0];
    if (command != "pack" && command != "unpack" && command != "check")
        return usage_error(command[0] == '-' ? "unknown option " + in_quotes(command)
                                             : "unknown subcommand " + in_quotes(command));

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
        } else if (!options_done && command != "check" &&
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
            return usage_error("unknown option " + in_quotes(arg) + " for " + command);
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
        return usage_error("more than one file for " + command + ": " + in_quotes(extra));
    if (command == "pack") {
        // The way other tools are told where to write: a sayings file named
        // last, without -o, is no text to read (after --, every word is one).
        if (texts.size() > 1 && !have_out && !options_done && names_a_sayings_file(texts.back()))
            return usage_error("pack reads TEXT files; to write " + in_quotes(texts.back()) +
                               ", say -o " + shown(texts.back()));
        if (texts.empty())
            texts.push_back("-");
        return pack_command(texts, out_path, delimiter);
    }
    // Nobody types a sayings file: a terminal on standard input means that
    // the file was forgotten, and the program would wait for nothing.
    if (file == "-" && platform::is_terminal(stdin)) {
        complain("standard input is a terminal: give a sayings file, such as VESPIK.CMP, or "
                 "redirect one to standard input");
        return 2;
    }
    if (command == "unpack")
        return unpack_command(file, out_path, delimiter);
    return check_command(file);
}
