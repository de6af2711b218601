/*
 * Turns the words after the program's name into an invocation, which run_command in main.cpp then
 * acts on. Nothing is printed here: a mistake comes back as an invocation whose action is
 * usage_error, with its text in error. parse_command_line goes over the words twice, first for
 * help and version, then from the word after the subcommand for options and files. Names go into
 * messages through shown or in_quotes, so that a control byte in a name never reaches the message
 * raw; main.cpp uses shown for its own messages too.
 */
#include "command_line.h"

#include "findings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vespik_file {

// The declaration in the header, included above, gives this const array external linkage, so that
// main.cpp can print it. The 20 lines it speaks of are listed_lines in findings.h: change both
// together.
const char help_text[] =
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
    "          and UTF-32 text (by a byte order mark or by its NULs), binary data,\n"
    "          a sayings file, a saying that is only % (entries between lines of\n"
    "          %: say -d %), and with -d an entry that, made one line, is LINE,\n"
    "          or a text with no line LINE. Packs empty sayings, sayings that end\n"
    "          with a CR and control bytes, with a warning for each line; with\n"
    "          -d, one note a text tells how many entries were made one line.\n"
    "          Fails (status 1) when a TEXT changed between its two readings.\n"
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

namespace {

invocation only(invocation::action what) {
    invocation i;
    i.what = what;
    return i;
}

// The text needs neither the program's name nor a line end: usage_error in main.cpp adds both,
// with the pointer to --help, and exits with status 2.
invocation usage(const std::string &what) {
    invocation u = only(invocation::action::usage_error);
    u.error = what;
    return u;
}

// A name ending in .CMP, in any case: a sayings file's.
bool names_a_sayings_file(const std::string &name) {
    static const char suffix[] = ".cmp";
    if (name.size() < 4)
        return false;
    // Compares the last four bytes, so a file called just .cmp matches too. The cast matters:
    // std::tolower is undefined for a negative char other than EOF, which a byte of 0x80 and up
    // may be.
    for (std::size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - 4 + i])) != suffix[i])
            return false;
    return true;
}

} // namespace

