// no_text_in and no_text_or_lf for the window of generic.h, from the
// window's compares: for units that compare bytes cheaply, with masks or a
// unit's own order, and have no faster way. Included by a set's source
// inside its own namespace, after its window and
//   flags below(bytes x, unsigned char c): the bytes of x less than c
//     (unsigned);
//   flags except(flags a, bytes x, unsigned char c): a but where x is c (one
//     masked compare where the unit has it).

[[gnu::always_inline]] inline flags no_text_or_lf(bytes x) {
    flags control = except(below(x, first_printable), x, '\t');
    return either(either(control, equal(x, del)), at_least(x, end_of_codes));
}
[[gnu::always_inline]] inline flags no_text_in(bytes x) {
    return except(no_text_or_lf(x), x, '\n');
}
