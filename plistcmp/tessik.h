// The property-list comparer: everything `tessik` does, apart from the process
// entry point. Two dictionaries (an older and a newer file) are compared by
// keys or by values, or the keys that only the newer file has are merged into
// the older one, which is then saved.
//
// `run` is the whole program; tessik.cpp holds the command line, the loading,
// the sorted key tables and the three modes. No toolkit and no display are
// involved.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tessik {

// Runs the program on `argv` (argv[0] is the program name): reads the command
// line, loads both files, runs the mode. Reports go to `out`, errors and the
// usage text to `err`; `out` is flushed before anything goes to `err`, so the
// two keep their order when they share one destination. Returns the exit
// status: 1 for wrong usage, a failed load or a failed save of the merged
// file, else 0.
//
// Keys match, and strings compare, ignoring ASCII letter case once both files
// are loaded; while the files are read keys match exactly, so two keys of one
// file that differ only in case both stay in it.
//
// The trees it loads are not released when it returns: they stay until the
// next call or the end of the process, which is cheaper than freeing them.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

}  // namespace tessik
