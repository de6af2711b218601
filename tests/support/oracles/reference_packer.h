#pragma once

// The packer that pack used before its one-scan engine (src/packer.h), kept
// as the independent reference that the engine is held to, byte for byte, by
// the tests and the pack fuzz target: a search over the whole line at once,
// written apart from the engine, so that a fault of the engine's run cache or
// its cuts at letters cannot pass its own tests. It is slow and may stay so.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Encodes the bytes of one line with the fewest bytes possible: each literal
// byte and each table word costs one byte, so this is a shortest path over the
// line's positions. The path is written out as soon as some prefix is certain
// to begin an optimal parse, so only the undecided tail is held.
class reference_line_packer {
  public:
    // batch: how many undecided bytes to gather before trying to write some
    // out. The size of the result does not depend on it, nor, short of a
    // line that stays undecided for 4096 bytes, its bytes; small values only
    // make the work slower.
    explicit reference_line_packer(std::FILE *out, std::size_t batch = 256);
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
    std::size_t batch;
    std::size_t limit;
    // Undecided bytes before any cheapest path will do.
    static constexpr std::size_t fallback = 4096;
    std::vector<unsigned char> text;   // the undecided bytes of the line
    std::vector<std::uint32_t> cost;   // cost[i]: fewest bytes for text[0, i)
    std::vector<unsigned char> choice; // byte written for the last step of that best path
};

// A line as the reference packs it.
std::string reference_pack(const std::string &text, std::size_t batch = 256);
