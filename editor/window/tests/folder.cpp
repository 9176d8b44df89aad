// Helpers of the editor's start-up and window tests; see folder.h.
#include "folder.h"

namespace window_test {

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

}  // namespace window_test
