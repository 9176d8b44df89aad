// The property-list comparer: everything `tessik` does, apart from the process
// entry point. Two dictionaries (an older and a newer file) are compared by
// keys or by values, or the keys that only the newer file has are merged into
// the older one, which is then saved.
//
// Start at `run`, which takes the command line and the two output streams and
// returns the exit status; the mode operations below it are what it calls once
// both files are loaded. No toolkit and no display are involved.
//
// Keys match, and strings compare, ignoring ASCII letter case once both files
// are loaded (`plist::Compare::ignore_case`); while the files are read, keys
// match exactly, so two keys of one file that differ only in case both stay.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "plist.h"

namespace tessik {

// The two output streams. `error()` flushes `out` first so that the streams
// keep their order when they share one destination (a terminal, "2>&1").
struct Streams {
    std::ostream& out;
    std::ostream& err;
    std::ostream& error();
};

// Runs the whole program on `argv` (argv[0] is the program name): reads the
// command line, loads both files, runs the mode. Reports go to `out`, errors
// and the usage text to `err`. Returns 1 for wrong usage, a failed load or a failed save of the
// merged file, else 0.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

// Writes the usage text to `err`; returns the exit status 1.
int usage(Streams& io);

// Reads `path` as a dictionary. Gives none, after the reader's message and
// "Unable to load property list %s\n" (or the two not-a-dictionary lines),
// when it cannot be read, parsed, or its top level is no dictionary.
plist::Value load_dictionary(const std::string& path, Streams& io);

// Puts an array of strings into ascending order ignoring letter case (ties
// broken by the exact bytes, so the order is always the same); `array` then
// holds a new array of the same strings. An array that holds anything but
// strings, or that cannot be sorted for want of memory, keeps its order.
void sort_key_array(plist::Value& array);

// Writes "Different key %s (value %s)\n" for every key of `source` that
// `target` lacks, in sorted key order, and with `merge` inserts a deep copy
// of the source's value under that key at the end of `target`. Returns the
// number of such keys, or -1 after "Key extraction failed\n" when the keys of
// `source` cannot be obtained.
int diff_keys(plist::Value& target, const plist::Value& source, bool merge, Streams& io);

// The three modes; each is given the first (older) dictionary first. They
// return the exit status that the mode adds: 0, or 1 when the merged file
// could not be saved.
int compare_keys(plist::Value& first, plist::Value& second, Streams& io);
int merge_keys(plist::Value& first, plist::Value& second, Streams& io);
int compare_values(plist::Value& first, plist::Value& second, Streams& io);

}  // namespace tessik
