// Helpers of the editor's start-up and window tests; see folder.h.
#include "folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace window_test {

domain_folder::domain_folder() {
    char tmpl[] = "/tmp/varnicle-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    EXPECT_NE(made, nullptr);
    root_ = made ? made : "/nonexistent";
    fs::create_directories(root_ + "/Defaults");
    setenv("GNUSTEP_USER_ROOT", root_.c_str(), 1);
    setenv("HOME", root_.c_str(), 1);
}

domain_folder::~domain_folder() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void domain_folder::write(const std::string& name, const std::string& text) const {
    std::ofstream f(path(name), std::ios::binary);
    f << text;
}

std::string domain_folder::read(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool domain_folder::exists(const std::string& name) const { return fs::exists(path(name)); }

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
