// Cost of an idle dock clock: `dorvel_idle [SECONDS]` (default 60) starts
// dorvel docked on a private X server under openbox, has it start a few
// short commands by clicks on the clock area, and then watches it for the
// given time: CPU time used (goal: at most 0.5% of one core), resident memory
// sampled every second (goal: flat), and the zombie children left once the
// commands have ended (goal: none). Prints the figures; exits 1 when a goal
// is missed. Not a test: run it by hand (ten minutes: `dorvel_idle 600`).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "xserver.h"

namespace {

using namespace std::chrono_literals;

// utime + stime of `pid` in clock ticks.
std::optional<long long> cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return utime + stime;
}

// VmRSS of `pid` in KiB.
long rss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Children of `parent` by state: zombies and all.
void children(pid_t parent, int& zombies, int& all) {
    zombies = all = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line) || line.rfind(')') == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &ppid) != 2) continue;
        if (ppid != parent) continue;
        ++all;
        if (state == 'Z') ++zombies;
    }
}

// The icon window of the clock's main window, found by its window class.
Window find_icon(Display* d, Window w, const std::string& name) {
    XClassHint hint{};
    if (XGetClassHint(d, w, &hint)) {
        const bool ours = hint.res_name && name == hint.res_name;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (ours) {
            testx::XPtr<XWMHints> hints(XGetWMHints(d, w));
            if (hints && (hints->flags & IconWindowHint)) return hints->icon_window;
        }
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return None;
    Window found = None;
    for (unsigned i = 0; i < n && found == None; ++i) found = find_icon(d, kids[i], name);
    if (kids) XFree(kids);
    return found;
}

// Windows may go while the tree is walked (openbox makes and drops its own);
// a request on one that is gone just finds nothing.
int ignore_gone_windows(Display*, XErrorEvent* error) {
    if (error->error_code != BadWindow) {
        std::fprintf(stderr, "dorvel_idle: X error %d\n", error->error_code);
        std::exit(1);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: dorvel_idle [SECONDS]\n");
        return 2;
    }
    testx::PrivateServer server(testx::PrivateServer::Wm::openbox);
    testx::TempDir home;
    if (!server.ok()) {
        std::fprintf(stderr, "dorvel_idle: cannot start a private X server\n");
        return 1;
    }
    home.write(".dorvelrc", "left: sleep 3\nright: true\n");
    const std::string binary = DORVEL_BINARY;
    const pid_t pid = testx::spawn({binary}, {"DISPLAY=" + server.name(), "HOME=" + home.path()});
    testx::DisplayPtr dpy = server.connect();
    XSetErrorHandler(ignore_gone_windows);

    // Wait for the dock (a start-up condition, outside the measured time).
    Window icon = None;
    testx::wait_until([&] {
        icon = find_icon(dpy.get(), DefaultRootWindow(dpy.get()), binary);
        XWindowAttributes a;
        return icon != None && XGetWindowAttributes(dpy.get(), icon, &a) &&
               a.map_state == IsViewable;
    });
    if (icon == None) {
        std::fprintf(stderr, "dorvel_idle: the clock did not dock\n");
        kill(pid, SIGTERM);
        return 1;
    }

    // A few commands, by clicks with buttons 1 and 3 on the clock area.
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(dpy.get(), icon, DefaultRootWindow(dpy.get()), 30, 20, &rx, &ry, &child);
    constexpr int kCommands = 6;
    for (int i = 0; i < kCommands; ++i) {
        const unsigned button = i % 2 ? 3 : 1;
        XTestFakeMotionEvent(dpy.get(), -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(dpy.get(), button, True, CurrentTime);
        XTestFakeButtonEvent(dpy.get(), button, False, CurrentTime);
        XSync(dpy.get(), False);
        std::this_thread::sleep_for(400ms);
    }

    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    const auto start = std::chrono::steady_clock::now();
    const long long cpu_start = cpu_ticks(pid).value_or(0);
    std::vector<long> rss;
    int most_children = 0;
    for (int s = 0; s < seconds; ++s) {
        std::this_thread::sleep_for(1s);
        rss.push_back(rss_kib(pid));
        int zombies = 0, all = 0;
        children(pid, zombies, all);
        most_children = std::max(most_children, all);
    }
    const std::optional<long long> cpu_end = cpu_ticks(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int zombies = 0, all = 0;
    children(pid, zombies, all);

    if (!cpu_end) {
        std::fprintf(stderr, "dorvel_idle: the clock ended during the run\n");
        return 1;
    }
    const double cpu_seconds = static_cast<double>(*cpu_end - cpu_start) / ticks_per_second;
    const double cpu_percent = 100.0 * cpu_seconds / wall;
    long rss_min = rss.front(), rss_max = rss.front();
    for (long r : rss) {
        rss_min = std::min(rss_min, r);
        rss_max = std::max(rss_max, r);
    }
    // Flat: no growth beyond a page or two of noise between first and last.
    const bool flat = rss.back() - rss.front() <= 16 && rss_max - rss_min <= 64;
    const bool cpu_ok = cpu_percent <= 0.5;
    // The commands must have run (the "sleep 3" children seen) and be gone.
    const bool reaped = most_children > 0 && zombies == 0 && all == 0;

    std::printf("dorvel idle over %.1f s (%d commands started before)\n", wall, kCommands);
    std::printf("  CPU time     %.3f s = %.3f%% of one core (goal <= 0.5%%)  %s\n", cpu_seconds,
                cpu_percent, cpu_ok ? "ok" : "MISSED");
    std::printf("  resident     first %ld KiB, last %ld KiB, min %ld, max %ld (%zu samples)  %s\n",
                rss.front(), rss.back(), rss_min, rss_max, rss.size(), flat ? "flat" : "GROWS");
    std::printf("  children     %d at most during the run, %d left, %d zombies at the end  %s\n",
                most_children, all, zombies, reaped ? "ok" : "MISSED");

    kill(pid, SIGTERM);
    testx::wait_child(pid, 5s);
    return cpu_ok && flat && reaped ? 0 : 1;
}
