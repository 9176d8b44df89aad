// The domain's files: paths, loading, the metaproperties made in memory, and
// the saves with their first-save ".bak" copy; see files.h.
#include "model/files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "model/dict.h"
#include "platform/platform.h"

namespace model {

namespace {

std::optional<std::string> unexpanded_defaults_folder() {
    if (const char* root = std::getenv("GNUSTEP_USER_ROOT"))
        return std::string(root) + "/Defaults/";
    if (const char* home = std::getenv("HOME"))
        return std::string(home) + "/GNUstep" + "/Defaults/";
    const passwd* pw = getpwuid(getuid());
    if (!pw || !pw->pw_dir || !*pw->pw_dir) return std::nullopt;
    return std::string(pw->pw_dir) + "/GNUstep" + "/Defaults/";
}

}  // namespace

std::optional<std::string> defaults_folder() {
    // The reader expands a leading "~" but the save does not: expanding it
    // once here gives both the same path.
    auto folder = unexpanded_defaults_folder();
    if (folder) *folder = plist::expand_tilde(*folder);
    return folder;
}

std::optional<std::string> user_defaults_path(std::string_view name) {
    auto folder = defaults_folder();
    if (!folder) return std::nullopt;
    return *folder + std::string(name);
}

std::string meta_domain_name(std::string_view domain) { return "Varnicle-" + std::string(domain); }

load_result load_domain(std::string_view name) {
    load_result r;
    auto path = user_defaults_path(name);
    if (!path) return r;  // missing: no Defaults folder
    r.path = *path;
    plist::Parsed parsed = plist::read_file(r.path);
    if (parsed) {
        r.value = parsed.value;
        r.status = load_status::loaded;
        return r;
    }
    struct stat st {};
    if (stat(r.path.c_str(), &st) != 0 && errno == ENOENT) {
        r.status = load_status::missing;
    } else {
        r.status = load_status::failed;
        r.error = parsed.error.message();
    }
    return r;
}

load_result load_meta(session& run, std::string_view domain, bool defaults_loaded) {
    std::string name = meta_domain_name(domain);
    load_result r = load_domain(name);
    if (r.status == load_status::failed) {
        // Never replaced by a new dictionary: that would lose the user's file.
        run.err << r.error << "\n";
        return r;
    }
    if (r.status == load_status::missing && defaults_loaded) {
        run.err << "Creating meta properties dictionary\n";
        plist::Value meta = plist::Value::dictionary();
        // The saves take their target from the dictionary's file name, so it has to be set here,
        // before the first save.
        if (auto path = user_defaults_path(name)) meta.set_filename(*path);
        dict_set(meta, "Groups", plist::Value::dictionary());
        dict_set(meta, "MetaProperties", plist::Value::dictionary());
        run.meta_changes += 1;
        r.value = meta;
        r.status = load_status::created;
    }
    return r;
}

save_outcome backup_and_save(session& run, const plist::Value& dict) {
    save_outcome outcome;
    outcome.path = dict.filename();
    std::string backup = outcome.path + ".bak";
    std::string why;
    switch (platform::copy_file(outcome.path, backup, why)) {
        case platform::CopyResult::copied:
        case platform::CopyResult::missing_source:  // a new file: nothing to keep
            break;
        case platform::CopyResult::failed:
            run.err << "Backup " << outcome.path << " to " << backup << " failed\n";
            outcome.why = why;
            // Returning before plist::save leaves the user's file as it was when no copy could be
            // made; written is still false.
            return outcome;
    }
    outcome.written = plist::save(dict, outcome.why);
    return outcome;
}

void report_unwritten(session& run, const save_outcome& outcome) {
    if (!outcome.written)
        run.err << "Save of " << outcome.path << " failed: " << outcome.why << "\n";
}

save_outcome save_first_backup(session& run, const plist::Value& dict, bool& saved_once) {
    save_outcome outcome;
    if (!saved_once) {
        saved_once = true;
        outcome = backup_and_save(run, dict);
    } else {
        outcome.path = dict.filename();
        outcome.written = plist::save(dict, outcome.why);
    }
    report_unwritten(run, outcome);
    run.err << std::flush;
    return outcome;
}

int save_meta(editor& ed, save_outcome* outcome) {
    session& run = ed.run;
    // The loop below inserts through these two values, yet ed.meta is what gets saved, so this
    // relies on them sharing their contents with ed.meta.
    plist::Value meta_props = dict_get(ed.meta, "MetaProperties");
    plist::Value groups = dict_get(ed.meta, "Groups");
    // Both checks come before the first insert and the "Saving." output, so a return of 0 leaves
    // dictionary and file unchanged.
    if (!meta_props.is_dictionary()) {
        run.err << "Unable to find metaproperties dictionary\n";
        return 0;
    }
    if (!groups.is_dictionary()) {
        run.err << "Unable to find groups dictionary\n";
        return 0;
    }
    run.out << "Saving." << std::flush;
    for (const auto& g : ed.groups) {
        groups.insert(g->name, g->meta);
        for (const prop_entry& e : g->entries) {
            meta_props.insert(e.key, e.meta);
            run.out << "." << std::flush;
        }
    }
    save_outcome done = save_first_backup(run, ed.meta, run.meta_saved);
    if (outcome) *outcome = done;
    run.out << "done\n" << std::flush;
    // The 1 says only that both dictionaries were found. Whether the file was written is in
    // done.written, which the caller sees just through `outcome`.
    return 1;
}

save_outcome save_defaults(editor& ed) {
    return save_first_backup(ed.run, ed.defaults, ed.run.defaults_saved);
}

save_outcome write_empty_defaults(std::string_view domain, plist::Value& made) {
    save_outcome outcome;
    // Cleared first, so that the caller holds no stale dictionary when the folder is not found.
    made = {};
    auto path = user_defaults_path(domain);
    if (!path) {
        outcome.why = "no Defaults folder (neither GNUSTEP_USER_ROOT nor HOME is set)";
        return outcome;
    }
    made = plist::Value::dictionary();
    made.set_filename(*path);
    outcome.path = *path;
    outcome.written = plist::save(made, outcome.why);
    return outcome;
}

}  // namespace model
