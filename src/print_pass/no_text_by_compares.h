// no_text_in for the window of generic.h, from the window's compares: for
// units that compare bytes cheaply, with masks or a unit's own order.
// Included by a set's source inside its own namespace, after its window.

// The bytes of x that are no text (no_text in sayings_file.h).
[[gnu::always_inline]] inline flags no_text_in(bytes x) {
    flags control = except(except(below(x, first_printable), x, '\t'), x, '\n');
    return either(either(control, equal(x, del)), at_least(x, end_of_codes));
}
