#pragma once

// Everything vespik-file does differently from one platform to another, in
// one place: platform_posix.cpp and platform_windows.cpp each define these
// small primitives, and the build takes the one that fits. What they are
// used for is decided in output_file.cpp and main.cpp.

#include <cstdio>
#include <string>

namespace vespik_file::platform {

// Makes an open stream carry bytes exactly: no line-end translation and no
// end-of-file byte. Streams are bytes anyway where lines end in LF alone.
void set_binary(std::FILE *stream);

// Whether a stream goes to a terminal (a console), where a sayings file has
// no business.
bool is_terminal(std::FILE *stream);

// Standard input and output, when they were closed as the program started.
struct closed_streams {
    bool input = false, output = false;
};

// A program started with descriptor 0, 1 or 2 closed would get it for the
// next file it opens, and then read or write that file as a standard stream.
// Each closed one is given a descriptor that fails every read and write, as a
// closed one does; which were closed is returned so that they can be refused
// by name (a closed standard error has nothing to refuse: messages are lost)
// through closed_at_start.
void hold_standard_streams();
closed_streams closed_at_start();

// The name of a standard stream closed at start that path leads to, as
// /dev/stdout leads to descriptor 1, or nullptr: the stream is refused
// under any name.
const char *held_stream_at(const std::string &path);

// A file as the system knows it, whatever name leads to it.
struct file_id {
    bool known = false;
    unsigned long long device = 0, inode = 0;
    bool same_as(const file_id &o) const {
        return known && o.known && device == o.device && inode == o.inode;
    }
};
file_id id_of(std::FILE *stream);

// Where -o OUT is being written, and what is left to do to put it in place.
struct out_placement {
    std::FILE *stream = nullptr;
    // Written as it is (a device, a FIFO, standard output under another
    // name), rather than to a new file that replaces it.
    bool through = false;
    // The directory of the file being replaced, where the new one is made,
    // as a descriptor (-1 where the platform works by names).
    int directory = -1;
    // The file that the new one replaces, in that directory.
    std::string replaced;
    // The new file's name in that directory, while it has one: it must go
    // away if the run ends early. A platform may write a file without a
    // name, which nothing can leave behind (unnamed is then its descriptor).
    std::string temporary;
    int unnamed = -1;
    // After a failed open_beside: the directory where the file to replace an
    // existing OUT could not be made, when that was what failed (a user may
    // write OUT yet not its directory).
    std::string failed_in;
};

// How OUT is written: to a new file beside it that takes its place once
// complete, or straight through (a device, a FIFO, standard output under
// another name, a file reached only through a descriptor link); failed
// sets errno.
enum class outcome { beside, through, descriptor_link, failed };

// Opens OUT at once, as the shell's > would, when it is no regular file (so
// that a reader of a FIFO gets end of file from a run that fails) or a
// standard stream under another name: through. A regular file, or none, is
// left to open_beside: beside.
outcome open_at_once(const std::string &path, out_placement &target);

// For a regular OUT, or none: a new file beside it (beside the end of its
// symlinks), with the old one's mode, owner and group as far as the system
// and the file system allow, to take its place once complete. A regular
// file that > could not write is refused with EACCES, as > would refuse it.
// A regular file that only a descriptor link leads to (/proc/self/fd/N of
// a file whose name is gone), which no new file could replace, is left
// unopened: descriptor_link, with found set to it. text asks for the
// platform's line ends. On failed, errno is set, and failed_in when the
// directory would not take the new file; nothing is left behind.
outcome open_beside(const std::string &path, bool text, out_placement &target, file_id *found);

// Opens a regular OUT to be written straight through, cut to nothing first,
// as > opens it.
bool open_through(const std::string &path, out_placement &target);

// Makes what was written to the stream reach the disk. Returns 0 or an errno.
int sync_to_disk(std::FILE *stream);

// Puts the new file, complete and its stream closed, in place of the old
// one. Returns 0, the temporary's name then OUT's, or an errno, the new file
// then still there, for remove_new_file.
int put_in_place(const out_placement &target);

// When put_in_place failed with cause: why OUT cannot be replaced by
// renaming, where that is something the user can get round by writing into
// OUT instead, or unknown.
enum class not_replaced { unknown, mount_point, sticky_directory };
not_replaced why_not_replaced(const out_placement &target, int cause);

// Removes the new file, or lets go of it when it has no name, and of the
// directory: nothing is left of the target.
void remove_new_file(out_placement &target);

// Holds off interrupts and termination requests (defer_signals) while the
// named temporary is made and the handler that removes it put in place, or
// while a file is put in place; deliver_deferred_signals then lets any that came be
// delivered. Not nested.
void defer_signals();
void deliver_deferred_signals();

// Calls handler on an interrupt, a hang-up or a termination request, except
// for those that were ignored when the program started: who ignored them
// (nohup, a script's trap) meant them for other programs.
void on_termination(void (*handler)(int));

// Removes name in the directory (a descriptor, or -1 where name is a whole
// path) from within a signal handler, where only some calls are safe.
void remove_in_handler(int directory, const char *name);

// Whether a stream reads a regular file, which can be read again from where
// it began.
bool is_regular_file(std::FILE *stream);

// The size and time of last change of the file a stream reads, as text that
// changes when they do; "" when they cannot be known.
std::string file_stamp(std::FILE *stream);

// A file for scratch data, read and written as bytes, that goes away when it
// is closed, in the user's directory for temporary files. Sets where to that
// directory, for messages ("" when it cannot be known); returns nullptr with
// errno set on failure.
std::FILE *scratch_file(std::string *where);

// Past a file-size limit a write then fails with EFBIG, reported and cleaned
// up like any failed write, instead of a signal ending the run with the
// temporary beside OUT left behind (where the platform has such a signal).
void write_past_size_limit_fails();

} // namespace vespik_file::platform
