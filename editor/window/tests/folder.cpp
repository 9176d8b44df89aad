// Helpers of the editor's start-up and window tests; see folder.h.
#include "folder.h"

namespace window_test {

// Fills the parsed command line directly, so no argument parsing runs, and start-up writes its
// messages into the streams of `cap`. A null `builddef` leaves that option off, while a pointer to
// an empty string turns it on with an empty path.
app::startup start(capture& cap, const std::string& domain, bool meta_mode,
                   const std::string* builddef) {
    app::command_line line;
    line.domain = domain;
    line.meta_mode = meta_mode;
    if (builddef) {
        line.builddef = true;
        line.builddef_path = *builddef;
    }
    return app::start_editor(cap.run, line);
}

void write_layout_domain(const domain_folder& folder, const std::string& domain,
                         const std::vector<int>& rows, const std::string& description,
                         const std::string& long_label) {
    // Both texts grow in one pass, so the two files name the same keys: rows {2, 1} give
    // Page0Key0, Page0Key1 and Page1Key0.
    std::string defaults = "{", metas, groups;
    for (std::size_t g = 0; g < rows.size(); ++g) {
        std::string group = "Page" + std::to_string(g);
        groups += group + " = {Description = \"" + description +
                  "\"; Help = None; Order = " + std::to_string(g) + ";};";
        for (int r = 0; r < rows[g]; ++r) {
            std::string key = group + "Key" + std::to_string(r);
            // Pasted between quotes without escaping, so `long_label`, like `description`, must
            // hold no quote or backslash.
            std::string name = r == 0 && !long_label.empty() ? long_label : "Setting " + key;
            defaults += key + " = \"text " + std::to_string(r) + "\";";
            metas += key + " = {Name = \"" + name + "\"; Group = " + group +
                     "; Order = " + std::to_string(r) +
                     "; Type = String; Description = None; Help = None;};";
        }
    }
    folder.write(domain, defaults + "}");
    folder.write("Varnicle-" + domain,
                 "{Groups = {" + groups + "}; MetaProperties = {" + metas + "};}");
}

}  // namespace window_test
