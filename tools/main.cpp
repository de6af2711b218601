// vespik-file: makes, expands and checks the sayings files that vespik reads.

#include "interrupt.h"
#include "output_file.h"
#include "platform.h"
#include "vespik_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char help[] =
    "Usage: vespik-file pack [TEXT] [-o OUT]\n"
    "       vespik-file unpack [CMP] [-o OUT]\n"
    "       vespik-file check [CMP]\n"
    "\n"
    "Makes, expands and checks sayings files, the VESPIK.CMP files that vespik reads.\n"
    "\n"
    "  pack    plain text, one saying per line, into a sayings file, with the fewest\n"
    "          bytes: table words become one-byte codes. Refuses (one line on standard\n"
    "          error, status 1, nothing written) text that vespik could not print back\n"
    "          exactly: bytes of 0x80 and up, a first saying that is empty or starts with\n"
    "          white space, fewer than 2 or more than 32767 sayings.\n"
    "  unpack  a sayings file back into plain text, each line as vespik prints it.\n"
    "  check   reads a sayings file as vespik does and reports its problems and notes,\n"
    "          one line each as FILE:LINE:COLUMN, then a summary. Status 0 when it found\n"
    "          no problem, 1 when it did.\n"
    "\n"
    "TEXT and CMP are read from standard input when missing or -, and are called\n"
    "<stdin> in messages then. OUT is standard output when missing or -; otherwise\n"
    "it is written beside OUT first and renamed into place once complete, so a\n"
    "failure leaves an existing OUT as it was.\n"
    "\n"
    "  -o OUT     write to OUT (pack and unpack)\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 refused input, a problem found or a failed read or\n"
    "write, 2 a usage error.\n";

int usage_error(const std::string &what) {
    std::fprintf(stderr, "vespik-file: %s (try 'vespik-file --help')\n", what.c_str());
    return 2;
}

