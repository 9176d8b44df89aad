// End-to-end runs of the lunket binary: its start-up failures, whole scripts
// on private servers with hand-made clients, windows destroyed while it
// runs, and a restart of real clients under openbox.
// GoogleTest comes before the X headers, whose macro None clashes with it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xmu/WinUtil.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <tuple>

#include "fake_clients.h"
#include "xserver.h"

namespace {

using fake::Managed;
using fake::Recipe;

// Runs lunket with HOSTNAME and HOST removed and then `vars` set, with `args`.
testx::RunResult run_lunket(const std::vector<std::string>& vars,
                            const std::vector<std::string>& args = {}) {
    testx::TempDir home;
    std::vector<std::string> argv = {"env", "-u", "HOSTNAME", "-u", "HOST", "HOME=" + home.path()};
    argv.insert(argv.end(), vars.begin(), vars.end());
    argv.push_back(LUNKET);
    argv.insert(argv.end(), args.begin(), args.end());
    return testx::run(argv);
}

// Each start-up failure writes its message to standard output, before any of
// the script, and ends with status 1.
TEST(LunketStartTest, FailuresReportOnStandardOutput) {
    testx::PrivateServer server;
    ASSERT_TRUE(server.ok());
    struct Case {
        const char* name;
        std::vector<std::string> vars;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"no host name",
         {"DISPLAY=" + server.name()},
         std::string(LUNKET) + ": could not get HOSTNAME environment variable"},
        {"no display",
         {"HOSTNAME=alpha", "DISPLAY="},
         std::string(LUNKET) + ": could not open display\n"},
        {"display gone",
         {"HOST=alpha", "DISPLAY=/nonexistent/socket:0"},
         std::string(LUNKET) + ": could not open display\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_lunket(c.vars);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
    }
}

// Arguments are ignored, "-display" too: the display is the one in DISPLAY.
TEST(LunketStartTest, EmptyServerGivesEmptyLine) {
    testx::PrivateServer server;
    ASSERT_TRUE(server.ok());
    auto r = run_lunket({"DISPLAY=" + server.name(), "HOSTNAME=alpha"},
                        {"-display", "/nonexistent/socket:0", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "#!/bin/sh\n\n");
}

// A script that cannot be written is a failure: one line on standard error
// with the reason, status 1.
TEST(LunketStartTest, FailsWhenStandardOutputFails) {
    testx::PrivateServer server;
    ASSERT_TRUE(server.ok());
    auto dpy = server.connect();
    fake::make_client(dpy.get(), {});
    const std::string full =
        std::string(LUNKET) + ": could not write to standard output: No space left on device\n";
    struct Case {
        const char* name;
        std::vector<std::string> vars;
    };
    const std::vector<Case> cases = {
        {"script", {"DISPLAY=" + server.name(), "HOSTNAME=alpha"}},
        {"start-up failure", {"DISPLAY=" + server.name()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {"env", "-u", "HOSTNAME", "-u", "HOST"};
        argv.insert(argv.end(), c.vars.begin(), c.vars.end());
        argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" >/dev/full", LUNKET});
        auto r = testx::run(argv);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, full);
    }
}

// Clients of this host are written in stacking order, bottom-most first;
// HOSTNAME is taken before HOST; other windows change nothing.
TEST(LunketScriptTest, WritesClientsOfThisHostInStackingOrder) {
    testx::PrivateServer server;
    ASSERT_TRUE(server.ok());
    auto dpy = server.connect();
    auto words = fake::command_property;
    Window a =
        fake::make_client(
            dpy.get(),
            {.x = 5, .y = 6, .command = words({"a"}), .managed = Managed::framed, .map = true})
            .top;
    fake::make_client(dpy.get(), {.command = std::nullopt, .managed = Managed::in_place});
    fake::make_client(dpy.get(), {.machine = "omega", .command = words({"d"})});
    fake::make_client(dpy.get(), {.width = 490,
                                  .height = 316,
                                  .command = words({"b", "-title", "two words"}),
                                  .hints = fake::size_hints(18, 6, 13, 10, 4),
                                  .managed = Managed::framed});
    fake::make_client(dpy.get(), {.x = -3, .y = -4, .command = words({"c"}), .map = true});
    fake::make_client(dpy.get(), {.machine = std::nullopt, .command = words({"e"})});
    XRaiseWindow(dpy.get(), a);
    XSync(dpy.get(), False);

    const std::string ours =
        "#!/bin/sh\n"
        "b -geometry 80x24+10+20 -title 'two words' &\n"
        "c -geometry 100x50+-3+-4 &\n"
        "a -geometry 100x50+5+6 \n";
    struct Case {
        std::vector<std::string> vars;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"HOSTNAME=alpha"}, ours},
        {{"HOST=alpha"}, ours},
        {{"HOSTNAME=alpha.example.org", "HOST=omega"}, ours},
        {{"HOSTNAME=omega", "HOST=alpha"}, "#!/bin/sh\nd -geometry 100x50+10+20 \n"},
        {{"HOSTNAME=Alpha"}, "#!/bin/sh\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vars[0]);
        std::vector<std::string> vars = c.vars;
        vars.push_back("DISPLAY=" + server.name());
        auto r = run_lunket(vars);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

// On a display of two screens only the default screen's clients are written.
TEST(LunketScriptTest, WritesOnlyTheDefaultScreen) {
    testx::PrivateServer server(testx::PrivateServer::Wm::none, "1280x1024x24", 2);
    ASSERT_TRUE(server.ok());
    const std::string second = server.name() + ".1";
    auto first_screen = server.connect();
    auto second_screen = testx::open_display(second.c_str());
    ASSERT_TRUE(first_screen && second_screen);
    ASSERT_EQ(ScreenCount(first_screen.get()), 2);
    fake::make_client(first_screen.get(), {.command = fake::command_property({"zero"})});
    fake::make_client(second_screen.get(), {.command = fake::command_property({"one"})});
    struct Case {
        std::string display;
        std::string out;
    };
    const std::vector<Case> cases = {
        {server.name(), "#!/bin/sh\nzero -geometry 100x50+10+20 \n"},
        {second, "#!/bin/sh\none -geometry 100x50+10+20 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        auto r = run_lunket({"DISPLAY=" + c.display, "HOSTNAME=alpha"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

// A client that nests windows far deeper than the stack would allow a
// recursive search under its top-level window loses nobody's line: the
// script still holds every client, its own included.
TEST(LunketScriptTest, DeepWindowTreeKeepsEveryClient) {
    testx::PrivateServer server;
    ASSERT_TRUE(server.ok());
    auto dpy = server.connect();
    fake::make_client(dpy.get(), {.command = fake::command_property({"below"})});
    Window root = DefaultRootWindow(dpy.get());
    Window top = XCreateSimpleWindow(dpy.get(), root, 7, 8, 100, 50, 0, 0, 0);
    Window w = top;
    for (int depth = 0; depth < 8'000; ++depth)
        w = XCreateSimpleWindow(dpy.get(), w, 0, 0, 100, 50, 0, 0, 0);
    fake::set_properties(dpy.get(), w, {.command = fake::command_property({"deep"})});
    fake::set_wm_state(dpy.get(), w);
    fake::make_client(dpy.get(), {.command = fake::command_property({"above"})});
    XSync(dpy.get(), False);
    // A stack of 256 KiB, which a recursive search overflows after about
    // 2,000 levels.
    auto r = testx::run({"sh", "-c", "ulimit -s 256 && exec \"$0\"", LUNKET},
                        {"DISPLAY=" + server.name(), "HOSTNAME=alpha"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "#!/bin/sh\n"
              "below -geometry 100x50+10+20 &\n"
              "deep -geometry 100x50+7+8 &\n"
              "above -geometry 100x50+10+20 \n");
}

// Windows destroyed while lunket walks the list are left out; it still ends
// normally with a whole script of the windows that stayed long enough.
TEST(LunketScriptTest, StaysWholeWhileWindowsGo) {
    testx::PrivateServer server;
    ASSERT_TRUE(server.ok());
    auto dpy = server.connect();
    constexpr int kWindows = 1500;
    std::vector<Window> tops;
    for (int i = 0; i < kWindows; ++i) {
        Recipe recipe{.x = i, .command = fake::command_property({"c" + std::to_string(i)})};
        recipe.managed = i % 2 ? Managed::framed : Managed::in_place;
        tops.push_back(fake::make_client(dpy.get(), recipe).top);
    }
    testx::TempDir dir;
    pid_t pid =
        testx::spawn({LUNKET}, {"DISPLAY=" + server.name(), "HOSTNAME=alpha", "HOME=" + dir.path()},
                     dir / "out");
    // Top-most first, one round trip each, so that the destruction lasts
    // about as long as lunket's bottom-up walk and meets it on the way.
    for (int i = kWindows - 1; i >= 0; --i) {
        XDestroyWindow(dpy.get(), tops[static_cast<size_t>(i)]);
        XSync(dpy.get(), False);
    }
    ASSERT_EQ(testx::wait_child(pid), 0);

    std::istringstream out(dir.read("out"));
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    EXPECT_EQ(line, "#!/bin/sh");
    std::vector<std::string> lines;
    while (std::getline(out, line)) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    if (lines == std::vector<std::string>{""}) return;  // every window went before its turn
    const std::regex written(R"(c(\d+) -geometry 100x50\+(\d+)\+20 (&?))");
    int last = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, written)) << lines[i];
        EXPECT_EQ(m[1], m[2]);
        EXPECT_EQ(m[3] == "&", i + 1 < lines.size()) << lines[i];
        EXPECT_GT(std::stoi(m[1]), last);
        last = std::stoi(m[1]);
    }
    EXPECT_EQ(dir.read("out").back(), '\n');
}

int ignore_error(Display*, XErrorEvent*) { return 0; }

// Windows of the window manager come and go while the test looks at them.
class IgnoreErrors {
public:
    IgnoreErrors() : previous_(XSetErrorHandler(ignore_error)) {}
    ~IgnoreErrors() { XSetErrorHandler(previous_); }

private:
    XErrorHandler previous_;
};

// A client as a window manager shows it: its window, size, and the position
// of its frame.
struct ManagedClient {
    Window client;
    unsigned width, height;
    int x, y;
};

// The viewable clients in frames with WM_STATE, by program name (WM_CLASS).
std::map<std::string, ManagedClient> managed_clients(Display* dpy) {
    IgnoreErrors ignore;
    std::map<std::string, ManagedClient> found;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return found;
    testx::XPtr<Window> hold(children);
    Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    for (unsigned i = 0; i < count; ++i) {
        Window client = XmuClientWindow(dpy, children[i]);
        Atom type = None;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy, client, wm_state, 0, 2, False, wm_state, &type, &format, &n, &after,
                           &data);
        testx::XPtr<unsigned char> state(data);
        XWindowAttributes attrs;
        XClassHint hint{};
        if (client == children[i] || type != wm_state ||
            !XGetWindowAttributes(dpy, client, &attrs) || attrs.map_state != IsViewable ||
            !XGetClassHint(dpy, client, &hint))
            continue;
        testx::XPtr<char> name(hint.res_name), class_name(hint.res_class);
        int x, y;
        unsigned w, h, b, d;
        if (!XGetGeometry(dpy, children[i], &root, &x, &y, &w, &h, &b, &d)) continue;
        found[name.get()] = {client, static_cast<unsigned>(attrs.width),
                             static_cast<unsigned>(attrs.height), x, y};
    }
    return found;
}

// Per program name, the client's size and its frame's position.
using Layout = std::map<std::string, std::tuple<unsigned, unsigned, int, int>>;

Layout managed_layout(Display* dpy) {
    Layout layout;
    for (const auto& [name, m] : managed_clients(dpy)) layout[name] = {m.width, m.height, m.x, m.y};
    return layout;
}

std::string host_name() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// Real clients under openbox come back from the script at the same sizes and
// positions on a fresh server.
TEST(LunketOpenboxTest, ScriptRestartsClientsWhereTheyWere) {
    testx::TempDir home;
    const std::vector<std::string> env = {"HOME=" + home.path(), "HOSTNAME=" + host_name()};
    Layout before;
    std::string text;
    {
        testx::PrivateServer server(testx::PrivateServer::Wm::openbox);
        ASSERT_TRUE(server.ok());
        auto session = env;
        session.push_back("DISPLAY=" + server.name());
        pid_t clock = testx::spawn({"xclock"}, session);
        pid_t eyes = testx::spawn({"xeyes"}, session);
        auto dpy = server.connect();
        ASSERT_TRUE(testx::wait_until([&] { return managed_layout(dpy.get()).size() == 2; }));
        // Give xclock a size and place of the test's own, as a user would.
        Window xclock_client = managed_clients(dpy.get())["xclock"].client;
        ASSERT_NE(xclock_client, None);
        XMoveResizeWindow(dpy.get(), xclock_client, 333, 222, 211, 177);
        ASSERT_TRUE(testx::wait_until([&] {
            auto l = managed_layout(dpy.get());
            return l.count("xclock") && std::get<0>(l["xclock"]) == 211 &&
                   std::get<1>(l["xclock"]) == 177;
        }));
        before = managed_layout(dpy.get());

        auto r = testx::run({"env", "DISPLAY=" + server.name(), LUNKET}, env);
        EXPECT_EQ(r.status, 0);
        text = r.out;
        EXPECT_EQ(managed_layout(dpy.get()), before) << "clients moved while lunket ran";
        kill(clock, SIGTERM);
        kill(eyes, SIGTERM);
        testx::wait_child(clock);
        testx::wait_child(eyes);
    }
    ASSERT_EQ(before.size(), 2u);

    // The script holds exactly the two clients, each with its present
    // geometry (neither sets resize increments), in stacking order.
    auto geometry = [&](const std::string& name) {
        auto [w, h, x, y] = before[name];
        return name + " -geometry " + std::to_string(w) + "x" + std::to_string(h) + "+" +
               std::to_string(x) + "+" + std::to_string(y) + " ";
    };
    EXPECT_TRUE(text == "#!/bin/sh\n" + geometry("xclock") + "&\n" + geometry("xeyes") + "\n" ||
                text == "#!/bin/sh\n" + geometry("xeyes") + "&\n" + geometry("xclock") + "\n")
        << text;

    testx::PrivateServer fresh(testx::PrivateServer::Wm::openbox);
    ASSERT_TRUE(fresh.ok());
    home.write("restart.sh", text);
    auto session = env;
    session.push_back("DISPLAY=" + fresh.name());
    // Its own process group, so that the script's background client goes too.
    pid_t sh = testx::spawn({"setsid", "/bin/sh", home / "restart.sh"}, session);
    auto dpy = fresh.connect();
    Layout after;
    bool same = testx::wait_until([&] { return (after = managed_layout(dpy.get())) == before; });
    kill(-sh, SIGTERM);
    testx::wait_child(sh);
    ASSERT_TRUE(same) << "clients came back elsewhere:\n" << text;
}

}  // namespace
