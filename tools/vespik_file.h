#pragma once

// The work of vespik-file: making, expanding and checking sayings files.
// Every function streams: memory stays bounded however big the input is.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vespik_file {

// Encodes the bytes of one line with the fewest bytes possible: each literal
// byte and each table word costs one byte, so this is a shortest path over the
// line's positions. The path is written out as soon as some prefix is certain
// to begin an optimal parse, so only the undecided tail is held.
class line_packer {
  public:
    // window: how many undecided bytes to gather before trying to write some
    // out (small values only make the work slower; tests use them).
    explicit line_packer(std::FILE *out, std::size_t window = 256);
    void put(unsigned char c); // one byte below 0x80
    void end_line();           // writes what is left of the line (no LF)
    std::size_t held() const {
        return text.size();
    }

  private:
    void relax(std::size_t n);
    void try_to_commit();
    std::size_t shared_cut() const;
    void emit(std::size_t upto);

    std::FILE *out;
    std::size_t window;
    std::size_t limit;
    static constexpr std::size_t fallback =
        4096;                          // undecided bytes before any cheapest path will do
    std::vector<unsigned char> text;   // the undecided bytes of the line
    std::vector<std::uint32_t> cost;   // cost[i]: fewest bytes for text[0, i)
    std::vector<unsigned char> choice; // byte written for the last step of that best path
};

// Reads plain text (one saying per line, LF or CR LF) from in and writes the
// packed body to body. On success returns the number of sayings; on a refusal
// or a read error returns -1 with one line (without its LF) in error. name is
// how in is called in messages.
long pack_body(std::FILE *in, const std::string &name, std::FILE *body, std::string &error,
               std::size_t window = 256);

// Writes the head for sayings and then the whole of body (read from its start).
// Returns 0, or the errno of a failed read of body; write errors show as
// ferror(out).
int write_packed(long sayings, std::FILE *body, std::FILE *out);

// Writes every line of the sayings file in as vespik prints it, without the
// empty line after each. Returns 0, or 1 with one line in error.
int unpack(std::FILE *in, const std::string &name, std::FILE *out, std::string &error);

// Reads the sayings file in as vespik would and reports on report, one line
// per finding, then a summary. Returns 0 with notes only, 1 when it found a
// problem or could not read in (error then holds one line).
int check(std::FILE *in, const std::string &name, std::FILE *report, std::string &error);

} // namespace vespik_file