// Error lines come without their LF, which is added here. Returning 1 lets callers report and
// leave in one statement.
int fail(const std::string &line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

// Buffered text may fail only when it is flushed, so the status is decided after the flush.
int show(const char *text) {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// Owns its stream and closes it on every way out of a subcommand, except for stdin, which was not
// opened here. The stream is null when opening failed.
struct input {
    std::FILE *stream = nullptr;
    std::string name;
    ~input() {
        if (stream != nullptr && stream != stdin)
            std::fclose(stream);
    }
};

// A missing argument arrives as an empty path and means standard input, just like "-". A named
// file is opened in binary mode, so that CR and LF arrive as they stand.
bool open_input(const std::string &path, input &in, std::string &error) {
    if (path.empty() || path == "-") {
        in.stream = stdin;
        in.name = "<stdin>";
        vespik_file::platform::set_binary(stdin);
        return true;
    }
    in.name = path;
    in.stream = std::fopen(path.c_str(), "rb");
    if (in.stream == nullptr)
        error = "vespik-file: " + path + ": " + std::strerror(errno);
    return in.stream != nullptr;
}

// The temporary is forgotten only after finish_output returns, so an interrupt during the flush or
// the rename still removes it. Once it has been renamed, its old name is gone and a removal finds
// nothing.
bool finish(vespik_file::output &out, bool keep, std::string &error) {
    bool done = vespik_file::finish_output(out, keep, error);
    vespik_file::forget_on_interrupt();
    return done;
}

// Works in two stages: the text is packed into a scratch file while its sayings are counted, then
// the head and that body go to the output. As the output is opened only in between, refused text
// leaves no trace of it.
int pack(const std::string &text, const std::string &out_path) {
    input in;
    std::string error;
    if (!open_input(text, in, error))
        return fail(error);
    // The count heads the file, so the body waits here until the whole text is accepted.
    std::FILE *body = vespik_file::platform::scratch_file();
    if (body == nullptr)
        return fail(std::string("vespik-file: temporary file: ") + std::strerror(errno));
    long sayings = vespik_file::pack_body(in.stream, in.name, body, error);
    if (sayings < 0) {
        std::fclose(body);
        return fail(error);
    }
    vespik_file::output out;
    if (!vespik_file::open_output(out_path, out, error)) {
        std::fclose(body);
        return fail(error);
    }
    // Must follow open_output, which chooses the name of the temporary.
    vespik_file::remove_on_interrupt(out);
    int read_error = vespik_file::write_packed(sayings, body, out.stream);
    std::fclose(body);
    // The message is built from the returned number, not from errno, which finish_output resets. A
    // failed write is not seen here: it stays marked on the stream until the finish below.
    if (read_error != 0) {
        finish(out, false, error);
        return fail(std::string("vespik-file: temporary file: ") + std::strerror(read_error));
    }
    return finish(out, true, error) ? 0 : fail(error);
}

// Needs no scratch file, since nothing has to be known before the first byte is written. The
// output is therefore already open when the input turns out to be unreadable, and has to be
// dropped again.
int unpack(const std::string &cmp, const std::string &out_path) {
    input in;
    std::string error;
    if (!open_input(cmp, in, error))
        return fail(error);
    vespik_file::output out;
    if (!vespik_file::open_output(out_path, out, error, true))
        return fail(error);
    vespik_file::remove_on_interrupt(out);
    if (vespik_file::unpack(in.stream, in.name, out.stream, error) != 0) {
        // Takes any message of the finish, so that the first cause in error is the one reported.
        std::string ignored;
        finish(out, false, ignored);
        return fail(error);
    }
    return finish(out, true, error) ? 0 : fail(error);
}

int check(const std::string &cmp) {
    input in;
    std::string error;
    if (!open_input(cmp, in, error))
        return fail(error);
    int status = vespik_file::check(in.stream, in.name, stdout, error);
    // Problems found and a failed read both return 1; only the read failure fills error, and only
    // then is a line due on standard error.
    if (!error.empty())
        return fail(error);
    // With an empty path, finish_output flushes stdout and leaves it open. A report that could not
    // be written thus ends in status 1, even when the file had no problem.
    vespik_file::output out{stdout, "standard output", "", ""};
    return vespik_file::finish_output(out, true, error) ? status : fail(error);
}

} // namespace

int main(int argc, char **argv) {
    vespik_file::platform::write_past_size_limit_fails();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage_error("no subcommand: say pack, unpack or check");
    // Runs before anything else is judged, so --help and --version win even beside a wrong
    // subcommand or as the value of -o. After "--" they are plain file names.
    for (const auto &arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help")
            return show(help);
        if (arg == "--version")
            return show("vespik-file " VESPIK_VERSION "\n");
    }
    const std::string &command = args[0];
    // An empty first argument has a null character at index 0, so it is called an unknown
    // subcommand.
    if (command != "pack" && command != "unpack" && command != "check")
        return usage_error(command[0] == '-' ? "unknown option '" + command + "'"
                                             : "unknown subcommand '" + command + "'");

    std::string file, out_path;
    bool have_file = false, have_out = false, options_done = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Only the first "--" ends the options; a second one is taken as a file name.
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.rfind("-o", 0) == 0 && command != "check") {
            // A flag rather than a test of out_path, because -o may be given an empty name, which
            // means standard output.
            if (have_out)
                return usage_error("-o given twice");
            // Both spellings work: "-oa.cmp" and "-o a.cmp" give a.cmp. The separate form takes
            // the next argument whatever it looks like, so "-o -" is standard output.
            if (arg.size() > 2)
                out_path = arg.substr(2);
            else if (i + 1 < args.size())
                out_path = args[++i];
            else
                return usage_error("-o needs a file name");
            // For check, -o never gets here and falls through to the unknown options below.
            have_out = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and becomes the file, meaning standard
            // input.
            return usage_error("unknown option '" + arg + "' for " + command);
        } else if (have_file) {
            return usage_error("more than one file for " + command + ": '" + arg + "'");
        } else {
            file = arg;
            have_file = true;
        }
    }
    if (command == "pack")
        return pack(file, out_path);
    if (command == "unpack")
        return unpack(file, out_path);
    return check(file);
}
