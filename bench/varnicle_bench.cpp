// Time from starting `Varnicle` to its window being mapped, on a private
// Xvfb: for the sample domain of examples/Defaults and for a generated domain
// of 2,000 keys in 20 groups (every value type, complete metaproperties).
// Each run starts the real binary in a fresh copy of its Defaults folder,
// waits for the MapNotify of the window titled "Varnicle - <domain>", then
// closes it with WM_DELETE_WINDOW. Prints the median and the slowest of the
// runs; the goals are 0.3 s (sample) and 1.5 s (generated).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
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

void report(const char* name, std::vector<double> times, double goal) {
    std::sort(times.begin(), times.end());
    double median = times[times.size() / 2];
    std::printf("%-34s median %.3f s, slowest %.3f s over %zu runs (goal < %.1f s): %s\n", name,
                median, times.back(), times.size(), goal, median < goal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    testx::PrivateServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "varnicle_bench: cannot start Xvfb\n");
        return 1;
    }
    struct Domain {
        const char* label;
        std::string name;
        std::function<void(const testx::TempDir&)> fill;
        double goal;
    };
    const Domain domains[] = {
        {"sample domain (examples/Defaults)", "Skylet",
         [](const testx::TempDir& d) {
             fs::copy(EXAMPLES_DEFAULTS, d.path() + "/Defaults", fs::copy_options::recursive);
         },
         0.3},
        {"generated, 2,000 keys in 20 groups", "Generated",
         [](const testx::TempDir& d) { write_generated(d, 2000, 20); }, 1.5},
    };
    for (const Domain& d : domains) {
        one_run(server, d.name, d.fill);  // warm the caches once
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            double t = one_run(server, d.name, d.fill);
            if (t < 0) {
                std::fprintf(stderr, "varnicle_bench: run on %s failed\n", d.name.c_str());
                return 1;
            }
            times.push_back(t);
        }
        report(d.label, times, d.goal);
    }
    return 0;
}
