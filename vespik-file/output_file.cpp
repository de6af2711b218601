#include "output_file.h"

#include "output.h"
#include "platform.h"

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
        std::remove(pending);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void remove_on_interrupt(const std::string &temporary) {
    if (temporary.size() >= sizeof pending)
        return;
    std::memcpy(pending, temporary.c_str(), temporary.size() + 1);
    have_pending = 1;
    for (int signal_number : {SIGINT, SIGTERM})
        std::signal(signal_number, remove_pending);
#ifdef SIGHUP
    std::signal(SIGHUP, remove_pending);
#endif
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
    stream_ = platform::create_beside(path_, text_, temporary_);
    if (stream_ == nullptr) {
        *why = {name_, errno, ""};
        return false;
    }
    remove_on_interrupt(temporary_);
    return true;
}

bool output_file::commit(int earlier_cause, failure *why) {
    int cause = output_error(stream_, earlier_cause);
    if (!path_.empty()) {
        if (cause == 0)
            cause = platform::sync(stream_);
        if (std::fclose(stream_) != 0 && cause == 0)
            cause = errno;
        stream_ = nullptr;
        if (cause == 0)
            cause = platform::replace(temporary_, path_);
        if (cause == 0) {
            have_pending = 0;
            temporary_.clear();
        }
    }
    if (cause == 0)
        return true;
    *why = {name_, cause, ""};
    return false;
}

void output_file::discard() {
    if (stream_ != nullptr && !path_.empty())
        std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        have_pending = 0;
        temporary_.clear();
    }
}

} // namespace vespik_file
