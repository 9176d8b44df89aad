// The rc-file reader of the dock-window library: finds keys of a table in
// each piece of a text file and stores the value after the key in the string
// variable the table names. Needs no display; gelvorn.h includes it.
#pragma once

// One entry of a key table; a null `label` ends the table.
struct RcKey {
    const char* label;  // the key text, matched case-sensitively anywhere in a piece
    char** target;      // variable receiving the value: a malloc'ed string or null
};

// Reads `filename` in pieces of at most 127 characters (a piece ends after a
// newline, after 127 characters, or at the end of the file). In each piece
// the first key of `keys`, in table order, whose text occurs in it gets the
// value that follows its first occurrence: past any run of " :\t\n", up to the
// first "#" or newline or the end of the piece. The old string of the target
// is freed and a malloc'ed copy of the value stored; later entries of the
// table are not tried for that piece. A file that cannot be opened is passed
// over. Never prints, never fails; any bytes (NUL included) are safe.
void parse_rcfile(const char* filename, const RcKey* keys);
