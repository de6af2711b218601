#pragma once

// Whether what a program wrote really went out: the one check, shared by
// both programs, that a full disk or a closed descriptor is a failure.

#include <cstdio>

// Flushes out and returns 0 when everything written to it went out, or the
// errno of why not. earlier_cause is the errno of a write that failed before
// (0 when none did), for a failure that the flush does not meet again; when
// no cause is known at all, the answer is EIO.
int output_error(std::FILE *out, int earlier_cause);
