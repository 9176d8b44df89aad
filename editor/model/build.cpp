// Completion of metaproperties, the domain's type definitions and the build of
// the property model; see model.h. The build walks each dictionary once and
// finds entries through the groups' key index, so it stays linear in the
// number of keys.
#include <ostream>
#include <string>

#include "model/dict.h"
#include "model/model.h"

namespace model {

namespace {

// True for a value of any kind. A hand-edited entry of the wrong type therefore counts as present,
// and complete_meta_entry leaves it alone instead of replacing it.
bool present(const plist::Value& dict, std::string_view key) {
    return static_cast<bool>(dict_get(dict, key));
}

// A name for a file in messages: its path, or what it is.
std::string file_label(const plist::Value& dict, std::string_view what) {
    return dict.filename().empty() ? std::string(what) : dict.filename();
}

void report_too_many_groups(session& run, std::string_view key, std::string_view group) {
    run.err << "Too many groups: " << key << " of group " << group << " is not shown\n";
}

// The dictionary under `key` of the metaproperties; none after `missing` when
// it is absent, or after a line naming the file when it is something else.
plist::Value required_dictionary(session& run, const plist::Value& meta, std::string_view key,
                                 std::string_view missing) {
    plist::Value found = dict_get(meta, key);
    if (!found) {
        run.err << missing;
        return {};
    }
    if (!found.is_dictionary()) {
        run.err << file_label(meta, "metaproperties") << ": " << key << " is not a dictionary\n";
        return {};
    }
    return found;
}

// A missing "Order" is not odd; only one that exists and is not a string is reported.
bool odd_order(const plist::Value& meta) {
    plist::Value order = dict_get(meta, "Order");
    return order && !order.is_string();
}

// Reports "Order" values that a hand-edited file holds as something other
// than a string; they sort as 0.
void report_odd_orders(editor& ed) {
    for (const auto& g : ed.groups) {
        if (!g->meta.is_dictionary()) {
            ed.run.err << "Group " << group_name(*g) << " is not a dictionary\n";
        } else if (odd_order(g->meta)) {
            ed.run.err << "Order of group " << group_name(*g) << " is not a string\n";
        }
        for (const prop_entry& e : g->entries)
            if (odd_order(e.meta))
                ed.run.err << "Order of " << e.key.text() << " is not a string\n";
    }
}

}  // namespace

// Puts a space before each capital from A to Z except at the start: "WindowWidth" becomes "Window
// Width". Capitals in a row are split too, so "UseRGB" becomes "Use R G B". Other characters are
// copied unchanged.
std::string name_from_key(std::string_view key) {
    std::string name;
    name.reserve(key.size() + key.size() / 2);
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (i > 0 && c >= 'A' && c <= 'Z') name.push_back(' ');
        name.push_back(c);
    }
    return name;
}

// Fills in only what is missing and returns 1 in every case. `meta` is const, but dict_set changes
// the shared dictionary in place, so the entry held by the metaproperties changes too. Each filled
// field adds to meta_changes, which start_editor tests to decide whether to save.
int complete_meta_entry(session& run, const plist::Value& meta, const plist::Value& key,
                        const plist::Value& value) {
    if (!present(meta, "Name")) {
        dict_set_string(meta, "Name", name_from_key(key.text()));
        run.meta_changes += 1;
    }
    if (!present(meta, "Group")) {
        // Spreads keys without a group over numbered groups: n = 9 gives "Unknown 1" with Order 9,
        // and n = 10 gives "Unknown 2" with Order 0. An "Order" already in the entry is replaced,
        // because it goes with the group being assigned.
        int n = ++run.unknown_group_count;
        dict_set_string(meta, "Group", "Unknown " + std::to_string(n / 10 + 1));
        dict_set_string(meta, "Order", std::to_string(n % 10));
        run.meta_changes += 1;
    }
    if (!present(meta, "Type")) {
        // The type is chosen from the value in the defaults file. Without a match the text
        // "Unknown" is stored, and meta_entry_type later looks that up like any other name.
        const value_type* type = run.types.find_type_for_value(value);
        dict_set(meta, "Type", type ? type->name_string : plist::Value::string("Unknown"));
        run.meta_changes += 1;
    }
    if (!present(meta, "Description")) {
        dict_set_string(meta, "Description", "None");
        run.meta_changes += 1;
    }
    if (!present(meta, "Help")) {
        dict_set_string(meta, "Help", "None");
        run.meta_changes += 1;
    }
    return 1;
}

// Gives null for a missing type without a message, for a non-string with an error line and for an
// unknown name with a warning on `out`. add_default_entries treats null as fatal, while
// build_properties keeps the row and stores the null type.
const value_type* meta_entry_type(session& run, const plist::Value& meta,
                                  std::string_view key_text) {
    plist::Value type = dict_get(meta, "Type");
    if (!type) return nullptr;
    if (!type.is_string()) {
        run.err << "Type of " << key_text << " is not a string\n";
        return nullptr;
    }
    const value_type* found = run.types.find_type(type.text());
    if (!found) run.out << "Warning: Unknown type " << type.text() << "\n";
    return found;
}

