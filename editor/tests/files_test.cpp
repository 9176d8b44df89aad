// The domain's files: the Defaults folder, loading, the metaproperties made in
// memory, the saves with the first-save ".bak" rule, save_meta's progress line
// and key order, and the "-builddef" merge.
#include "model/files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/dict.h"
#include "model/merge.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using model_test::parse;

// The members are built anew for each test. The temp_home constructor points the environment at
// its own folder, so domain names given to the model resolve there and not in the real user's
// Defaults folder.
struct Files : ::testing::Test {
    model_test::temp_home home;
    model_test::capture cap;
};

// GNUSTEP_USER_ROOT, else HOME + "/GNUstep"; set means set, even empty.
TEST_F(Files, DefaultsFolder) {
    struct Case {
        const char* root;  // nullptr: unset
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/r", "/h", "/r/Defaults/Clock"},        {"", "/h", "/Defaults/Clock"},
        {"/r/", "/h", "/r//Defaults/Clock"},      {nullptr, "/h", "/h/GNUstep/Defaults/Clock"},
        {nullptr, "", "/GNUstep/Defaults/Clock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The temp_home constructor has already set both variables, so the nullptr cases need a
        // real unsetenv. Setting "" instead would give "/Defaults/Clock", as the second case
        // shows, and not the fallback through HOME.
        if (c.root)
            setenv("GNUSTEP_USER_ROOT", c.root, 1);
        else
            unsetenv("GNUSTEP_USER_ROOT");
        setenv("HOME", c.home, 1);
        // An absent path turns into "?", which shows up as a plain mismatch instead of reading an
        // empty optional.
        EXPECT_EQ(model::user_defaults_path("Clock").value_or("?"), c.path);
    }
    EXPECT_EQ(model::meta_domain_name("Clock"), "Varnicle-Clock");
}

TEST_F(Files, LoadDomain) {
    home.write("Good", "{a = b;}");
    // The value is missing on the second line of the text, which is why the error checked below
    // must begin with the path and ":2:".
    home.write("Bad", "{a = b;\n  c = ;}");
    model::load_result good = model::load_domain("Good");
    EXPECT_EQ(good.status, model::load_status::loaded);
    EXPECT_EQ(good.value.filename(), home.path_of("Good"));
    model::load_result missing = model::load_domain("Missing");
    EXPECT_EQ(missing.status, model::load_status::missing);
    EXPECT_FALSE(missing);
    model::load_result bad = model::load_domain("Bad");
    EXPECT_EQ(bad.status, model::load_status::failed);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The wording after the line number is left open.
    EXPECT_EQ(bad.error.rfind(home.path_of("Bad") + ":2:", 0), 0u) << bad.error;
}

// A missing metaproperties file is made in memory, and only when the defaults
// were loaded; one that does not parse is reported and never replaced.
TEST_F(Files, LoadMeta) {
    model::load_result none = model::load_meta(cap.run, "Demo", false);
    EXPECT_FALSE(none);
    // A missing file is not reported here when the defaults were not loaded either; the caller has
    // to say something, as run_startup does.
    EXPECT_EQ(cap.err.str(), "");
    model::load_result made = model::load_meta(cap.run, "Demo", true);
    EXPECT_EQ(made.status, model::load_status::created);
    EXPECT_EQ(cap.err.str(), "Creating meta properties dictionary\n");
    // The change count is what makes start-up save the new dictionary later: run_startup calls
    // save_meta when it is not zero.
    EXPECT_EQ(cap.run.meta_changes, 1);
    EXPECT_EQ(plist::describe(made.value), "{Groups = {}; MetaProperties = {};}");
    EXPECT_EQ(made.value.filename(), home.path_of("Varnicle-Demo"));
    EXPECT_FALSE(home.exists("Varnicle-Demo"));

    // The outer dictionary is never closed, so the file exists but cannot be parsed.
    home.write("Varnicle-Demo", "{Groups = {};");
    // A second session is needed because cap already holds the creation message and a change count
    // of 1, which would hide whether the failed load added anything.
    model_test::capture again;
    model::load_result broken = model::load_meta(again.run, "Demo", true);
    EXPECT_FALSE(broken);
    EXPECT_EQ(broken.status, model::load_status::failed);
    EXPECT_EQ(again.err.str(), broken.error + "\n");
    EXPECT_EQ(again.run.meta_changes, 0);
}

// The first save copies the file to ".bak"; later saves write without a copy.
TEST_F(Files, FirstSaveKeepsBackup) {
    home.write("Demo", "{a = old;}");
    plist::Value d = model::load_domain("Demo").value;
    // The caller owns this flag and passes it by reference. It must live as long as the run of
    // saves, because it alone tells the second call that the first save is over.
    bool saved = false;
    d.insert("a", plist::Value::string("new"));
    EXPECT_TRUE(model::save_first_backup(cap.run, d, saved).written);
    EXPECT_TRUE(saved);
    // The backup is compared as raw text because it must be a copy of the old file. The new file
    // is parsed first, so the check does not depend on how the writer lays out its text.
    EXPECT_EQ(home.read("Demo.bak"), "{a = old;}");
    EXPECT_EQ(model_test::parse(home.read("Demo")).get("a").text(), "new");
    d.insert("a", plist::Value::string("newer"));
    EXPECT_TRUE(model::save_first_backup(cap.run, d, saved).written);
    // The backup still holds "old", not "new": it keeps the state from before the first save, not
    // from before the latest one.
    EXPECT_EQ(home.read("Demo.bak"), "{a = old;}");
    EXPECT_EQ(model_test::parse(home.read("Demo")).get("a").text(), "newer");
    EXPECT_EQ(cap.err.str(), "");
}

// A failed copy writes nothing and says so; the file counts as saved once.
TEST_F(Files, FailedBackupWritesNothing) {
    home.write("Demo", "{a = old;}");
    fs::create_directories(home.defaults_dir() / "Demo.bak" / "inside");  // cannot be replaced
    plist::Value d = model::load_domain("Demo").value;
    d.insert("a", plist::Value::string("new"));
    bool saved = false;
    model::save_outcome first = model::save_first_backup(cap.run, d, saved);
    EXPECT_FALSE(first.written);
    EXPECT_FALSE(first.why.empty());
    EXPECT_EQ(cap.err.str(), "Backup " + home.path_of("Demo") + " to " + home.path_of("Demo.bak") +
                                 " failed\nSave of " + home.path_of("Demo") +
                                 " failed: " + first.why + "\n");
    EXPECT_EQ(home.read("Demo"), "{a = old;}");
    EXPECT_TRUE(saved);
    EXPECT_TRUE(model::save_first_backup(cap.run, d, saved).written);
    EXPECT_EQ(model_test::parse(home.read("Demo")).get("a").text(), "new");
}

// A file that does not exist yet is written without a ".bak".
TEST_F(Files, NewFileGetsNoBackup) {
    plist::Value d = parse("{a = b;}");
    // The save takes its target from the value's filename and not from a parameter, so a
    // dictionary parsed from text must be given one first.
    d.set_filename(home.path_of("New"));
    EXPECT_TRUE(model::backup_and_save(cap.run, d).written);
    EXPECT_TRUE(home.exists("New"));
    EXPECT_FALSE(home.exists("New.bak"));
    EXPECT_EQ(cap.err.str(), "");
}

// A write that fails is reported to the caller with its reason.
TEST_F(Files, FailedWriteGivesReason) {
    plist::Value d = parse("{a = b;}");
    // The parent folder does not exist and saving does not create it, so the write itself fails.
    // There is no old file, so no backup is involved.
    d.set_filename((home.defaults_dir() / "no-such-folder" / "X").string());
    model::save_outcome o = model::backup_and_save(cap.run, d);
    EXPECT_FALSE(o.written);
    // Only the path is looked for, since the rest of the reason may come from the system and
    // differ between platforms.
    EXPECT_NE(o.why.find("no-such-folder"), std::string::npos) << o.why;
}

// The second argument is an output: it starts as a null value and comes back as the dictionary
// that was written, with its filename set so that later saves know their target. Start-up uses
// this when the defaults file is missing.
TEST_F(Files, EmptyDefaultsWrittenWithoutBackup) {
    plist::Value made;
    model::save_outcome o = model::write_empty_defaults("Demo", made);
    EXPECT_TRUE(o.written);
    EXPECT_EQ(plist::describe(model_test::parse(home.read("Demo"))), "{}");
    EXPECT_FALSE(home.exists("Demo.bak"));
    EXPECT_EQ(made.filename(), home.path_of("Demo"));
}

// Paths longer than the old 255-character buffers are used whole.
TEST_F(Files, LongPathsAreKeptWhole) {
    fs::path deep = home.root() / "user";
    std::string long_root = deep.string();
    while (long_root.size() < 300) long_root += "/" + std::string(40, 'd');
    // Each pass of the loop adds 41 characters, a slash and 40 letters, so no single folder name
    // nears the usual limit of 255 while the whole path reaches at least 300.
    fs::create_directories(fs::path(long_root) / "Defaults");
    // This replaces the root set by temp_home, so home.read and home.path_of do not reach these
    // files. The folder still lies under home.root() and is removed with it.
    setenv("GNUSTEP_USER_ROOT", long_root.c_str(), 1);
    std::string domain(120, 'x');
    plist::Value made;
    ASSERT_TRUE(model::write_empty_defaults(domain, made).written);
    model::load_result r = model::load_domain(domain);
    EXPECT_EQ(r.status, model::load_status::loaded);
    EXPECT_EQ(r.path, long_root + "/Defaults/" + domain);
    // The root has at least 300 characters, "/Defaults/" has 10 and the domain 120, so the path
    // has at least 430.
    EXPECT_GT(r.path.size(), 420u);
}

// save_meta puts groups and entries in, in model order behind the keys the
// editor holds nothing for, printing one "." per entry.
TEST_F(Files, SaveMetaOrderAndProgress) {
    // The orders are scrambled on purpose: B stands before A and a before a0, against their Order
    // values. Other and zz have nothing in the editor, because no entry uses Other and the
    // defaults hold no zz.
    home.write("Varnicle-Demo",
               "{Types = {}; Groups = {Other = {}; B = {Order = 2;}; A = {Order = 1;};};"
               " MetaProperties = {zz = {}; b = {Group = B;}; a = {Group = A; Order = 2;};"
               " a0 = {Group = A; Order = 1;};}; Extra = x;}");
    plist::Value defaults = parse("{a = 1; b = 2; a0 = 3;}");
    plist::Value meta = model::load_domain("Varnicle-Demo").value;
    auto ed = model::new_editor(cap.run, "Demo", defaults, meta);
    // This must run before the save, since it fills the editor with the groups and entries that
    // save_meta writes back.
    ASSERT_EQ(model::build_properties(*ed, defaults, meta), 1);
    model::save_outcome o;
    EXPECT_EQ(model::save_meta(*ed, &o), 1);
    EXPECT_TRUE(o.written);
    // The text is "Saving." plus one dot each for a0, a and b. The key zz is not an entry and gets
    // no dot.
    EXPECT_EQ(cap.out.str(), "Saving....done\n");
    plist::Value saved = model_test::parse(home.read("Varnicle-Demo"));
    EXPECT_EQ(plist::describe(saved.keys()), "(Types, Groups, MetaProperties, Extra)");
    EXPECT_EQ(plist::describe(saved.get("Groups").keys()), "(Other, A, B)");
    // zz stays in front. Then come the entries of group A by Order, a0 (1) before a (2), and last
    // b, whose group B sorts after A.
    EXPECT_EQ(plist::describe(saved.get("MetaProperties").keys()), "(zz, a0, a, b)");
    EXPECT_TRUE(home.exists("Varnicle-Demo.bak"));
}

// A value of the wrong kind, such as an array or a string, counts as a missing dictionary. The
// refusal comes before any progress text, file or change of the saved flag.
TEST_F(Files, SaveMetaRefusals) {
    struct Case {
        const char* meta;
        const char* err;
    };
    const Case cases[] = {
        {"{Groups = {};}", "Unable to find metaproperties dictionary\n"},
        {"{MetaProperties = {};}", "Unable to find groups dictionary\n"},
        {"{MetaProperties = (); Groups = {};}", "Unable to find metaproperties dictionary\n"},
        {"{MetaProperties = {}; Groups = x;}", "Unable to find groups dictionary\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meta);
        model_test::capture run;
        plist::Value meta = parse(c.meta);
        // Without a filename the save would have no target, and the check that no file appears
        // would prove nothing.
        meta.set_filename(home.path_of("Varnicle-Demo"));
        auto ed = model::new_editor(run.run, "Demo", parse("{}"), meta);
        EXPECT_EQ(model::save_meta(*ed), 0);
        EXPECT_EQ(run.err.str(), c.err);
        EXPECT_EQ(run.out.str(), "");
        EXPECT_FALSE(home.exists("Varnicle-Demo"));
        EXPECT_FALSE(run.run.meta_saved);
    }
    model_test::capture empty;
    plist::Value meta = parse("{Groups = {}; MetaProperties = {};}");
    meta.set_filename(home.path_of("Varnicle-Demo"));
    auto ed = model::new_editor(empty.run, "Demo", parse("{}"), meta);
    EXPECT_EQ(model::save_meta(*ed), 1);
    // With no entries only the fixed "Saving." is printed, and the save still succeeds.
    EXPECT_EQ(empty.out.str(), "Saving.done\n");
}

// The merge sets "Default" where the source's value differs (deep equality,
// letter case and dictionary order counting), in "MetaProperties" order.
TEST_F(Files, MergeDefaults) {
    struct Case {
        const char* name;
        const char* source;  // file text
        int result;
        const char* out;
        const char* err;
        int changes;
        const char* props;  // "MetaProperties" afterwards
    };
    // The order b, a, c differs from the alphabet and from the source files, so the output shows
    // which order the merge follows. The entry s is a string, to test a metaproperty that has no
    // place for a "Default".
    const char* props =
        "{b = {Group = G; Type = String; Default = x;}; a = {Group = G; Type = String;};"
        " c = {Group = G; Type = Array; Default = {p = 1; q = 2;};}; s = str;}";
    // In the first case zz is ignored silently, having no metaproperty. In the second the source
    // names c before b, yet b is reported first; a is absent from the source and stays without a
    // default. The dictionary set for c also shows that values are not checked against "Type".
    const Case cases[] = {
        {"sets a missing default, in metaproperty order", "{zz = 1; a = hello; b = x;}", 1,
         "Would set default of a to hello\n", "", 1,
         "{b = {Group = G; Type = String; Default = x;}; a = {Group = G; Type = String; Default "
         "= hello;}; c = {Group = G; Type = Array; Default = {p = 1; q = 2;};}; s = str;}"},
        {"letter case and dictionary order count", "{c = {q = 2; p = 1;}; b = X;}", 1,
         "Would set default of b to X\nWould set default of c to {q = 2; p = 1;}\n", "", 2,
         "{b = {Group = G; Type = String; Default = X;}; a = {Group = G; Type = String;}; c = "
         "{Group = G; Type = Array; Default = {q = 2; p = 1;};}; s = str;}"},
        {"equal values change nothing", "{b = x; c = {p = 1; q = 2;};}", 1, "", "", 0, props},
        {"an array source merges nothing", "(a, b)", 1, "", "", 0, props},
        {"a metaproperty that is not a dictionary is left alone", "{s = 1;}", 1, "",
         "Metaproperty s is not a dictionary; default not set\n", 0, props},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_test::capture run;
        plist::Value meta = parse(std::string("{Groups = {}; MetaProperties = ") + props + ";}");
        // build_properties is not called: the merge works on the metaproperties dictionary itself.
        // The editor shares it with meta, which is why the result can be read from meta below.
        auto ed = model::new_editor(run.run, "Demo", parse("{}"), meta);
        home.write("source", c.source);
        // The result is 1 even when nothing was merged, as for the array source; 0 is kept for a
        // source that cannot be loaded.
        EXPECT_EQ(model::merge_defaults(*ed, home.path_of("source")), c.result);
        EXPECT_EQ(run.out.str(), c.out);
        EXPECT_EQ(run.err.str(), c.err);
        EXPECT_EQ(run.run.meta_changes, c.changes);
        EXPECT_EQ(plist::describe(meta.get("MetaProperties")), c.props);
    }
    model_test::capture run;
    auto ed = model::new_editor(run.run, "Demo", parse("{}"), parse("{MetaProperties = {};}"));
    std::string missing = home.path_of("none");
    EXPECT_EQ(model::merge_defaults(*ed, missing), 0);
    // Two lines are expected. This compares the text after the first line break exactly, and the
    // next check needs only the path at the start of the first line, leaving the loader's reason
    // open.
    EXPECT_EQ(run.err.str().substr(run.err.str().find('\n') + 1),
              "Unable to load defaults from " + missing + "\n");
    EXPECT_EQ(run.err.str().rfind(missing + ": ", 0), 0u);
}

}  // namespace

namespace {

// Each file has its own first save: saving the metaproperties does not use up
// the defaults file's ".bak", and the second defaults save leaves it alone.
TEST_F(Files, EachFileHasItsOwnFirstSave) {
    home.write("Demo", "{a = 1;}");
    home.write("Varnicle-Demo", "{Groups = {}; MetaProperties = {};}");
    plist::Value defaults = model::load_domain("Demo").value;
    plist::Value meta = model::load_domain("Varnicle-Demo").value;
    auto ed = model::new_editor(cap.run, "Demo", defaults, meta);
    ASSERT_EQ(model::build_properties(*ed, defaults, meta), 1);
    model::save_meta(*ed);
    EXPECT_TRUE(cap.run.meta_saved);
    // The session holds one flag per file. With a shared flag, the save above would make the first
    // defaults save skip its backup.
    EXPECT_FALSE(cap.run.defaults_saved);
    EXPECT_FALSE(home.exists("Demo.bak"));
    // The editor shares this dictionary, so a change made here is what save_defaults writes; the
    // last check compares the file with it.
    defaults.insert("a", plist::Value::string("2"));
    EXPECT_TRUE(model::save_defaults(*ed).written);
    EXPECT_EQ(home.read("Demo.bak"), "{a = 1;}");
    defaults.insert("a", plist::Value::string("3"));
    EXPECT_TRUE(model::save_defaults(*ed).written);
    EXPECT_EQ(home.read("Demo.bak"), "{a = 1;}");
    EXPECT_EQ(home.read("Demo"), plist::file_text(defaults));
}

// With neither variable set, the Defaults folder is the home folder of the
// password-database entry of the current user followed by "/GNUstep" and
// "/Defaults/".
TEST_F(Files, DefaultsFolderFromThePasswordDatabase) {
    unsetenv("GNUSTEP_USER_ROOT");
    unsetenv("HOME");
    const passwd* pw = getpwuid(getuid());
    ASSERT_TRUE(pw && pw->pw_dir && *pw->pw_dir) << "no home folder in the password entry";
    EXPECT_EQ(model::user_defaults_path("Clock").value_or("?"),
              std::string(pw->pw_dir) + "/GNUstep/Defaults/Clock");
}

// A GNUSTEP_USER_ROOT beginning with "~" names one folder for reading and
// saving: the start-up save of a new metaproperties file lands beside the
// defaults file it read.
TEST_F(Files, TildeRootIsOneFolderForReadAndSave) {
    fs::path folder = fs::path(home.home()) / "tilde-root" / "Defaults";
    fs::create_directories(folder);
    setenv("GNUSTEP_USER_ROOT", "~/tilde-root", 1);
    EXPECT_EQ(model::user_defaults_path("Demo").value_or("?"), (folder / "Demo").string());
    model_test::capture run;
    std::ofstream(folder / "Demo") << "{a = 1;}";
    std::unique_ptr<model::editor> ed;
    EXPECT_EQ(model_test::run_startup(run, "Demo", std::nullopt, ed), 0);
    EXPECT_EQ(run.err.str(), "Creating meta properties dictionary\n");
    EXPECT_TRUE(fs::exists(folder / "Varnicle-Demo"));
}

// Every save that does not write its file names it and the reason on
// standard error, after the backup line when its copy failed: here in a
// Defaults folder the program may not write (the metaproperties' first
// and second save, and the defaults file's first save).
TEST_F(Files, UnwrittenSavesAreReported) {
    home.write("Demo", "{a = 1;}");
    home.write("Varnicle-Demo", "{Groups = {}; MetaProperties = {};}");
    const std::string d = home.path_of("Demo"), m = home.path_of("Varnicle-Demo");
    fs::permissions(home.defaults_dir(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
    fs::permissions(home.defaults_dir(), fs::perms::owner_write, fs::perm_options::remove);
    std::optional<std::string> result = model_test::unprivileged(home, [] {
        model_test::capture run;
        plist::Value defaults = model::load_domain("Demo").value;
        plist::Value meta = model::load_domain("Varnicle-Demo").value;
        if (!defaults || !meta) return std::string("not loaded");
        auto ed = model::new_editor(run.run, "Demo", defaults, meta);
        model::build_properties(*ed, defaults, meta);
        model::save_meta(*ed);  // the first save, through the ".bak" copy
        model::save_outcome second;
        model::save_meta(*ed, &second);
        model::save_outcome defaults_save = model::save_defaults(*ed);
        return run.out.str() + "|" + run.err.str() + "|" + (second.written ? "1" : "0") +
               (defaults_save.written ? "1" : "0");
    });
    fs::permissions(home.defaults_dir(), fs::perms::owner_all);
    if (!result) GTEST_SKIP() << "cannot switch to user nobody";
    EXPECT_EQ(*result,
              "Saving..done\nSaving..done\n|Backup " + m + " to " + m + ".bak failed\nSave of " +
                  m + " failed: " + m + ".bak: Permission denied\nSave of " + m + " failed: " + m +
                  ": Permission denied\nBackup " + d + " to " + d + ".bak failed\nSave of " + d +
                  " failed: " + d + ".bak: Permission denied\n|00");
    EXPECT_EQ(home.read("Demo"), "{a = 1;}");
    EXPECT_EQ(home.read("Varnicle-Demo"), "{Groups = {}; MetaProperties = {};}");
}

// A source that exists but cannot be read is a failed copy, not a new file:
// the backup line, nothing written and no ".bak" (a missing source is
// written without one, NewFileGetsNoBackup).
TEST_F(Files, UnreadableSourceIsAFailedBackup) {
    home.write("Demo", "{a = old;}");
    const std::string d = home.path_of("Demo");
    fs::permissions(home.defaults_dir(), fs::perms::all);
    fs::permissions(d, fs::perms::none);
    std::optional<std::string> result = model_test::unprivileged(home, [&] {
        model_test::capture run;
        plist::Value dict = model_test::parse("{a = new;}");
        dict.set_filename(d);
        model::save_outcome o = model::backup_and_save(run.run, dict);
        return run.err.str() + "|" + (o.written ? "written" : "not written: " + o.why);
    });
    fs::permissions(d, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(home.defaults_dir(), fs::perms::owner_all);
    if (!result) GTEST_SKIP() << "cannot switch to user nobody";
    EXPECT_EQ(*result, "Backup " + d + " to " + d + ".bak failed\n|not written: " + d +
                           ": Permission denied");
    EXPECT_EQ(home.read("Demo"), "{a = old;}");
    EXPECT_FALSE(home.exists("Demo.bak"));
}

// Names up to 251 bytes get their ".bak" copy, whose path then just fits
// the 255-byte limit of a name: the copy's temporary file has a shorter name.
TEST_F(Files, LongNamesGetTheirBackup) {
    for (std::size_t length : {244u, 245u, 251u}) {
        SCOPED_TRACE(length);
        std::string name(length, 'n');
        home.write(name, "{a = old;}");
        plist::Value d = model::load_domain(name).value;
        ASSERT_TRUE(d);
        d.insert("a", plist::Value::string("new"));
        model_test::capture run;
        bool saved = false;
        EXPECT_TRUE(model::save_first_backup(run.run, d, saved).written) << run.err.str();
        EXPECT_EQ(run.err.str(), "");
        EXPECT_EQ(home.read(name + ".bak"), "{a = old;}");
        EXPECT_EQ(model_test::parse(home.read(name)).get("a").text(), "new");
        EXPECT_EQ(std::distance(fs::directory_iterator(home.defaults_dir()), {}), 2);
        fs::remove(home.path_of(name));
        fs::remove(home.path_of(name + ".bak"));
    }
}

}  // namespace
