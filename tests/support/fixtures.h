#pragma once

// The small texts that the end-to-end tests of vespik-file share: three
// sayings of words from the table, the file they pack to, and an old file
// that stands for an OUT the run replaces or must leave alone.

#include <string>

inline const std::string three = "The theory\nof evolution\nis it\n";
inline const std::string three_packed = "3\n\x93 \x82\n\x85 \x80\n\x88 \xbf\n";
inline const std::string old_out = "2\nold\nfile\n";
