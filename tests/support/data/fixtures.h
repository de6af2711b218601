#pragma once

// The small texts that the tests of vespik-file share: three sayings of
// words from the table, the file they pack to, and an old file that stands
// for an OUT the run replaces or must leave alone; and the findings spelt
// out once for every suite that meets them.

#include <string>

inline const std::string three = "The theory\nof evolution\nis it\n";
inline const std::string three_packed = "3\n\x93 \x82\n\x85 \x80\n\x88 \xbf\n";
inline const std::string old_out = "2\nold\nfile\n";

// Warnings of pack and check, after "NAME:LINE:COLUMN: ".
inline const std::string empty_saying =
    "warning: empty saying (a blank line): when vespik chooses it, it prints only an empty line\n";
inline const std::string white_saying = "warning: the saying is only white space: when vespik "
                                        "chooses it, it prints only blanks\n";
// What follows "warning: control byte 0xNN (its name)".
inline const std::string control =
    " in the saying: vespik prints it as it is, and a terminal does not show it as text\n";
// The same of a backspace, which a terminal overprints.
inline const std::string backspace =
    " in the saying: vespik prints it as it is, and a terminal draws the next byte over the one "
    "before: _^Hu shows as u\n";

// What pack's hint says of text with bytes of 0x80 and up, after
// "NAME: hint: ": the one place the tests spell these out.
inline const std::string seven_bit_only =
    "a sayings file holds 7-bit text only, since bytes of 0x80 and up stand for words; ";
inline const std::string utf8_hint =
    seven_bit_only +
    "to convert UTF-8 text, try LC_ALL=C.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT\n";
inline const std::string latin1_hint =
    seven_bit_only + "the text is not UTF-8: if it is Latin-1, try LC_ALL=C.UTF-8 iconv -f LATIN1 "
                     "-t ASCII//TRANSLIT\n";
inline const std::string mixed_hint =
    seven_bit_only + "the text is UTF-8 but for the bytes named as not: mend those, then try "
                     "LC_ALL=C.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT\n";
// Of text in UTF-16 or UTF-32, converted from encoding.
inline std::string wide_hint(const std::string &encoding) {
    return "a sayings file holds 7-bit text only; to convert the text, try LC_ALL=C.UTF-8 iconv "
           "-f " +
           encoding + " -t ASCII//TRANSLIT\n";
}
