// Helpers of the editor's start-up and window tests: a private Defaults
// folder per test, a session with captured streams, and start-up run from
// that folder as the program runs it after its command line. No display.
#pragma once

#include <sstream>
#include <string>

#include "app/startup.h"
#include "model/session.h"

namespace window_test {

// A fresh folder with GNUSTEP_USER_ROOT and HOME set into it; its Defaults
// folder exists. Files are named relative to the Defaults folder.
class domain_folder {
public:
    domain_folder();
    ~domain_folder();
    domain_folder(const domain_folder&) = delete;
    domain_folder& operator=(const domain_folder&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& name) const { return root_ + "/Defaults/" + name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;  // "" when missing
    bool exists(const std::string& name) const;

private:
    std::string root_;
};

// A session writing into strings (its registry has no widget slots; see
// gui_capture in support.h).
struct capture {
    std::ostringstream out;
    std::ostringstream err;
    model::session run{out, err};
};

// Start-up of `domain` as the program runs it after the command line.
app::startup start(capture& cap, const std::string& domain, bool meta_mode = false,
                   const std::string* builddef = nullptr);

}  // namespace window_test
