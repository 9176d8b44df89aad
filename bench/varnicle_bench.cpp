// Time from starting `Varnicle` to its window being mapped, on a private
// Xvfb: for the sample domain of examples/Defaults, for a generated domain
// of 2,000 keys in 20 groups (every value type, complete metaproperties),
// and for a row whose StringList type offers 10 and then 5,000 choices.
// Each run starts the real binary in a fresh copy of its Defaults folder,
// waits for the MapNotify of the window titled "Varnicle - <domain>", then
// closes it with WM_DELETE_WINDOW. Prints the median and the slowest of the
// runs; the goals are 0.3 s (sample) and 1.5 s (generated). The two choice
// domains run in turns in the same loop, and the goal is that the long list
// maps within 0.5 s of the short one (difference of the medians).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "xserver.h"

namespace fs = std::filesystem;

namespace {

std::string title_of(Display* dpy, Window w) {
    XTextProperty prop{};
    if (!XGetWMName(dpy, w, &prop) || !prop.value) return "";
    std::string t(reinterpret_cast<char*>(prop.value), prop.nitems);
    XFree(prop.value);
    return t;
}

void request_close(Display* dpy, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
}

// The generated domain: key i is in group i % groups, cycling through the
// value types.
void write_generated(const testx::TempDir& dir, int keys, int groups) {
    std::string defaults = "{\n", metas, group_text;
    const char* types[] = {"Boolean", "WMColour", "Array", "Choice", "Percent", "String", "Number"};
    const char* values[] = {"Yes", "(solid, \"#102030\")", "(a, b, c)", "Two",
                            "45",  "\"some text\"",        "17"};
    for (int i = 0; i < keys; ++i) {
        int t = i % 7;
        std::string key = "Key" + std::to_string(i);
        defaults += "    " + key + " = " + values[t] + ";\n";
        metas += "        " + key + " = {Name = \"Setting " + std::to_string(i) + "\"; Group = G" +
                 std::to_string(i % groups) + "; Order = " + std::to_string(i) +
                 "; Type = " + types[t] + "; Description = \"Tooltip of " + key +
                 "\"; Help = None;};\n";
    }
    for (int g = 0; g < groups; ++g)
        group_text += "        G" + std::to_string(g) + " = {Description = \"Group " +
                      std::to_string(g) + "\"; Help = None; Order = " + std::to_string(g) + ";};\n";
    dir.write("Defaults/Generated", defaults + "}\n");
    dir.write("Defaults/Varnicle-Generated",
              "{\n    Types = {\n"
              "        Choice = {Type = StringList; Strings = (One, Two, Three);};\n"
              "        Percent = {Type = Number; Min = 0; Max = 100; Step = 5;};\n    };\n"
              "    Groups = {\n" +
                  group_text + "    };\n    MetaProperties = {\n" + metas + "    };\n}\n");
}

// One row of the StringList type Choice, which offers `choices` strings;
// the stored value is the middle one.
void write_choices(const testx::TempDir& dir, const std::string& domain, int choices) {
    std::string strings;
    for (int i = 0; i < choices; ++i) strings += (i ? ", Choice" : "Choice") + std::to_string(i);
    dir.write("Defaults/" + domain, "{Pick = Choice" + std::to_string(choices / 2) + ";}\n");
    dir.write("Defaults/Varnicle-" + domain,
              "{\n    Types = {Choice = {Type = StringList; Strings = (" + strings +
                  ");};};\n"
                  "    Groups = {Main = {Description = Main; Help = None; Order = 1;};};\n"
                  "    MetaProperties = {Pick = {Name = Pick; Group = Main; Order = 1; "
                  "Type = Choice; Description = None; Help = None;};};\n}\n");
}

// Seconds from spawn to MapNotify of one run; negative on failure.
double one_run(const testx::PrivateServer& server, const std::string& domain,
               const std::function<void(const testx::TempDir&)>& fill) {
    testx::TempDir dir;
    fs::create_directories(dir.path() + "/Defaults");
    fill(dir);
    testx::DisplayPtr dpy = server.connect();
    if (!dpy) return -1;
    XSelectInput(dpy.get(), DefaultRootWindow(dpy.get()), SubstructureNotifyMask);
    XSync(dpy.get(), False);
    const std::string title = "Varnicle - " + domain;

    auto start = std::chrono::steady_clock::now();
    pid_t pid = testx::spawn({VARNICLE_PATH, domain},
                             {"DISPLAY=" + server.name(), "GNUSTEP_USER_ROOT=" + dir.path(),
                              "HOME=" + dir.path(), "NO_AT_BRIDGE=1"});
    auto mapped = testx::wait_for_event(
        dpy.get(),
        [&](const XEvent& e) {
            return e.type == MapNotify && title_of(dpy.get(), e.xmap.window) == title;
        },
        std::chrono::seconds(30));
    auto end = std::chrono::steady_clock::now();
    if (!mapped) return -1;
    request_close(dpy.get(), mapped->xmap.window);
    if (testx::wait_child(pid, std::chrono::seconds(10)) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

struct Domain {
    const char* label;
    std::string name;
    std::function<void(const testx::TempDir&)> fill;
};

// `runs` timed runs of every domain of `group`, in turns so that all of them
// see the same machine load, after one warm-up run each. Empty on failure.
std::vector<std::vector<double>> measure(const testx::PrivateServer& server,
                                         std::span<const Domain> group, int runs) {
    for (const Domain& d : group) one_run(server, d.name, d.fill);  // warm the caches once
    std::vector<std::vector<double>> times(group.size());
    for (int i = 0; i < runs; ++i)
        for (std::size_t k = 0; k < group.size(); ++k) {
            double t = one_run(server, group[k].name, group[k].fill);
            if (t < 0) {
                std::fprintf(stderr, "varnicle_bench: run on %s failed\n", group[k].name.c_str());
                return {};
            }
            times[k].push_back(t);
        }
    return times;
}

// Prints the line of one domain, with its goal when it has one (> 0), and
// gives the median.
double report(const char* label, std::vector<double> times, double goal) {
    std::sort(times.begin(), times.end());
    double median = times[times.size() / 2];
    std::printf("%-36s median %.3f s, slowest %.3f s over %zu runs", label, median, times.back(),
                times.size());
    if (goal > 0) std::printf(" (goal < %.1f s): %s", goal, median < goal ? "met" : "NOT met");
    std::printf("\n");
    return median;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    testx::PrivateServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "varnicle_bench: cannot start Xvfb\n");
        return 1;
    }
    const std::pair<Domain, double> startups[] = {
        {{"sample domain (examples/Defaults)", "Skylet",
          [](const testx::TempDir& d) {
              fs::copy(EXAMPLES_DEFAULTS, d.path() + "/Defaults", fs::copy_options::recursive);
          }},
         0.3},
        {{"generated, 2,000 keys in 20 groups", "Generated",
          [](const testx::TempDir& d) { write_generated(d, 2000, 20); }},
         1.5},
    };
    for (const auto& [domain, goal] : startups) {
        auto times = measure(server, {&domain, 1}, runs);
        if (times.empty()) return 1;
        report(domain.label, times[0], goal);
    }

    const Domain choices[] = {
        {"StringList of 10 choices", "Choices10",
         [](const testx::TempDir& d) { write_choices(d, "Choices10", 10); }},
        {"StringList of 5,000 choices", "Choices5000",
         [](const testx::TempDir& d) { write_choices(d, "Choices5000", 5000); }},
    };
    auto times = measure(server, choices, runs);
    if (times.empty()) return 1;
    double shorter = report(choices[0].label, times[0], 0);
    double gap = report(choices[1].label, times[1], 0) - shorter;
    std::printf("%-36s %+.3f s (goal < 0.5 s): %s\n", "  5,000 choices minus 10", gap,
                gap < 0.5 ? "met" : "NOT met");
    return 0;
}
