// Helpers of the editor model's tests: a private Defaults folder per test, a
// session whose streams are captured, a start-up driver that runs the model's
// start-up steps as the program does (without the window), and a text dump of
// the model for whole-output comparisons.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "model/files.h"
#include "model/model.h"
#include "model/session.h"

namespace model_test {

// A fresh folder with GNUSTEP_USER_ROOT and HOME pointing into it; the
// Defaults folder exists and is empty. Removed at the end.
class temp_home {
public:
    temp_home();
    ~temp_home();
    temp_home(const temp_home&) = delete;
    temp_home& operator=(const temp_home&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path defaults_dir() const { return root_ / "user" / "Defaults"; }
    std::string path_of(const std::string& name) const { return (defaults_dir() / name).string(); }
    // What GNUSTEP_USER_ROOT and HOME are set to, for a child process.
    std::string user_root() const { return (root_ / "user").string(); }
    std::string home() const { return (root_ / "home").string(); }

    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path root_;
};

// Runs `body` without the rights of root, so that file permissions apply:
// as root, in a child process that becomes user "nobody" (the folder of
// `home` is opened to it for reading and searching first); otherwise here.
// Returns what `body` returned; nullopt when the child could not switch.
std::optional<std::string> unprivileged(const temp_home& home,
                                        const std::function<std::string()>& body);

// A session writing into strings.
struct capture {
    std::ostringstream out;
    std::ostringstream err;
    model::session run{out, err};
};

// Start-up as the program runs it, from loading to the metaproperties save:
// returns the exit status the program would end with (0 when the window
// would be shown, or after a failed merge); `ed` is the editor when one was
// made.
int run_startup(capture& cap, const std::string& domain, const std::optional<std::string>& builddef,
                std::unique_ptr<model::editor>& ed);

// One line per group ("Group (Order o): description") and per entry
// ("  key [type] value=... default=..."), in model order.
std::string dump_model(const model::editor& ed);

// Reads a whole file; "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Parses property-list text; fails the test on a parse error.
plist::Value parse(const std::string& text);

// A locale whose decimal point is a comma (de_DE.UTF-8), built once per
// process with localedef into a scratch folder that LOCPATH then names (set
// here, so child processes find it too). Its name for setlocale, or "" after
// a test failure when it cannot be built.
const std::string& comma_decimal_locale();

// The process in the comma-decimal locale while it lives, as the toolkit's
// start-up switches a program to the user's; the previous locale after.
class in_comma_locale {
public:
    in_comma_locale();
    ~in_comma_locale();
    in_comma_locale(const in_comma_locale&) = delete;
    in_comma_locale& operator=(const in_comma_locale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

}  // namespace model_test
