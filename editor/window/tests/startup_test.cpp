// Start-up without a display: the options the editor removes itself, the
// shapes of the command line, and the start-up sequence from a Defaults
// folder (messages on each stream, exit status, files written or left).
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "folder.h"
#include "proplist/plist.h"

namespace {

using window_test::capture;
using window_test::domain_folder;

// The older toolkit's options go wherever they stand; then "-meta" counts
// only in first place, "-builddef" only first or right after "-meta", and
// exactly one domain name must remain.
TEST(CommandLine, Shapes) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> status;
        std::string out;
        bool meta = false;
        bool builddef = false;
        std::string path = "";
        std::string domain = "";
    };
    const std::string usage = "Usage: Varnicle <domain>\n";
    const std::string no_file = "No defaults file supplied\n";
    const Case cases[] = {
        {{}, 1, usage, false, false, "", ""},
        {{"--sync", "--no-xshm"}, 1, usage, false, false, "", ""},
        {{"-builddef"}, 1, no_file, false, false, "", ""},
        {{"-meta", "-builddef"}, 1, no_file, false, false, "", ""},
        {{"-builddef", "x"}, 1, usage, false, false, "", ""},
        {{"-builddef", "-meta", "Dom"}, std::nullopt, "", false, true, "-meta", "Dom"},
        {{"Dom", "-meta"}, 1, usage, false, false, "", ""},
        {{"-meta", "-meta", "Dom"}, 1, usage, false, false, "", ""},
        {{"-builddef", "p", "-meta", "Dom"}, 1, usage, false, false, "", ""},
        {{"-Meta", "Dom"}, 1, usage, false, false, "", ""},
        {{"Dom", "Other"}, 1, usage, false, false, "", ""},
        {{"Dom"}, std::nullopt, "", false, false, "", "Dom"},
        {{"-meta", "Dom"}, std::nullopt, "", true, false, "", "Dom"},
        {{"-meta", "-builddef", "f.plist", "Dom"}, std::nullopt, "", true, true, "f.plist", "Dom"},
        {{"-builddef", "", "Dom"}, std::nullopt, "", false, true, "", "Dom"},
        {{"Dom", "--sync"}, std::nullopt, "", false, false, "", "Dom"},
        {{"--gxid_host", "h", "-meta", "--gxid_port", "7", "Dom", "--no-xshm"},
         std::nullopt,
         "",
         true,
         false,
         "",
         "Dom"},
        {{"Dom", "--gxid_port"}, std::nullopt, "", false, false, "", "Dom"},
        {{"--sync", "-builddef"}, 1, no_file, false, false, "", ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        std::vector<std::string> args = c.args;
        app::strip_toolkit_options(args);
        capture cap;
        app::command_line line;
        EXPECT_EQ(app::read_command_line(cap.run, args, line), c.status);
        EXPECT_EQ(cap.out.str(), c.out);
        EXPECT_EQ(cap.err.str(), "");
        if (c.status) continue;
        EXPECT_EQ(line.meta_mode, c.meta);
        EXPECT_EQ(line.builddef, c.builddef);
        EXPECT_EQ(line.builddef_path, c.path);
        EXPECT_EQ(line.domain, c.domain);
    }
}

const char* const complete_meta = R"({
    Groups = {Sound = {Description = "Sound things"; Help = None; Order = 1;};};
    MetaProperties = {
        Volume = {Name = Volume; Group = Sound; Order = 1; Type = Number;
                  Description = None; Help = None;};
    };
})";
const char* const defaults = "{Volume = 5;}\n";

// In the expected texts, "$D/" stands for the Defaults folder and "@name@"
// for the reader's line about the file `name` of that folder.
std::string fill(std::string text, const domain_folder& folder) {
    for (std::size_t at; (at = text.find("$D/")) != std::string::npos;)
        text.replace(at, 3, folder.path_of(""));
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
        std::size_t end = text.find('@', at + 1);
        std::string name = text.substr(at + 1, end - at - 1);
        text.replace(at, end - at + 1, plist::read_file(folder.path_of(name)).error.message());
    }
    return text;
}

