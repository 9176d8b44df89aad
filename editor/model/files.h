// The domain's two files: where the Defaults folder is, the names of the
// defaults and metaproperties files, loading them, making the metaproperties
// dictionary in memory, and the saves with the first-save ".bak" rule.
// Start at `load_domain` and `save_meta`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/model.h"
#include "model/session.h"
#include "proplist/plist.h"

namespace model {

// GNUSTEP_USER_ROOT + "/Defaults/"; else HOME + "/GNUstep" + "/Defaults/";
// else the password entry's home + "/GNUstep/Defaults/". A variable counts as
// set even when empty; nothing is added or removed between the parts. A
// leading "~" is expanded here (plist::expand_tilde), so that the files
// saved are the files read. nullopt when no folder can be found.
std::optional<std::string> defaults_folder();

// The Defaults folder followed by `name`. No length limit: a long path is
// kept whole (the system reports it if it is too long to open).
std::optional<std::string> user_defaults_path(std::string_view name);

// "Varnicle-" followed by the domain name.
std::string meta_domain_name(std::string_view domain);

enum class load_status {
    loaded,   // read and parsed
    created,  // (load_meta only) missing file, dictionary made in memory
    missing,  // no such file, or no Defaults folder
    failed,   // the file exists but could not be read or parsed
};

struct load_result {
    plist::Value value;  // none unless loaded or created
    load_status status = load_status::missing;
    std::string path;   // the file's path; empty when no folder was found
    std::string error;  // failed: the reader's line "PATH:LINE:COLUMN: what"

    explicit operator bool() const noexcept { return static_cast<bool>(value); }
};

// Reads the file `name` of the Defaults folder (a domain or metaproperties
// domain name). Prints nothing.
load_result load_domain(std::string_view name);

// The metaproperties of `domain`: read from its file; when that file is
// missing and `defaults_loaded`, "Creating meta properties dictionary\n" on
// `err` and a dictionary {Groups = {}; MetaProperties = {};} made in memory
// with the file's path as its file name (meta_changes += 1, nothing
// written). A metaproperties file that exists but cannot be read or parsed is
// never replaced: its reader's line goes to `err` and the result is none
// (status failed), whatever `defaults_loaded` says.
load_result load_meta(session& run, std::string_view domain, bool defaults_loaded);

// What a save did: `written` when the file was written; otherwise `why`
// says why ("PATH: reason"). `path` is the file's path.
struct save_outcome {
    bool written = false;
    std::string path;
    std::string why;
};

// Copies the dictionary's file to its path + ".bak" (replacing an older copy)
// and, when the copy succeeded, saves the dictionary atomically. A failed copy
// prints "Backup %s to %s failed\n" (file, backup) on `err` and writes
// nothing. A file that does not exist yet is written without a copy.
save_outcome backup_and_save(session& run, const plist::Value& dict);

// "Save of PATH failed: REASON\n" on `err` when `outcome` did not write its
// file; nothing otherwise.
void report_unwritten(session& run, const save_outcome& outcome);

// Saves under the first-save rule: through backup_and_save when `*saved_once`
// is false (then sets it, whatever the outcome), else atomically without a
// copy. A save that did not write the file is reported (report_unwritten).
save_outcome save_first_backup(session& run, const plist::Value& dict, bool& saved_once);

// Puts every group's meta into "Groups" under its name and every entry's meta
// into "MetaProperties" under its key (group and entry order), printing
// "Saving.", one "." per entry and "done\n" on `out` (flushed as it goes), and
// saves the metaproperties under the first-save rule (run.meta_saved). 1 when
// the dictionary held both; 0 after "Unable to find metaproperties
// dictionary\n" or "Unable to find groups dictionary\n" (also when one of them
// is not a dictionary), with nothing written. `outcome`, when given, receives
// what the file save did.
int save_meta(editor& ed, save_outcome* outcome = nullptr);

// The defaults file's save of "Save Changes": `ed.defaults` under the
// first-save rule (run.defaults_saved).
save_outcome save_defaults(editor& ed);

// The empty dictionary that start-up writes as a missing defaults file:
// made, given the domain's path as file name, saved atomically without a copy
// (and without touching defaults_saved). `made` receives the dictionary even
// when the write fails; none when no Defaults folder exists.
save_outcome write_empty_defaults(std::string_view domain, plist::Value& made);

}  // namespace model
