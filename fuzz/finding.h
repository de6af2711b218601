#pragma once

// What a fuzz target reports: a finding ends the run, so libFuzzer keeps the
// input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void finding(const char *target, const char *what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

inline bool one_line(const std::string &message) {
    return !message.empty() && message.find('\n') == std::string::npos;
}