// A single pass in the dictionary's order that stops at the first bad definition. Types derived
// before that point are not removed here; the caller gives up the whole build.
int load_type_definitions(session& run, const plist::Value& types) {
    if (!types.is_dictionary()) {
        run.err << "Type definitions: Not a dictionary\n";
        return 0;
    }
    for (const auto& [key, definition] : types.entries()) {
        std::string_view name = key.text();
        if (!definition.is_dictionary()) {
            run.err << "Type definition " << name << " is not a dictionary\n";
            return 0;
        }
        plist::Value base = dict_get(definition, "Type");
        if (!base) {
            run.err << "No base type defined for type " << name << "\n";
            return 0;
        }
        if (!base.is_string()) {
            run.err << "Base type of type " << name << " is not a string\n";
            return 0;
        }
        if (!run.types.derive_type(base.text(), name, definition, run.err)) {
            run.err << "Unable to derive type " << name << " from " << base.text() << "\n";
            return 0;
        }
    }
    return 1;
}

// First of the two passes that make rows: it creates an entry for each usable metaproperty with a
// "Default" and leaves its value unset. build_properties later finds the same entry by key and
// adds the value. A result of 0 ends the build, while a non-dictionary or a surplus group costs
// only that key.
int add_default_entries(editor& ed, const plist::Value& meta_props, const plist::Value& groups) {
    session& run = ed.run;
    for (const auto& [key, meta] : meta_props.entries()) {
        std::string_view k = key.text();
        if (!meta.is_dictionary()) {
            // Kept as it is in the file; its key gets no row.
            run.err << "Metaproperty " << k << " is not a dictionary\n";
            continue;
        }
        plist::Value def = dict_get(meta, "Default");
        // Without a default no row is made here; the key still gets one in build_properties if the
        // defaults file holds it.
        if (!def) continue;
        plist::Value group_name_value = dict_get(meta, "Group");
        if (group_name_value && !group_name_value.is_string())
            run.err << "Group of " << k << " is not a string\n";
        // Also true when the group is absent. A missing group prints only the line below, while an
        // array, for example, prints both lines.
        if (!group_name_value.is_string()) {
            run.err << "Default for " << k << " has no group\n";
            return 0;
        }
        const value_type* type = meta_entry_type(run, meta, k);
        if (!type) {
            run.err << "Default for " << k << " has unknown type\n";
            return 0;
        }
        prop_group* group = find_group(ed, group_name_value, groups);
        if (!group) {
            report_too_many_groups(run, k, group_name_value.text());
            continue;
        }
        prop_entry* entry = group_add_entry(*group, key);
        entry->type = type;
        entry->default_value = def;
        entry->meta = meta;
    }
    return 1;
}

int build_properties(editor& ed, const plist::Value& defaults, const plist::Value& meta) {
    session& run = ed.run;
    if (!defaults.is_dictionary()) {
        run.err << "Not a dictionary\n";
        return 0;
    }
    plist::Value meta_props = required_dictionary(run, meta, "MetaProperties",
                                                  "Unable to find metaproperties dictionary\n");
    if (!meta_props) return 0;
    plist::Value groups =
        required_dictionary(run, meta, "Groups", "Unable to find groups dictionary\n");
    if (!groups) return 0;
    // Types are optional, but must be loaded before add_default_entries, whose meta_entry_type
    // calls look names up in run.types; a default of a derived type would otherwise end the build.
    if (plist::Value types = dict_get(meta, "Types")) {
        if (!load_type_definitions(run, types)) {
            run.err << "Type load failure\n";
            return 0;
        }
    }
    if (!add_default_entries(ed, meta_props, groups)) {
        run.err << "Unable to build defaults\n";
        return 0;
    }

    for (const auto& [key, value] : defaults.entries()) {
        std::string_view k = key.text();
        plist::Value m = meta_props.get(key);
        if (!m) {
            m = plist::Value::dictionary();
            // The new dictionary goes in while still empty and is completed through `m`, which
            // works because both share it. Such a key adds 6 to meta_changes: 1 here and 5 for
            // name, group, type, description and help.
            meta_props.insert(key, m);
            run.meta_changes += 1;
        }
        if (!m.is_dictionary()) continue;  // reported by add_default_entries
        complete_meta_entry(run, m, key, value);
        plist::Value group_name_value = dict_get(m, "Group");
        // complete_meta_entry has just supplied a missing group, so lacking one in the file does
        // not lead here.
        if (!group_name_value) {
            run.err << "Can't work out group name!\n";
            return 0;
        }
        if (!group_name_value.is_string()) {
            run.err << "Group of " << k << " is not a string\n";
            // Skips this key only. Had it also held a "Default", add_default_entries would already
            // have ended the build.
            continue;
        }
        prop_group* group = find_group(ed, group_name_value, groups);
        if (!group) {
            // A key with a "Default" was reported when its default entry was made.
            if (!present(m, "Default")) report_too_many_groups(run, k, group_name_value.text());
            continue;
        }
        // An entry found here came from the default pass and keeps the type, default and
        // metaproperties set there; only its value is added. A new entry has no default, and its
        // type may be null.
        prop_entry* entry = group_find_entry(*group, key);
        if (!entry) {
            entry = group_add_entry(*group, key);
            entry->meta = m;
            entry->type = meta_entry_type(run, m, k);
        }
        entry->value = value;
    }

    report_odd_orders(ed);
    // Comes last, when all groups and entries exist. The order report runs before it, so its lines
    // follow the order in which rows were made.
    sort_groups(ed);
    return 1;
}

}  // namespace model
