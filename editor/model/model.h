// The property model of the defaults editor: the `editor` record with its
// groups (notebook pages) and entries (rows), the operations that make, find
// and sort them, metaproperty completion, the domain's type definitions, and
// `build_properties`, which builds the whole model at start-up.
// Start at `build_properties`; the records come first below.
//
// Every message goes to the session's streams (see session.h); nothing here
// exits the process: failures give 0 after their lines and the program's
// main decides the exit status.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/session.h"
#include "model/types.h"
#include "proplist/plist.h"

namespace model {

// One default shown by the editor.
struct prop_entry {
    const value_type* type = nullptr;  // nullptr: type not registered; no row
    plist::Value key;                  // string
    plist::Value value;                // from the defaults file; none when only a default exists
    plist::Value default_value;        // the metaproperty's "Default"; none when it has none
    plist::Value meta;                 // the key's metaproperty dictionary
    widget_handle widget = nullptr;    // set by the window; nullptr when the row has no widget
};

// One notebook page. Its slots are counted in steps of 16 (`capacity`); a
// pointer to an entry stays valid until the next entry is added to the same
// group or the group is sorted.
struct prop_group {
    std::vector<prop_entry> entries;  // the first count() are in use (all of them)
    plist::Value name;                // the group's own deep copy of its name
    plist::Value meta;                // its dictionary in "Groups", or a generated one

    int count() const { return static_cast<int>(entries.size()); }
    int capacity() const { return static_cast<int>(capacity_); }

    // Maintained by group_add_entry / sort_entries: key text -> index. The
    // views point into the entries' own key strings, which the entries hold.
    std::size_t capacity_ = 0;
    std::unordered_map<std::string_view, std::size_t> index_;
};

inline constexpr int max_groups = 32;

// The editing run: at most 32 groups, in sorted order after the build.
struct editor {
    editor(session& run_state, std::string_view domain_name, plist::Value defaults_dict,
           plist::Value meta_dict)
        : run(run_state),
          domain(domain_name),
          defaults(std::move(defaults_dict)),
          meta(std::move(meta_dict)) {}

    session& run;  // streams, registry, counters, save flags
    std::vector<std::unique_ptr<prop_group>> groups;
    std::string domain;
    plist::Value defaults;  // the domain's defaults dictionary
    plist::Value meta;      // the domain's metaproperties dictionary

    int group_count() const { return static_cast<int>(groups.size()); }

    // Maintained by find_group: group name text -> group.
    std::unordered_map<std::string_view, prop_group*> group_index_;
};

// A new editor with no groups, holding both dictionaries (either may be none).
std::unique_ptr<editor> new_editor(session& run, std::string_view domain,
                                   const plist::Value& defaults, const plist::Value& meta);

// A new empty group at the end; nullptr when the editor holds 32 groups.
prop_group* editor_add_group(editor& ed);

// The group whose name equals `name` (exact), else a new one named by a deep
// copy of `name`, whose `meta` is the entry of `groups_dict` under that name
// (shared) or, when there is none, `make_group_meta(name, n + 1)` with n the
// groups held before (meta_changes += 1; it enters "Groups" at save_meta).
// nullptr when a new group cannot be added (32 groups).
prop_group* find_group(editor& ed, const plist::Value& name, const plist::Value& groups_dict);

// {"Description" = name; "Help" = None; "Order" = "%d" of order;}
plist::Value make_group_meta(const plist::Value& name, int order);

// A new entry at the end of `group` with `key` set and every other field
// cleared.
prop_entry* group_add_entry(prop_group& group, const plist::Value& key);

// The first entry whose key equals `key` (exact), or nullptr. O(1).
prop_entry* group_find_entry(prop_group& group, const plist::Value& key);

// Stable sorts by the integer "Order" of the records' `meta` (missing: 0), so
// equal orders keep the order in which the records were made. sort_groups
// sorts the groups, then the entries of every group.
void sort_entries(prop_group& group);
void sort_groups(editor& ed);

// ---- Texts the window shows ----

// The row label: the metaproperty's "Name" when it is a string, else the
// key's text.
std::string_view entry_label(const prop_entry& entry);
// The tooltip: "Description" when it is a string other than exactly "None";
// nullopt otherwise.
std::optional<std::string_view> entry_tooltip(const prop_entry& entry);
// The string under `key` in the group's metaproperty, or nullopt.
std::optional<std::string_view> group_meta_string(const prop_group& group, std::string_view key);
// The group name's text.
std::string_view group_name(const prop_group& group);

// ---- Completion ----

// The display name made from a key: a blank before every ASCII upper-case
// letter except the first character; nothing else changes. Never truncated.
std::string name_from_key(std::string_view key);

// Fills what the metaproperty `meta` lacks, in this order, each +1 to
// meta_changes: "Name" (name_from_key), "Group" "Unknown %d" together with
// "Order" (from unknown_group_count), "Type" (guessed from `value`, else
// "Unknown"), "Description" "None", "Help" "None". A key counts as present
// when it holds any value. Prints nothing; always 1. `meta` must be a
// dictionary (the build never passes anything else).
int complete_meta_entry(session& run, const plist::Value& meta, const plist::Value& key,
                        const plist::Value& value);

// The registered type that the metaproperty's "Type" names, or nullptr:
// silently when there is no "Type"; after "Warning: Unknown type %s\n" on
// `out` for an unregistered name; after "Type of %s is not a string\n" on
// `err` (with `key_text`) when "Type" is not a string.
const value_type* meta_entry_type(session& run, const plist::Value& meta,
                                  std::string_view key_text);

// ---- Type definitions ----

// Derives every definition of a "Types" value, in stored order, stopping at
// the first failure. Lines on `err`: "Type definitions: Not a dictionary\n";
// "Type definition %s is not a dictionary\n"; "No base type defined for type
// %s\n"; "Base type of type %s is not a string\n"; and after a failing
// derive_type "Unable to derive type %s from %s\n" (new, base). 1 or 0.
int load_type_definitions(session& run, const plist::Value& types);

// ---- The model build ----

// Makes one entry per metaproperty with a "Default" (stored order of
// "MetaProperties"). Fails (0) after "Default for %s has no group\n" or
// "Default for %s has unknown type\n". Counts nothing itself.
int add_default_entries(editor& ed, const plist::Value& meta_props, const plist::Value& groups);

// Builds groups and entries from the two dictionaries (also held by `ed`):
// checks the top levels, loads "Types", adds the default entries, then for
// every key of the defaults file (stored order) finds or makes its
// metaproperty, completes it, finds its group and entry, and sets the
// entry's value; finally sorts groups and entries. 1 on success; 0 after the
// failure's line on `err` ("Not a dictionary\n", "Unable to find
// metaproperties dictionary\n", "Unable to find groups dictionary\n", "Type
// load failure\n", "Unable to build defaults\n", "Can't work out group
// name!\n", ...). The caller prints "BuildProps error\n".
//
// Hand-edited files: a metaproperty that is not a dictionary ("Metaproperty
// %s is not a dictionary\n"), a "Group" that is not a string, a group entry
// that is not a dictionary, an "Order" that is not a string (sorted as 0),
// and a group beyond the 32nd ("Too many groups: %s of group %s is not
// shown\n") are each reported in one line naming the key, and the build goes
// on; the key keeps its metaproperty and value in the files.
int build_properties(editor& ed, const plist::Value& defaults, const plist::Value& meta);

}  // namespace model