// A name without control bytes comes back unchanged, even with blanks or quotes in it, and so does
// an empty one; in_quotes relies on this to tell whether quoting was done.
std::string shown(const std::string &name) {
    auto control = [](unsigned char c) { return needs_quoting(c); };
    if (std::none_of(name.begin(), name.end(), control))
        return name;
    std::string quoted;
    bool escaped = false; // within $'...' rather than '...'
    for (unsigned char c : name) {
        bool is_control = control(c);
        // A new run of quotes starts at the first byte and wherever the kind of byte changes; the
        // old run is closed first. A name that begins with a control byte gets an empty '' in
        // front: a TAB and then a become ''$'\t''a'.
        if (quoted.empty() || is_control != escaped) {
            quoted += quoted.empty() ? (is_control ? "''" : "") : "'";
            quoted += is_control ? "$'" : "'";
            escaped = is_control;
        }
        if (!is_control) {
            // An apostrophe cannot stand within '...', so the run is closed, the apostrophe
            // written with a backslash, and the run opened again; escaped therefore stays as it
            // is.
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, static_cast<char>(c));
        } else if (c >= '\a' && c <= '\r') {
            quoted += '\\';
            // The letters stand in the order of the codes 7 to 13: a newline, 10, takes index 3,
            // the n.
            quoted += "abtnvfr"[c - '\a'];
        } else {
            // Other control bytes are written as three octal digits, escape (0x1B) as \033; with
            // the backslash and the NUL that is five chars.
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
    // A name that shown has changed already carries its quotes; a second pair would spoil them.
    std::string s = shown(name);
    return s == name ? "'" + name + "'" : s;
}

invocation parse_command_line(const std::vector<std::string> &args) {
    if (args.empty())
        return usage("no subcommand: say pack, unpack or check");
    // --help and --version win wherever they stand among the options, but
    // not as an option's argument (-o --help writes a file of that name), nor
    // after the -- that ends the options.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
            return only(invocation::action::help);
        if (arg == "--version")
            return only(invocation::action::version);
        // Skips the option's argument, here a word of its own; with -oOUT there is none to skip.
        // When the option is the last word, i passes the end and the loop stops; the second pass
        // then reports the missing argument.
        if (arg == "-o" || arg == "-d" || arg == "--delimiter")
            ++i;
    }
    const std::string &command = args[0];
    invocation run;
    run.command = command;
    // An empty first word is allowed for: command[0] is then the terminating NUL, and the message
    // says unknown subcommand ''.
    if (command != "pack" && command != "unpack" && command != "check")
        return usage(command[0] == '-' ? "unknown option " + in_quotes(command)
                                       : "unknown subcommand " + in_quotes(command));

    // All but extra are references into run, so filling them fills the result that is returned.
    std::string &file = run.file, &out_path = run.out_path, extra;
    std::vector<std::string> &texts = run.texts;
    std::optional<std::string> &delimiter = run.delimiter;
    // file starts as "-", so its value cannot tell a named "-" from no name at all; the flags can.
    bool have_file = false, have_out = false, have_extra = false, options_done = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.rfind("-o", 0) == 0 && command != "check") {
            // Any word that starts with -o lands here: -out.cmp means an OUT of ut.cmp. For check,
            // which writes no file, such a word falls through to the unknown options.
            if (have_out)
                return usage("-o given twice");
            if (arg.size() > 2)
                out_path = arg.substr(2);
            else if (i + 1 < args.size())
                out_path = args[++i];
            else
                return usage("-o needs a file name");
            // An empty name would be taken for none, and the output go elsewhere.
            if (out_path.empty())
                return usage("-o needs a file name");
            have_out = true;
        } else if (!options_done && command != "check" &&
                   (arg.rfind("-d", 0) == 0 || arg.rfind("--delimiter=", 0) == 0 ||
                    arg == "--delimiter")) {
            // Tests whether a delimiter was given, not whether it is empty: --delimiter= sets an
            // empty line as the delimiter, where an empty OUT is refused.
            if (delimiter)
                return usage("-d given twice");
            // "--delimiter=" has 12 characters, so --delimiter=% leaves %. The bare --delimiter
            // must be kept out of the -dLINE case, which would take "delimiter" as the line.
            if (arg.rfind("--delimiter=", 0) == 0)
                delimiter = arg.substr(12);
            else if (arg.size() > 2 && arg != "--delimiter")
                delimiter = arg.substr(2);
            else if (i + 1 < args.size())
                delimiter = args[++i];
            else
                return usage(arg + " needs a line");
            if (delimiter->find('\n') != std::string::npos)
                return usage("the delimiter is one line: it cannot hold a line end");
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            // A lone - does not come here, being a file name for standard input, nor does any word
            // after --.
            return usage("unknown option " + in_quotes(arg) + " for " + command);
        } else if (command == "pack") {
            if (arg == "-" && std::find(texts.begin(), texts.end(), "-") != texts.end())
                return usage("'-' given twice: standard input is read once");
            texts.push_back(arg);
        } else if (have_file) {
            // Only the first surplus name is kept, and it is reported after the loop, so a wrong
            // option later on is named first: check a b -x complains of -x.
            if (!have_extra)
                extra = arg;
            have_extra = true;
        } else {
            file = arg;
            have_file = true;
        }
    }
    if (have_extra)
        return usage("more than one file for " + command + ": " + in_quotes(extra));
    // pack a.txt VESPIK.CMP is refused with advice to say -o, while pack VESPIK.CMP alone passes
    // here, as more than one name is needed.
    if (command == "pack") {
        // The way other tools are told where to write: a sayings file named
        // last, without -o, is no text to read (after --, every word is one).
        if (texts.size() > 1 && !have_out && !options_done && names_a_sayings_file(texts.back()))
            return usage("pack reads TEXT files; to write " + in_quotes(texts.back()) +
                         ", say -o " + shown(texts.back()));
        // pack_command opens one input for each element, so the list must not stay empty. This
        // comes after the test above, which looks at named files only.
        if (texts.empty())
            texts.push_back("-");
        return run;
    }
    return run;
}

} // namespace vespik_file
