#pragma once

// Everything vespik-file does differently from one platform to another, in
// one place: platform_posix.cpp and platform_windows.cpp each define these,
// and the build takes the one that fits.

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
// by name (a closed standard error has nothing to refuse: messages are lost).
closed_streams hold_standard_streams();

// The name of a standard stream closed at start that path leads to, as
// /dev/stdout leads to descriptor 1, or nullptr: the stream is refused
// under any name.
const char *held_stream_at(const std::string &path);

// Where -o OUT is being written, and what is left to do to put it in place.
struct output_target {
    std::FILE *stream = nullptr;
    // The file that the new one replaces once complete, when the stream goes
    // to a new file rather than to OUT itself.
    std::string replaced;
    // The new file's name beside replaced, while it has one: it must go away
    // if the run ends early. A platform may write a file without a name,
    // which nothing can leave behind.
    std::string temporary;
    // After a failed open_output: the directory where the file to replace an
    // existing OUT could not be made, when that was what failed (a user may
    // write OUT yet not its directory).
    std::string failed_in;
};

// Opens OUT for writing as the shell's > would, except that no regular file
// is truncated: for a regular file, or none, a new file is written beside it
// (beside the end of its symlinks), with the old one's mode, owner and group
// where the system allows, to take its place once complete. A regular file
// that > could not write is refused with EACCES, as > would refuse it. Other
// files (a device, a FIFO, the standard output under another name) are
// written straight through. text asks for the platform's line ends. Returns
// false with errno set, leaving nothing behind.
bool open_output(const std::string &path, bool text, output_target &target);

// Closes the stream, which the caller has flushed and checked, and puts a new
// file in place of the old one, having made it reach the disk. Returns 0 or
// an errno; after a failure the old file stays and nothing is left behind.
int commit_output(output_target &target);

// Closes the stream and removes the new file, leaving the old one.
void discard_output(output_target &target);

// Calls handler on an interrupt, a hang-up or a termination request, except
// for those that were ignored when the program started: who ignored them
// (nohup, a script's trap) meant them for other programs.
void on_termination(void (*handler)(int));

// Removes a file from within a signal handler, where only some calls are safe.
void remove_in_handler(const char *path);

// Whether a stream reads a regular file, which can be read again from where
// it began.
bool is_regular_file(std::FILE *stream);

// The size and time of last change of the file a stream reads, as text that
// changes when they do; "" when they cannot be known.
std::string file_stamp(std::FILE *stream);

// A file for scratch data, read and written as bytes, that goes away when it
// is closed, in the user's directory for temporary files. Sets where to that
// directory, for messages; returns nullptr with errno set on failure.
std::FILE *scratch_file(std::string *where);

// Past a file-size limit a write then fails with EFBIG, reported and cleaned
// up like any failed write, instead of a signal ending the run with the
// temporary beside OUT left behind (where the platform has such a signal).
void write_past_size_limit_fails();

} // namespace vespik_file::platform
