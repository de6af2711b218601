#include "output_file.h"

#include "output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace vespik_file {

namespace {

// The temporary being written, for an interrupt or termination to remove
// before the process ends. Plain data: the handler may only read it.
char pending[4096];
volatile std::sig_atomic_t pending_directory = -1;
volatile std::sig_atomic_t have_pending = 0;

extern "C" void remove_pending(int signal_number) {
    if (have_pending)
        platform::remove_in_handler(pending_directory, pending);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Called with signals held, so that none comes between the temporary's
// making and this.
void remove_on_termination(const platform::out_placement &target) {
    if (target.temporary.empty() || target.temporary.size() >= sizeof pending)
        return;
    std::memcpy(pending, target.temporary.c_str(), target.temporary.size() + 1);
    pending_directory = target.directory;
    have_pending = 1;
    platform::on_termination(remove_pending);
}

const char terminal_refusal[] =
    "is a terminal: write the sayings file to a file (-o OUT, or > OUT)";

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

bool output_file::refused_terminal(std::FILE *stream, failure *why) const {
    if (!refuse_terminals_ || !platform::is_terminal(stream))
        return false;
    *why = {name_, 0, terminal_refusal, true};
    return true;
}

bool output_file::prepare(failure *why) {
    prepared_ = true;
    if (path_.empty()) {
        if (given_ == stdout && platform::closed_at_start().output) {
            *why = {name_, EBADF, ""};
            return false;
        }
        return !refused_terminal(given_, why);
    }
    // A closed stream is refused by its own name, however it was reached.
    if (const char *held = platform::held_stream_at(path_)) {
        *why = {held, EBADF, ""};
        return false;
    }
    platform::outcome found = platform::open_at_once(path_, target_);
    if (found == platform::outcome::failed) {
        *why = {name_, errno, ""};
        target_ = {};
        return false;
    }
    stream_ = target_.stream;
    if (stream_ != nullptr && refused_terminal(stream_, why)) {
        discard();
        return false;
    }
    return true;
}

bool output_file::open(failure *why) {
    if (!opened_) {
        opened_ = true;
        if (!open_once(why))
            open_failed_ = *why;
    } else if (open_failed_) {
        *why = *open_failed_;
    }
    return !open_failed_;
}

bool output_file::open_once(failure *why) {
    if (!prepared_ && !prepare(why))
        return false;
    if (path_.empty()) {
        stream_ = given_;
        if (!text_)
            platform::set_binary(stream_);
        return true;
    }
    if (target_.through)
        return true; // opened by prepare
    platform::file_id found;
    platform::defer_signals();
    platform::outcome opened = platform::open_beside(path_, text_, target_, &found);
    int cause = errno;
    if (opened == platform::outcome::beside)
        remove_on_termination(target_);
    platform::deliver_deferred_signals();
    if (opened == platform::outcome::descriptor_link) {
        // Written through, the input would be cut short before it is read:
        // it is known by its device and inode, whatever the name.
        bool is_input = std::any_of(inputs_.begin(), inputs_.end(), [&](std::FILE *input) {
            return found.same_as(platform::id_of(input));
        });
        if (is_input) {
            *why = {name_, 0,
                    "is the input, and no name leads to it that could be replaced: write to "
                    "another file"};
            target_ = {};
            return false;
        }
        opened = platform::open_through(path_, target_) ? platform::outcome::through
                                                        : platform::outcome::failed;
        cause = errno;
    }
    if (opened == platform::outcome::failed) {
        *why = {name_, cause,
                target_.failed_in.empty()
                    ? ""
                    : "cannot make the file that replaces it, in " + target_.failed_in};
        target_ = {};
        return false;
    }
    stream_ = target_.stream;
    return true;
}

namespace {

// Why OUT cannot be replaced, in words, or "".
std::string wording_of(platform::not_replaced why) {
    switch (why) {
    case platform::not_replaced::mount_point:
        return "it is a mount point";
    case platform::not_replaced::sticky_directory:
        return "it is another user's file in a sticky directory";
    case platform::not_replaced::unknown:
        break;
    }
    return "";
}

} // namespace

bool output_file::commit(int earlier_cause, failure *why) {
    int cause = output_error(stream_, earlier_cause);
    std::string reason;
    if (!path_.empty()) {
        std::FILE *stream = std::exchange(target_.stream, nullptr);
        stream_ = nullptr;
        // A new file reaches the disk before it takes the old one's place, so
        // that a crash leaves the one or the other whole.
        if (cause == 0 && !target_.through)
            cause = platform::sync_to_disk(stream);
        if (std::fclose(stream) != 0 && cause == 0)
            cause = errno;
        if (!target_.through) {
            platform::defer_signals();
            if (cause == 0) {
                cause = platform::put_in_place(target_);
                if (cause == 0)
                    target_.temporary.clear(); // the name is OUT's now
                else
                    reason = wording_of(platform::why_not_replaced(target_, cause));
            }
            have_pending = 0;
            platform::remove_new_file(target_);
            platform::deliver_deferred_signals();
        }
        target_ = {};
    }
    if (cause == 0)
        return true;
    if (reason.empty())
        *why = {name_, cause, ""};
    else
        *why = {name_, 0, "cannot be replaced: " + reason + " (write it with > " + name_ + ")"};
    return false;
}

void output_file::discard() {
    if (stream_ != nullptr && !path_.empty()) {
        std::fclose(std::exchange(target_.stream, nullptr));
        platform::defer_signals();
        have_pending = 0;
        platform::remove_new_file(target_);
        platform::deliver_deferred_signals();
        target_ = {};
    }
    stream_ = nullptr;
}

} // namespace vespik_file
