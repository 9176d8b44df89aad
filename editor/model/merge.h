// The "-builddef" merge: the values of a property-list file become the
// "Default" of the domain's metaproperties that exist for them.
#pragma once

#include <string>

#include "model/model.h"

namespace model {

// Reads `path` (handed over unchanged; a leading "~" is expanded). Unreadable:
// the reader's line, then "Unable to load defaults from %s\n" on `err`, 0.
// Else, for each key of "MetaProperties" in stored order whose value the
// source (a dictionary) holds and whose "Default" is not equal to it:
// "Would set default of %s to %s\n" (key, one-line form) on `out`, "Default"
// set (moving to the end of the metaproperty), meta_changes += 1. A
// metaproperty that is not a dictionary is left alone after "Metaproperty %s
// is not a dictionary; default not set\n" on `err`. Gives 1.
int merge_defaults(editor& ed, const std::string& path);

}  // namespace model
