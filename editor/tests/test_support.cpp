// Helpers of the editor model's tests; see test_support.h.
#include "test_support.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <fstream>

#include "model/merge.h"

namespace model_test {

namespace fs = std::filesystem;

temp_home::temp_home() {
    std::string pattern = (fs::temp_directory_path() / "editor-model-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the buffer it is given, so `pattern` must be writable.
    // The returned pointer refers to that buffer, and root_ takes a copy.
    char* made = mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    root_ = made;
    // Needs root_ set first, since defaults_dir() is built from it; this also creates the "user"
    // folder in between.
    fs::create_directories(defaults_dir());
    fs::create_directories(root_ / "home");
    // The environment belongs to the whole process, so with two homes alive both variables name
    // the one made last.
    setenv("GNUSTEP_USER_ROOT", (root_ / "user").c_str(), 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
}

temp_home::~temp_home() {
    std::error_code ec;
    // A test may have taken rights away from the Defaults folder. The owner needs them back before
    // remove_all can list and empty it. The error_code forms keep this destructor from throwing.
    fs::permissions(defaults_dir(), fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
}

void temp_home::write(const std::string& name, const std::string& text) const {
    std::ofstream f(defaults_dir() / name, std::ios::binary);
    f << text;
}

std::string temp_home::read(const std::string& name) const {
    return read_file(defaults_dir() / name);
}

bool temp_home::exists(const std::string& name) const { return fs::exists(defaults_dir() / name); }

std::optional<std::string> unprivileged(const temp_home& home,
                                        const std::function<std::string()>& body) {
    if (geteuid() != 0) return body();
    // mkdtemp creates the folder for its owner alone, so another user could not reach anything
    // below it without these added rights.
    fs::permissions(home.root(),
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The order matters: once setuid has given up root, changing the groups would be refused.
        // Exit code 77, like every nonzero code, becomes nullopt in the parent.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
        // Test failures recorded here stay in the child's memory, so `body` has to report through
        // its string.
        std::string result = body();
        // One write may take only part of the data, so the loop goes on from `done`.
        for (std::size_t done = 0; done < result.size();) {
            ssize_t n = write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0) _exit(1);
            done += static_cast<std::size_t>(n);
        }
        // _exit skips static destructors, so the child does not delete the locale folder that the
        // parent may still be using.
        _exit(0);
    }
    // While the parent holds a write end open, the read loop below would never see end of file.
    close(fds[1]);
    std::string result;
    char buf[4096];
    // Drains the pipe before waitpid: a child with more output than the pipe holds blocks until
    // someone reads, and waiting first would hang both.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        result.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Output from a child that failed or was killed by a signal is dropped, even if some arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return result;
}

std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return "";
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

plist::Value parse(const std::string& text) {
    plist::Parsed p = plist::read_text(text);
    // EXPECT does not stop the test, so the caller still gets p.value after a parse error.
    EXPECT_TRUE(p) << p.error.message() << "\n" << text;
    return p.value;
}

namespace {

// The scratch folder of the built locale, removed when the process ends.
struct locale_folder {
    fs::path path;
    // Stays empty unless the build succeeded; comma_decimal_locale() uses this as its failure
    // sign.
    std::string name;
    locale_folder() {
        std::string pattern = (fs::temp_directory_path() / "editor-locale-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        path = pattern;
        std::string command = "localedef -i de_DE -f UTF-8 '" + (path / "de_DE.UTF-8").string() +
                              "' >'" + (path / "localedef.log").string() + "' 2>&1";
        int status = std::system(command.c_str());
        // Success is judged by the file that holds the decimal point, because localedef can exit
        // nonzero for mere warnings.
        if (!fs::exists(path / "de_DE.UTF-8" / "LC_NUMERIC")) {
            ADD_FAILURE() << "localedef failed (status " << status
                          << "; scripts/setup installs Debian's locales): "
                          << read_file(path / "localedef.log");
            return;
        }
        setenv("LOCPATH", path.c_str(), 1);
        name = "de_DE.UTF-8";
    }
    ~locale_folder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

const std::string& comma_decimal_locale() {
    // Built on the first call only. A failed build is not tried again, but each later call records
    // a failure anew.
    static locale_folder folder;
    if (folder.name.empty()) ADD_FAILURE() << "no comma-decimal locale";
    return folder.name;
}

// With nullptr setlocale only queries. The result is copied into a string because a later
// setlocale call may overwrite it.
in_comma_locale::in_comma_locale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    const std::string& name = comma_decimal_locale();
    ok_ = !name.empty() && std::setlocale(LC_ALL, name.c_str()) != nullptr;
    EXPECT_TRUE(ok_) << "setlocale " << name << " failed";
    if (ok_) {
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    }
}

in_comma_locale::~in_comma_locale() { std::setlocale(LC_ALL, previous_.c_str()); }

// `ed` is untouched when loading fails, but is already set when build_properties fails, so status
// 1 does not imply a null editor.
int run_startup(capture& cap, const std::string& domain, const std::optional<std::string>& builddef,
                std::unique_ptr<model::editor>& ed) {
    model::session& run = cap.run;
    model::load_result defaults = model::load_domain(domain);
    if (!defaults) {
        if (defaults.status == model::load_status::failed) run.err << defaults.error << "\n";
        run.err << "Warning: Unable to load properties for domain " << domain << "\n";
    }
    model::load_result meta = model::load_meta(run, domain, static_cast<bool>(defaults));
    if (!meta) {
        run.err << "Metaproperty domain load error\n";
        return 1;
    }
    plist::Value defaults_dict = defaults.value;
    if (!defaults_dict) {
        // Returning here keeps write_empty_defaults below away from a domain whose load failed; it
        // runs only for other statuses without a value.
        if (defaults.status == model::load_status::failed) return 1;  // never replaced
        run.err << "Creating empty property list for " << domain << "\n";
        model::report_unwritten(run, model::write_empty_defaults(domain, defaults_dict));
    }
    ed = model::new_editor(run, domain, defaults_dict, meta.value);
    if (!model::build_properties(*ed, defaults_dict, meta.value)) {
        run.err << "BuildProps error\n";
        return 1;
    }
    if (builddef) {
        run.out << "Merging defaults from " << *builddef << "\n";
        if (!model::merge_defaults(*ed, *builddef)) {
            run.err << "Defaults merge failed\n";
            // Leaves before the save below, so metaproperty changes counted so far are not
            // written.
            return 0;
        }
    }
    if (run.meta_changes != 0) {
        run.out << "Meta properties changed...\n";
        model::save_meta(*ed);
    }
    return 0;
}

// Missing parts show as "-": a group Main with neither string gives "Main (Order -): -". An absent
// value or default is left out instead, which keeps it distinct from an empty one.
std::string dump_model(const model::editor& ed) {
    std::ostringstream s;
    for (const auto& g : ed.groups) {
        s << model::group_name(*g) << " (Order "
          << model::group_meta_string(*g, "Order").value_or("-")
          << "): " << model::group_meta_string(*g, "Description").value_or("-") << "\n";
        for (const model::prop_entry& e : g->entries) {
            s << "  " << e.key.text() << " [" << (e.type ? e.type->name : "-") << "] "
              << model::entry_label(e);
            if (e.value) s << " value=" << plist::describe(e.value);
            if (e.default_value) s << " default=" << plist::describe(e.default_value);
            s << "\n";
        }
    }
    return s.str();
}

}  // namespace model_test
