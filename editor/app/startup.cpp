// Start-up of the defaults editor: options, command line and the load /
// build / merge / save sequence; see startup.h.
#include "app/startup.h"

#include <ostream>

#include "model/merge.h"

namespace app {

// Copies the arguments to keep, in order, and swaps the list in. This must run before
// read_command_line, which would count a leftover "--sync" as an argument. A "--" does not stop
// the scan: {"--", "--sync", "dom"} becomes {"--", "dom"}.
void strip_toolkit_options(std::vector<std::string>& args) {
    std::vector<std::string> kept;
    kept.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sync" || a == "--no-xshm") continue;
        if (a == "--gxid_host" || a == "--gxid_port") {
            // If the option comes last, this steps past the end and the loop simply stops.
            ++i;  // and its value
            continue;
        }
        kept.push_back(a);
    }
    args = std::move(kept);
}

// Options are accepted only in the order -meta, -builddef, domain. "-meta -builddef f dom" moves i
// to 1, then 3, leaving one argument. "-builddef f -meta dom" leaves two and gives the usage text
// with status 1. An empty result means go on.
std::optional<int> read_command_line(model::session& run, const std::vector<std::string>& args,
                                     command_line& line) {
    std::size_t i = 0;
    if (i < args.size() && args[i] == "-meta") {
        line.meta_mode = true;
        ++i;
    }
    if (i < args.size() && args[i] == "-builddef") {
        ++i;
        if (i == args.size()) {
            run.out << "No defaults file supplied\n" << std::flush;
            return 1;
        }
        line.builddef = true;
        line.builddef_path = args[i++];
    }
    if (args.size() - i != 1) {
        run.out << "Usage: Varnicle <domain>\n" << std::flush;
        return 1;
    }
    line.domain = args[i];
    return std::nullopt;
}

startup start_editor(model::session& run, const command_line& line) {
    startup result;
    // Moves `result` out, so callers must return at once. The editor is dropped, but the unwritten
    // saves stay in the result.
    auto end = [&](int status) {
        run.out << std::flush;
        run.err << std::flush;
        result.exit_status = status;
        result.editor.reset();
        return std::move(result);
    };

    model::load_result defaults = model::load_domain(line.domain);
    // Only a failed load ends here; any other unsuccessful status goes on with a null value.
    if (!defaults) {
        if (defaults.status == model::load_status::failed) run.err << defaults.error << "\n";
        run.err << "Warning: Unable to load properties for domain " << line.domain << "\n";
        // A hand-edited file that no longer parses must not be replaced by
        // the empty dictionary below.
        if (defaults.status == model::load_status::failed) return end(1);
    }

    model::load_result meta = model::load_meta(run, line.domain, static_cast<bool>(defaults));
    if (!meta) {
        run.err << "Metaproperty domain load error\n";
        return end(1);
    }

    plist::Value defaults_dict = defaults.value;
    if (!defaults_dict) {
        run.err << "Creating empty property list for " << line.domain << "\n";
        model::save_outcome written = model::write_empty_defaults(line.domain, defaults_dict);
        model::report_unwritten(run, written);
        // A failed write does not end start-up; main shows it once there is a window to attach it
        // to.
        if (!written.written) result.unwritten.push_back(written);
    }

    result.editor = model::new_editor(run, line.domain, defaults_dict, meta.value);
    model::editor& ed = *result.editor;
    if (!model::build_properties(ed, defaults_dict, meta.value)) {
        run.err << "BuildProps error\n";
        return end(1);
    }

    if (line.builddef) {
        run.out << "Merging defaults from " << line.builddef_path << "\n";
        if (!model::merge_defaults(ed, line.builddef_path)) {
            run.err << "Defaults merge failed\n";
            // Unlike the other failures, this one ends with status 0.
            return end(0);
        }
    }

    // Checked after the merge, so changes counted up to that point go into one save. Start-up
    // continues whether or not it succeeds.
    if (run.meta_changes != 0) {
        run.out << "Meta properties changed...\n";
        model::save_outcome outcome;
        if (model::save_meta(ed, &outcome) && !outcome.written) result.unwritten.push_back(outcome);
    }
    run.out << std::flush;
    return result;
}

}  // namespace app
