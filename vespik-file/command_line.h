#pragma once

// vespik-file's command line: the help, the parsing of the words into what
// to run, and the quoting of names in messages. Nothing here reads or writes
// a file.

#include <optional>
#include <string>
#include <vector>

namespace vespik_file {

extern const char help_text[];

// What the command line asks for.
struct invocation {
    enum class action { run, help, version, usage_error } what = action::run;
    std::string command;                  // pack, unpack or check
    std::vector<std::string> texts;       // of pack: "-" when none is named
    std::string file = "-";               // of unpack and check
    std::string out_path;                 // "" for standard output
    std::optional<std::string> delimiter; // -d
    std::string error;                    // of a usage error
};
invocation parse_command_line(const std::vector<std::string> &args);

// A file name as messages show it: as it is, unless it holds a control
// byte (a newline would split the message, an escape would reach the
// terminal), then quoted as a shell reads it back, as GNU tools show such
// names: 'no'$'\n''such'.
std::string shown(const std::string &name);

// A name in a usage message, between quotes either way.
std::string in_quotes(const std::string &name);

} // namespace vespik_file
