// A collection of entries between lines of %, as other sayings tools keep
// them, taken in by pack -d and given back by unpack -d.
#include "command_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Entries of several lines with indented attributions, in CR LF text, text
// before the first % and none after the last.
const std::string collection = "Doubt is a good teacher,\r\n"
                               "but a poor master.\r\n"
                               "\t-- An old saying\r\n"
                               "%\r\n"
                               "  The evidence decides,   if we let it.\r\n"
                               "%\r\n"
                               "\r\n"
                               "%\r\n"
                               "Belief is not proof,\r\n"
                               "        and proof is not everything.\r\n"
                               "                -- Anon.\r\n"
                               "%\r\n";
// What comes back is not the collection's own text: each run of white space, line ends included,
// has become one blank, the ends are trimmed, and the entry that held only an empty line is gone.
// The collection has four lines of %, this has three, the last after the last saying.
const std::string exported = "Doubt is a good teacher, but a poor master. -- An old saying\n"
                             "%\n"
                             "The evidence decides, if we let it.\n"
                             "%\n"
                             "Belief is not proof, and proof is not everything. -- Anon.\n"
                             "%\n";

TEST(Entries, ExportedWithTheDelimiterThePackedFileComesBackByteForByte) {
    std::string dir = make_temp_dir();
    write_file(dir + "/quotes.txt", collection);
    auto packed = run(vespik_file_in(dir, {"pack", "-d", "%", "quotes.txt", "-o", "A.CMP"}));
    ASSERT_EQ(packed.status, 0) << packed.err;
    // Both spellings of the option. The second names no file to unpack, so A.CMP reaches it
    // through the last argument of vespik_file_in. args[1] in the messages tells which spelling
    // failed.
    for (const auto &args :
         std::vector<std::vector<std::string>>{{"unpack", "-d", "%", "A.CMP", "-o", "export.txt"},
                                               {"unpack", "--delimiter=%", "-o", "export.txt"}}) {
        auto r = run(vespik_file_in(dir, args, dir + "/A.CMP"));
        EXPECT_EQ(r.status, 0) << args[1];
        // No saying of A.CMP is empty, blank or the delimiter, so there is nothing to warn of.
        EXPECT_EQ(r.err, "") << args[1];
        EXPECT_EQ(read_file(dir + "/export.txt"), exported) << args[1];
        auto again = run(vespik_file_in(dir, {"pack", "-d", "%", "export.txt", "-o", "B.CMP"}));
        EXPECT_EQ(again.status, 0) << again.err;
        // The second round writes over export.txt and B.CMP, so each is compared inside the loop.
        EXPECT_EQ(read_file(dir + "/B.CMP"), read_file(dir + "/A.CMP")) << args[1];
    }
    // Another delimiter, an empty line too, works the same way.
    auto blank = run(vespik_file_in(dir, {"unpack", "-d", "", "A.CMP", "-o", "blank.txt"}));
    EXPECT_EQ(blank.err, "");
    auto from_blank = run(vespik_file_in(dir, {"pack", "-d", "", "blank.txt", "-o", "C.CMP"}));
    EXPECT_EQ(from_blank.status, 0) << from_blank.err;
    // With the empty delimiter an empty line ends an entry. That loses nothing here, since none of
    // the three sayings holds a line break.
    EXPECT_EQ(read_file(dir + "/C.CMP"), read_file(dir + "/A.CMP"));
    // The whole directory is compared, so a temporary file left beside the outputs would fail the
    // test too.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"A.CMP", "B.CMP", "C.CMP", "blank.txt",
                                                       "export.txt", "quotes.txt"}));
}

// A saying that pack -d would alter or drop costs a warning, not the export: the status stays 0
// and the saying is printed with its bytes as they are.
TEST(Entries, EachSayingThatWouldNotComeBackIsWarnedOfAndStillWritten) {
    struct entries_case {
        const char *name;
        std::string file;
        std::string out;
        std::string err;
    };
    const std::string again = ": packed again with -d, white space is made one space and "
                              "dropped at the ends\n";
    const entries_case cases[] = {
        {"empty, blank and the delimiter itself", "5\na\n\n \n%\n%\r\n",
         "a\n%\n\n%\n \n%\n%\n%\n%\r\n%\n",
         "f.CMP:3:1: warning: the saying is empty: packed again with -d, it is no saying\n"
         "f.CMP:4:1: warning: the saying is only white space: packed again with -d, it is no "
         "saying\n"
         "f.CMP:5:1: warning: the saying is the delimiter line: packed again with -d, it ends an "
         "entry and is lost\n"
         "f.CMP:6:1: warning: the saying is the delimiter line: packed again with -d, it ends an "
         "entry and is lost\n"},
        {"white space that pack -d makes single blanks", "5\na  b\n c\nd\tx\ne\r\nf \t\n",
         "a  b\n%\n c\n%\nd\tx\n%\ne\r\n%\nf \t\n%\n",
         "f.CMP:2:2: warning: a run of white space (byte 0x20)" + again +
             "f.CMP:3:1: warning: the saying starts with white space (byte 0x20)" + again +
             "f.CMP:4:2: warning: white space other than a space (byte 0x09)" + again +
             "f.CMP:5:2: warning: the saying ends with white space (byte 0x0D)" + again +
             "f.CMP:6:2: warning: the saying ends with white space (byte 0x20)" + again},
        {"a byte with no word, a word code, a last line without LF, a head that miscounts",
         "3\n\x81 caf\xe9\nz\xd8", "the caf\xe9\n%\nz\xd8\n%\n",
         "f.CMP:2:6: warning: byte 0xE9 is no word code: pack refuses a text that holds it\n"
         "f.CMP:3:2: warning: byte 0xD8 is no word code: pack refuses a text that holds it\n"
         "f.CMP: warning: the head counts 3 but the file holds 2 lines: packed again, every "
         "line is a saying\n"},
    };
    std::string dir = make_temp_dir();
    for (const auto &c : cases) {
        // Each case takes the place of the one before under the same name, which the expected
        // warnings spell out.
        write_file(dir + "/f.CMP", c.file);
        auto r = run(vespik_file_in(dir, {"unpack", "-d", "%", "f.CMP"}));
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
    // Past 20 of a kind, one line tells how many more there are.
    std::string file = "26\na\n";
    for (int i = 0; i < 25; ++i)
        file += "\n";
    write_file(dir + "/f.CMP", file);
    auto r = run(vespik_file_in(dir, {"unpack", "-d", "%", "f.CMP", "-o", "out.txt"}));
    EXPECT_EQ(r.status, 0);
    std::string err;
    for (int line = 3; line < 23; ++line)
        err += "f.CMP:" + std::to_string(line) +
               ":1: warning: the saying is empty: packed again with -d, it is no saying\n";
    err += "f.CMP:23:1: warning: 5 more lines hold empty sayings, the first of them here\n";
    EXPECT_EQ(r.err, err);
    // "a\n%\n" is 4 bytes and each empty saying "\n%\n" is 3, so 79 in all: the cut in the
    // warnings cuts nothing from the export.
    EXPECT_EQ(read_file(dir + "/out.txt").size(), 4u + 25 * 3);
}

} // namespace
