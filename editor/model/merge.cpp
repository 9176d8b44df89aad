// The "-builddef" merge of defaults into the metaproperties; see merge.h.
#include "model/merge.h"

#include <ostream>

#include "model/dict.h"

namespace model {

int merge_defaults(editor& ed, const std::string& path) {
    session& run = ed.run;
    plist::Parsed source = plist::read_file(path);
    if (!source) {
        run.err << source.error.message() << "\n";
        run.err << "Unable to load defaults from " << path << "\n";
        return 0;
    }
    plist::Value meta_props = dict_get(ed.meta, "MetaProperties");
    // A file that parses to something other than a dictionary, such as an array, has nothing to
    // merge and still counts as success.
    if (!source.value.is_dictionary()) return 1;
    // The walk goes over the metaproperties, not the source, so source keys without a metaproperty
    // are ignored. dict_set below changes the inner dictionary, not the one being walked.
    for (const auto& [key, meta] : meta_props.entries()) {
        plist::Value value = source.value.get(key);
        if (!value) continue;
        if (!meta.is_dictionary()) {
            run.err << "Metaproperty " << key.text() << " is not a dictionary; default not set\n";
            continue;
        }
        plist::Value current = dict_get(meta, "Default");
        // Skipping equal defaults means that merging the same file again adds nothing to
        // meta_changes.
        if (current && plist::equal(current, value)) continue;
        run.out << "Would set default of " << key.text() << " to " << plist::describe(value)
                << "\n";
        dict_set(meta, "Default", value);
        run.meta_changes += 1;
    }
    return 1;
}

}  // namespace model
