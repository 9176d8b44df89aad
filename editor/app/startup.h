// Start-up of the defaults editor without the window: the options that the
// editor removes itself, the command line, and the sequence that loads the
// domain's two files, builds the model, merges "-builddef" defaults and saves
// the metaproperties when start-up changed them. main.cpp runs these between
// the toolkit's initialisation and the window. Start at `start_editor`.
//
// Nothing here exits the process or touches a display: every end of start-up
// comes back as an exit status for main to return, after its lines went to
// the session's streams.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/files.h"
#include "model/model.h"
#include "model/session.h"

namespace app {

// Removes "--sync" and "--no-xshm", and "--gxid_host" and "--gxid_port" with
// the argument that follows each, wherever they stand (the older toolkit's
// options that GTK 3 no longer takes out itself). A "--gxid_host" or
// "--gxid_port" with nothing after it is removed alone.
void strip_toolkit_options(std::vector<std::string>& args);

struct command_line {
    bool meta_mode = false;     // "-meta" in first place
    bool builddef = false;      // "-builddef" first, or right after "-meta"
    std::string builddef_path;  // the argument after "-builddef", whatever it holds
    std::string domain;
};

// Reads the arguments (without the program name, toolkit options removed).
// A wrong shape prints "No defaults file supplied\n" ("-builddef" with nothing
// after it) or "Usage: Varnicle <domain>\n" on `run.out` and gives status 1;
// nullopt when `line` was filled.
std::optional<int> read_command_line(model::session& run, const std::vector<std::string>& args,
                                     command_line& line);

struct startup {
    std::optional<int> exit_status;                // set: start-up ended; no window
    std::unique_ptr<model::editor> editor;         // set when the window is to be shown
    // The start-up writes that did not write their file (the empty defaults
    // file, the metaproperties save), each already on the error stream; the
    // window names them in a message dialog too.
    std::vector<model::save_outcome> unwritten;
};

// Loads the domain's files, creates what is missing, builds the model, runs
// the "-builddef" merge and saves the metaproperties file when start-up
// changed it, with every message of start-up on the session's streams.
//
// A defaults file that exists but cannot be read or parsed is never replaced:
// its reader's line, then "Warning: Unable to load properties for domain
// %s\n", and status 1 with nothing written.
startup start_editor(model::session& run, const command_line& line);

}  // namespace app
