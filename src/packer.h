#pragma once

// The packer: the body of a sayings file written from sayings given as text,
// each with the fewest bytes possible (see sayings_file.h for the format).
//
// Each literal byte and each word of w costs one byte, so a saying's bytes
// are a shortest parse of it into literals and words. Every word is letters
// only (A-Z, a-z), so no word spans a byte that is not a letter: the parse of
// a saying is that of each run of letters on its own, with the bytes between
// them copied whole. Of several shortest parses of a run, the one kept takes
// a literal over a word, and an earlier word of w over a later one, at each
// position from the run's end backwards. A run that stays undecided for 4096
// letters (every cut of it still open) is cut where some shortest parse runs,
// which keeps it shortest but may pick another of the equally short ones.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class packer {
  public:
    explicit packer(std::FILE *out);
    ~packer();
    packer(const packer &) = delete;
    packer &operator=(const packer &) = delete;

    // Part of a saying: bytes below 0x80, no LF. A saying may come in any
    // number of parts, cut anywhere.
    void put(const unsigned char *bytes, std::size_t size);
    // Ends the saying: what is held of it goes out, then its LF.
    void end_saying();
    // Hands what is buffered to the stream. Returns 0, or the errno of the
    // first write that failed (nothing more is written after it).
    int flush();
    // Letters of an unfinished run held, for tests of its memory.
    std::size_t held() const;

  private:
    struct cache;
    struct long_run;

    void put_letters(const unsigned char *run, std::size_t size);
    void end_run();
    void put_run(const unsigned char *run, std::size_t size, bool readable);
    void copy(const unsigned char *bytes, std::size_t size);
    void make_room() {
        if (o >= mark)
            flush();
    }

    std::FILE *out;
    int write_error = 0;
    std::unique_ptr<unsigned char[]> buffer;
    unsigned char *o;          // where the next byte goes
    const unsigned char *mark; // past it, flush before a run is put
    const unsigned char *buffer_end;
    std::unique_ptr<cache> runs;
    std::unique_ptr<long_run> long_letters;
    // The letters at the end of the last part, while the run may go on.
    unsigned char pending[16] = {};
    std::size_t pending_size = 0;
    bool in_long_run = false;
};
