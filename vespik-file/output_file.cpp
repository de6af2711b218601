#include "output_file.h"

#include "output.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace vespik_file {

namespace {

// The temporary being written, for an interrupt or termination to remove
// before the process ends. A plain array: the handler may only read it.
char pending[4096];
volatile std::sig_atomic_t have_pending = 0;

extern "C" void remove_pending(int signal_number) {
    if (have_pending)
        platform::remove_in_handler(pending);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void remove_on_termination(const std::string &temporary) {
    if (temporary.empty() || temporary.size() >= sizeof pending)
        return;
    std::memcpy(pending, temporary.c_str(), temporary.size() + 1);
    have_pending = 1;
    platform::on_termination(remove_pending);
}

} // namespace

output_file::output_file(std::string path, bool text) : path_(std::move(path)), text_(text) {
    if (path_ == "-")
        path_.clear();
    name_ = path_.empty() ? "standard output" : path_;
}

output_file::output_file(std::FILE *stream, std::string name)
    : name_(std::move(name)), text_(true) /* its mode is the caller's */, given_(stream) {}

output_file::~output_file() {
    discard();
}

bool output_file::open(failure *why) {
    if (path_.empty()) {
        stream_ = given_;
        if (!text_)
            platform::set_binary(stream_);
        return true;
    }
    if (!platform::open_output(path_, text_, target_)) {
        int cause = errno;
        *why = {name_, cause,
                target_.failed_in.empty()
                    ? ""
                    : "cannot make the file that replaces it, in " + target_.failed_in};
        target_ = {};
        return false;
    }
    stream_ = target_.stream;
    if (refuse_terminals_ && platform::is_terminal(stream_)) {
        platform::discard_output(target_);
        stream_ = nullptr;
        *why = {name_, 0, "is a terminal: write the sayings file to a file instead"};
        return false;
    }
    remove_on_termination(target_.temporary);
    return true;
}

bool output_file::commit(int earlier_cause, failure *why) {
    int cause = output_error(stream_, earlier_cause);
    if (!path_.empty()) {
        if (cause == 0) {
            cause = platform::commit_output(target_);
        } else {
            platform::discard_output(target_);
        }
        have_pending = 0;
        stream_ = nullptr;
    }
    if (cause == 0)
        return true;
    *why = {name_, cause, ""};
    return false;
}

void output_file::discard() {
    if (stream_ != nullptr && !path_.empty()) {
        platform::discard_output(target_);
        have_pending = 0;
    }
    stream_ = nullptr;
}

} // namespace vespik_file
