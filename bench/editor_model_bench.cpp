// Times the defaults editor's model build on a generated domain: 100,000 keys
// in 50 groups, every key described by a metaproperty, plus a few derived
// types. Also times the same domain with metaproperties that name only the
// group (so completion and type guessing run for every key), reading both
// files from disk, and save_meta. Prints one line per figure.
//
// Usage: editor_model_bench [keys] [groups]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "model/files.h"
#include "model/model.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Parallel to types: entry i % 5 of each describes the same key, so "Center" goes with Alignment
// and "0.5" with Ratio. Both arrays must keep the same order and the length 5 that generate()
// uses.
const char* const values[] = {"42", "yes", "hello", "Center", "0.5"};
const char* const types[] = {"Number", "Boolean", "String", "Alignment", "Ratio"};

// The two dictionaries the editor is built from: defaults maps each key to its value, meta holds
// the Types, Groups and MetaProperties sections that describe those keys.
struct domain {
    plist::Value defaults;
    plist::Value meta;
};

// Keys k0..k(n-1); key i is in group i % groups, with an Order of its own.
domain generate(int keys, int groups, bool described) {
    domain d{plist::Value::dictionary(), plist::Value::dictionary()};
    plist::Value group_dict = plist::Value::dictionary();
    for (int g = 0; g < groups; ++g) {
        plist::Value gm = plist::Value::dictionary();
        gm.insert("Description", plist::Value::string("Group number " + std::to_string(g)));
        // Orders run against the creation order: with 50 groups, Group0 gets "50" and Group49 gets
        // "1".
        gm.insert("Order", plist::Value::string(std::to_string(groups - g)));
        group_dict.insert("Group" + std::to_string(g), gm);
    }
    plist::Value props = plist::Value::dictionary();
    for (int i = 0; i < keys; ++i) {
        std::string key = "someKeyNumber" + std::to_string(i);
        d.defaults.insert(key, plist::Value::string(values[i % 5]));
        plist::Value m = plist::Value::dictionary();
        m.insert("Group", plist::Value::string("Group" + std::to_string(i % groups)));
        if (described) {
            m.insert("Name", plist::Value::string("Key " + std::to_string(i)));
            // The multiplication scatters neighbouring keys over 0 to 999: key 1 gets 919, key 2
            // gets 838.
            m.insert("Order", plist::Value::string(std::to_string((i * 7919) % 1000)));
            m.insert("Type", plist::Value::string(types[i % 5]));
            m.insert("Description", plist::Value::string("None"));
            m.insert("Help", plist::Value::string("None"));
            // A multiple of 100 is also a multiple of 5, so these keys all take entry 0: Default
            // "42", equal to the key's own value, with type Number.
            if (i % 100 == 0) m.insert("Default", plist::Value::string(values[i % 5]));
        }
        props.insert(key, m);
    }
    plist::Value type_dict = plist::Value::dictionary();
    // The names of the two derived types must match the last two entries of types. Their limits
    // admit the paired values: "Center" is among the strings, and 0.5 lies between 0 and 1.
    plist::Value align = plist::Value::dictionary();
    align.insert("Type", plist::Value::string("StringList"));
    align.insert("Strings",
                 plist::Value::array({plist::Value::string("Left"), plist::Value::string("Center"),
                                      plist::Value::string("Right")}));
    type_dict.insert("Alignment", align);
    plist::Value ratio = plist::Value::dictionary();
    ratio.insert("Type", plist::Value::string("Number"));
    ratio.insert("Min", plist::Value::string("0"));
    ratio.insert("Max", plist::Value::string("1"));
    ratio.insert("Step", plist::Value::string("0.1"));
    type_dict.insert("Ratio", ratio);
    d.meta.insert("Types", type_dict);
    d.meta.insert("Groups", group_dict);
    d.meta.insert("MetaProperties", props);
    return d;
}

// Each call uses a new session and editor, and only build_properties is timed. The two out
// parameters are overwritten, so after several calls they hold the last run's counts, while a
// failed build ends the process with the collected error text.
double time_build(const domain& d, int& groups_built, int& changes) {
    std::ostringstream out, err;
    model::session run(out, err);
    auto ed = model::new_editor(run, "Bench", d.defaults, d.meta);
    auto start = clock_type::now();
    if (!model::build_properties(*ed, d.defaults, d.meta)) {
        std::fprintf(stderr, "build failed: %s", err.str().c_str());
        std::exit(1);
    }
    // Taken before the counts are read, so that they stay out of the figure.
    double ms = ms_since(start);
    groups_built = ed->group_count();
    changes = run.meta_changes;
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int keys = argc > 1 ? std::atoi(argv[1]) : 100000;
    int groups = argc > 2 ? std::atoi(argv[2]) : 50;

    int built = 0, changes = 0;
    // A start value in milliseconds far above a real build, so the first run replaces it.
    // generate() is evaluated as an argument, before time_build starts its clock.
    double best = 1e9;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, time_build(generate(keys, groups, true), built, changes));
    std::printf("build, %d keys in %d groups, described: %.1f ms (%d pages, %d changes)\n", keys,
                groups, best, built, changes);

    // Without this reset, a faster time from the described runs would be printed as the completed
    // figure.
    best = 1e9;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, time_build(generate(keys, groups, false), built, changes));
    std::printf("build, %d keys in %d groups, completed: %.1f ms (%d pages, %d changes)\n", keys,
                groups, best, built, changes);

    domain described = generate(keys, groups, true);
    // From the files: read both, build, save the metaproperties.
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time in separate directories.
    fs::path root = fs::temp_directory_path() / ("editor-model-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "Defaults");
    // Set before the loads below, which are given only the domain name and no path.
    setenv("GNUSTEP_USER_ROOT", root.c_str(), 1);
    std::string why;
    plist::save_to(described.defaults, (root / "Defaults" / "Bench").string(), why);
    plist::save_to(described.meta, (root / "Defaults" / "Varnicle-Bench").string(), why);
    std::ostringstream out, err;
    model::session run(out, err);
    auto start = clock_type::now();
    model::load_result defaults = model::load_domain("Bench");
    model::load_result meta = model::load_meta(run, "Bench", true);
    double load_ms = ms_since(start);
    // Made between the two timings, so its cost falls in neither, as in time_build.
    auto ed = model::new_editor(run, "Bench", defaults.value, meta.value);
    start = clock_type::now();
    model::build_properties(*ed, defaults.value, meta.value);
    double build_ms = ms_since(start);
    start = clock_type::now();
    model::save_meta(*ed);
    double save_ms = ms_since(start);
    std::printf("from files: load %.1f ms, build %.1f ms, save_meta %.1f ms\n", load_ms, build_ms,
                save_ms);
    // Comes after save_meta, so the directory still exists for the whole timed part.
    fs::remove_all(root);
    return 0;
}
