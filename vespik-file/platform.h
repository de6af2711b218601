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

// Creates a new file next to path, with the permissions path has (or those of
// a new file when there is none), open for writing: as text in the platform's
// line-end convention, or as bytes. Sets temporary to its name. Returns
// nullptr with errno set on failure, leaving nothing behind.
std::FILE *create_beside(const std::string &path, bool text, std::string &temporary);

// A file for scratch data, read and written as bytes, that goes away when it
// is closed. Returns nullptr with errno set on failure.
std::FILE *scratch_file();

// Makes what was written to file reach the disk. Returns 0 or an errno.
int sync(std::FILE *file);

// Puts the file from in the place of to, replacing a file that stands there.
// Returns 0 or an errno.
int replace(const std::string &from, const std::string &to);

// Past a file-size limit a write then fails with EFBIG, reported and cleaned
// up like any failed write, instead of a signal ending the run with the
// temporary beside OUT left behind (where the platform has such a signal).
void write_past_size_limit_fails();

} // namespace vespik_file::platform