// Start-up's messages, streams and status, and which files it writes: the
// defaults file is made empty only when it is missing (never over one that
// does not parse), the metaproperties file is made in memory and saved when
// only it is missing, and is saved at start-up only when something changed.
TEST(Startup, FromDefaultsFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> defaults_file, meta_file, merge_file;
        const char* builddef;  // "-builddef" path, or nullptr
        std::optional<int> status;
        std::string out, err;
        std::optional<std::string> defaults_after;  // nullopt: as before (or still missing)
        bool meta_rewritten;
        bool meta_backup;
        bool defaults_is_folder = false;
    };
    const std::string empty_dict = plist::file_text(plist::Value::dictionary());
    const std::string no_defaults = "Warning: Unable to load properties for domain D\n";
    const std::string saved = "Meta properties changed...\nSaving..done\n";
    // clang-format off
    const Case cases[] = {
        {"neither file", {}, {}, {}, nullptr, 1,
         "", no_defaults + "Metaproperty domain load error\n", {}, false, false},
        {"defaults missing", {}, complete_meta, {}, nullptr, std::nullopt,
         "", no_defaults + "Creating empty property list for D\n", empty_dict, false, false},
        {"metaproperties missing", defaults, {}, {}, nullptr, std::nullopt,
         saved, "Creating meta properties dictionary\n", {}, true, false},
        {"nothing to change", defaults, complete_meta, {}, nullptr, std::nullopt,
         "", "", {}, false, false},
        {"defaults do not parse", "{Volume = 5", complete_meta, {}, nullptr, 1,
         "", "@D@\n" + no_defaults, {}, false, false},
        {"defaults are a folder", {}, complete_meta, {}, nullptr, 1,
         "", "@D@\n" + no_defaults, {}, false, false, true},
        {"metaproperties do not parse", defaults, "{Groups = (", {}, nullptr, 1,
         "", "@Varnicle-D@\nMetaproperty domain load error\n", {}, false, false},
        {"build fails", defaults, "{Groups = {};}", {}, nullptr, 1,
         "", "Unable to find metaproperties dictionary\nBuildProps error\n", {}, false, false},
        {"merge", defaults, complete_meta, "{Volume = 7; Other = 1;}", "$D/merge", std::nullopt,
         "Merging defaults from $D/merge\nWould set default of Volume to 7\n" + saved,
         "", {}, true, true},
        {"merge source missing", defaults, complete_meta, {}, "$D/none", 0,
         "Merging defaults from $D/none\n",
         "@none@\nUnable to load defaults from $D/none\nDefaults merge failed\n", {}, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        domain_folder folder;
        if (c.defaults_file) folder.write("D", *c.defaults_file);
        if (c.defaults_is_folder) std::filesystem::create_directory(folder.path_of("D"));
        if (c.meta_file) folder.write("Varnicle-D", *c.meta_file);
        if (c.merge_file) folder.write("merge", *c.merge_file);
        const std::string meta_before = folder.read("Varnicle-D");

        capture cap;
        std::string path = c.builddef ? fill(c.builddef, folder) : "";
        app::startup s = window_test::start(cap, "D", false, c.builddef ? &path : nullptr);

        EXPECT_EQ(s.exit_status, c.status);
        EXPECT_EQ(static_cast<bool>(s.editor), !c.status);
        EXPECT_EQ(cap.out.str(), fill(c.out, folder));
        EXPECT_EQ(cap.err.str(), fill(c.err, folder));
        if (c.defaults_after) {
            EXPECT_EQ(folder.read("D"), *c.defaults_after);
        } else if (c.defaults_file) {
            EXPECT_EQ(folder.read("D"), *c.defaults_file);
        }
        EXPECT_FALSE(folder.exists("D.bak"));
        if (c.meta_rewritten) {
            EXPECT_NE(folder.read("Varnicle-D"), meta_before);
            EXPECT_TRUE(plist::read_file(folder.path_of("Varnicle-D")));
        } else {
            EXPECT_EQ(folder.read("Varnicle-D"), meta_before);
        }
        EXPECT_EQ(folder.exists("Varnicle-D.bak"), c.meta_backup);
        if (c.meta_backup) {
            EXPECT_EQ(folder.read("Varnicle-D.bak"), meta_before);
        }
    }
}

// Start-up's writes into a Defaults folder the program may not write: each
// names its file and the reason on standard error and is handed to the
// window for a message dialog; start-up goes on.
TEST(Startup, UnwrittenStartupFilesAreReported) {
    struct Case {
        const char* name;
        std::optional<std::string> defaults_file, meta_file;
        std::string out, err;
        const char* unwritten;  // the file named for the dialog
    };
    const Case cases[] = {
        {"defaults missing",
         {},
         complete_meta,
         "",
         "Warning: Unable to load properties for domain D\nCreating empty property list for "
         "D\nSave of $D/D failed: $D/D: Permission denied\n",
         "D"},
        {"metaproperties missing",
         defaults,
         {},
         "Meta properties changed...\nSaving..done\n",
         "Creating meta properties dictionary\nSave of $D/Varnicle-D failed: $D/Varnicle-D: "
         "Permission denied\n",
         "Varnicle-D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        domain_folder folder;
        if (c.defaults_file) folder.write("D", *c.defaults_file);
        if (c.meta_file) folder.write("Varnicle-D", *c.meta_file);
        namespace fs = std::filesystem;
        fs::permissions(folder.defaults_dir(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        std::optional<std::string> result = model_test::unprivileged(folder, [] {
            capture cap;
            app::startup s = window_test::start(cap, "D");
            std::string named;
            for (const model::save_outcome& o : s.unwritten) named += o.path + ";";
            return cap.out.str() + "|" + cap.err.str() + "|" +
                   (s.editor && !s.exit_status ? "window" : "no window") + "|" + named;
        });
        fs::permissions(folder.defaults_dir(), fs::perms::owner_all);
        if (!result) GTEST_SKIP() << "cannot switch to user nobody";
        EXPECT_EQ(*result, fill(c.out + "|" + c.err + "|window|$D/" + c.unwritten + ";", folder));
        EXPECT_FALSE(folder.exists(c.unwritten));
    }
}

}  // namespace
