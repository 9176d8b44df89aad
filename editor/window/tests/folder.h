// Helpers of the editor's start-up and window tests: a private Defaults
// folder per test, a session with captured streams, and start-up run from
// that folder as the program runs it after its command line. No display.
#pragma once

#include <string>
#include <vector>

#include "app/startup.h"
#include "model/session.h"
#include "test_support.h"

namespace window_test {

// A fresh folder with GNUSTEP_USER_ROOT and HOME set into it; its Defaults
// folder exists. A session writing into strings (its registry has no widget
// slots; see gui_capture in support.h).
using domain_folder = model_test::temp_home;
using model_test::capture;

// Start-up of `domain` as the program runs it after the command line.
app::startup start(capture& cap, const std::string& domain, bool meta_mode = false,
                   const std::string* builddef = nullptr);

// A domain of String rows for the window's layout cases: page g (group
// "PageG", in that order) holds rows[g] rows labelled "Setting KEY", each
// group with `description`; the first row of each page is labelled
// `long_label` when one is given.
void write_layout_domain(const domain_folder& folder, const std::string& domain,
                         const std::vector<int>& rows, const std::string& description,
                         const std::string& long_label = "");

}  // namespace window_test
