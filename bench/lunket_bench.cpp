// Times lunket on a private server with 1,000 top-level client windows, half
// of them in frames with WM_STATE on the client, all of them clients of this
// host, and counts the X requests it makes per window. Every request in that
// path (GetProperty, QueryTree, GetGeometry) waits for its reply, so the
// requests per window are its round trips. Goal: under 1 s for the run.
//
// The run costs about (round trips) x (one bare round trip), which it also
// prints. On a virtual machine whose idle processors wake slowly, a round
// trip between processes on different processors can cost several times
// what it costs on one; `taskset -c 0 lunket_bench` shows the difference.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "clients.h"
#include "fake_clients.h"
#include "xserver.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWindows = 1000;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Requests that reading `tops` takes, per window.
double requests_per_window(Display* dpy, const std::vector<Window>& tops) {
    lunket::Host host("alpha");
    lunket::gather_clients(dpy, {tops.front()}, host);  // interns WM_STATE once
    unsigned long before = XNextRequest(dpy);
    auto clients = lunket::gather_clients(dpy, tops, host);
    unsigned long sent = XNextRequest(dpy) - before;
    if (clients.size() != tops.size())
        std::printf("warning: %zu of %zu read\n", clients.size(), tops.size());
    return static_cast<double>(sent) / static_cast<double>(tops.size());
}

// Wall time of one bare round trip (XSync) on `dpy`, as a yardstick.
double round_trip_seconds(Display* dpy) {
    constexpr int kTrips = 5000;
    auto start = Clock::now();
    for (int i = 0; i < kTrips; ++i) XSync(dpy, False);
    return seconds_since(start) / kTrips;
}

}  // namespace

int main() {
    testx::PrivateServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "lunket_bench: cannot start Xvfb\n");
        return 1;
    }
    auto dpy = server.connect();
    std::vector<Window> framed, in_place;
    for (int i = 0; i < kWindows; ++i) {
        fake::Recipe recipe{
            .x = i % 1000,
            .y = i / 3,
            .width = 490,
            .height = 316,
            .command = fake::command_property({"xterm", "-title", "window " + std::to_string(i)}),
            .hints = fake::size_hints(18, 6, 13, 10, 4),
            .managed = i % 2 ? fake::Managed::framed : fake::Managed::in_place,
            .map = true};
        (i % 2 ? framed : in_place).push_back(fake::make_client(dpy.get(), recipe).top);
    }

    testx::TempDir home;
    std::vector<double> runs;
    size_t lines = 0;
    for (int i = 0; i < 7; ++i) {
        auto start = Clock::now();
        auto r = testx::run({LUNKET},
                            {"DISPLAY=" + server.name(), "HOSTNAME=alpha", "HOME=" + home.path()});
        runs.push_back(seconds_since(start));
        if (r.status != 0) {
            std::fprintf(stderr, "lunket_bench: lunket ended with status %d\n", r.status);
            return 1;
        }
        lines = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')) - 1;
    }
    std::sort(runs.begin(), runs.end());
    std::printf("lunket, %d top-level windows (%zu framed), %zu command lines\n", kWindows,
                framed.size(), lines);
    std::printf("  wall time per run: best %.3f s, median %.3f s, worst %.3f s (goal < 1 s)\n",
                runs.front(), runs[runs.size() / 2], runs.back());
    std::printf("  round trips per window: framed %.1f, managed in place %.1f\n",
                requests_per_window(dpy.get(), framed), requests_per_window(dpy.get(), in_place));
    std::vector<Window> all = framed;
    all.insert(all.end(), in_place.begin(), in_place.end());
    auto start = Clock::now();
    lunket::gather_clients(dpy.get(), all, lunket::Host("alpha"));
    std::printf("  reading all windows in this process: %.3f s\n", seconds_since(start));
    std::printf("  one bare round trip on this machine: %.1f us\n",
                round_trip_seconds(dpy.get()) * 1e6);
    return runs[runs.size() / 2] < 1.0 ? 0 : 1;
}
