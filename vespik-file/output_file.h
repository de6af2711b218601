#pragma once

// Where a command of vespik-file writes: standard output, or -o OUT treated
// as the shell's > would treat it, except that a regular file is replaced
// only once everything has been written, so a failure never leaves a
// half-written file in its place, not even on an interrupt.

#include "platform.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vespik_file {

// Why a command failed: the file it concerns, and the system's reason (an
// errno), a reason of its own, or both. main words it as
// "vespik-file: FILE: REASON" (with both, "FILE: REASON: ERRNO'S REASON"),
// or, where the reason goes on from the name, "vespik-file: FILE REASON".
struct failure {
    std::string file;
    int cause = 0;
    std::string reason;
    bool goes_on = false; // "standard output is a terminal: ..."
};

class output_file {
  public:
    // An empty path or "-" is standard output. text asks for the platform's
    // line ends (CR LF where that is the convention); otherwise the bytes go
    // out exactly.
    output_file(std::string path, bool text);
    // An open stream that the caller owns, called name in messages.
    output_file(std::FILE *stream, std::string name);
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;
    // A file not committed goes away, and the old one stays.
    ~output_file();

    // Makes prepare fail for a terminal, where bytes that are no text show as
    // garbage and may be taken as commands.
    void refuse_terminals() {
        refuse_terminals_ = true;
    }
    // Settles where the output goes before anything is read, as the shell
    // settles > before it starts a command: refuses a standard stream that
    // was closed at start, under any name, and a refused terminal; opens at
    // once an OUT that is no regular file, so that a reader of a FIFO gets
    // end of file when the run fails. open does it when it has not been done.
    bool prepare(failure *why);
    // A stream the command reads, which open refuses to write over.
    void reads(std::FILE *input) {
        inputs_.push_back(input);
    }
    // Gets ready to write: a regular file starts as a new file beside the old.
    // Once only: it is opened then, or has failed.
    bool open(failure *why);
    std::FILE *stream() const {
        return stream_;
    }
    // Puts what was written in place, once it has all gone out. earlier_cause
    // is the errno of a write that failed before, or 0.
    bool commit(int earlier_cause, failure *why);

  private:
    bool refused_terminal(std::FILE *stream, failure *why) const;
    bool open_once(failure *why);
    void discard();

    std::string path_;
    std::string name_;
    bool text_ = false;
    bool refuse_terminals_ = false;
    bool prepared_ = false, opened_ = false;
    std::optional<failure> open_failed_; // by the one open
    std::FILE *given_ = stdout;          // written when there is no path
    std::FILE *stream_ = nullptr;
    std::vector<std::FILE *> inputs_;
    platform::out_placement target_; // how path_ is being written
};

} // namespace vespik_file
