// The state of one editing run that the editor's functions share: the output
// streams, the type registry, the start-up change counter and the first-save
// flags. One `session` per run (per test); nothing in the model is global.
// Start here, then model.h.
#pragma once

#include <iostream>

#include "model/types.h"

namespace model {

struct session {
    // Progress, results, "Warning: Unknown type %s\n" and the merge lines go
    // to `out`; every other message to `err`.
    explicit session(std::ostream& out_stream = std::cout, std::ostream& err_stream = std::cerr)
        : out(out_stream), err(err_stream) {}
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    std::ostream& out;
    std::ostream& err;

    type_registry types;

    // Changes that start-up made to the metaproperties: 1 for a dictionary
    // made in memory, 1 per completion fill, 1 per metaproperty made for a
    // defaults key, 1 per group metaproperty generated, 1 per merged default.
    // Start-up saves the metaproperties file when it is not 0.
    int meta_changes = 0;

    // Set after the first save of each file in the run (also when it failed);
    // only the first save makes a ".bak" copy.
    bool meta_saved = false;
    bool defaults_saved = false;

    // Metaproperties given a generated group so far; numbers the groups
    // "Unknown 1", "Unknown 2", ...
    int unknown_group_count = 0;
};

}  // namespace model
