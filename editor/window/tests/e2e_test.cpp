// `Varnicle` end to end, each test on a private X server: the toolkit's
// warning without a display, the command line after the toolkit's and the
// editor's own option removal, and the window driven by XTest clicks and
// closed by a WM_DELETE_WINDOW message, with the exit status, the output
// and the files written.
// gtest first: Xlib's `None` macro would clash with its names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "folder.h"
#include "proplist/plist.h"
#include "test_support.h"
#include "xserver.h"

namespace {

using window_test::domain_folder;

const char* const probe_defaults = "{Volume = 42; Clock = YES;}\n";
const char* const probe_meta = R"({
    Groups = {Main = {Description = "Main things"; Help = None; Order = 1;};};
    MetaProperties = {
        Volume = {Name = Volume; Group = Main; Order = 1; Type = Number; Description = None;
                  Help = None;};
        Clock = {Name = Clock; Group = Main; Order = 2; Type = Boolean; Description = None;
                 Help = None;};
    };
})";

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Where two texts first differ, with a little of each around it ("" when
// equal): long files stay readable in a failure.
std::string first_difference(const std::string& a, const std::string& b) {
    if (a == b) return "";
    std::size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ": ..." + a.substr(from, 80) + "... vs ..." +
           b.substr(from, 80) + "...";
}

std::vector<std::string> env_for(const domain_folder& folder, const std::string& display) {
    return {"DISPLAY=" + display, "GNUSTEP_USER_ROOT=" + folder.user_root(),
            "HOME=" + folder.home(), "NO_AT_BRIDGE=1"};
}

// Without a display the toolkit's warning and status 1 come before any
// argument is looked at: even a wrong command line prints no usage line.
TEST(VarnicleEndToEnd, NoDisplay) {
    domain_folder folder;
    for (std::vector<std::string> args : {std::vector<std::string>{"-builddef"}, {"Probe"}}) {
        args.insert(args.begin(), VARNICLE_PATH);
        testx::RunResult r = testx::run(args, env_for(folder, ""));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("cannot open display"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Usage"), std::string::npos);
    }
}

// The toolkit's options ("--display" with its value, "--name", "--class")
// and the editor's own ("--sync", "--no-xshm", "--gxid_host"/"--gxid_port"
// with values) leave the command line before it is read.
TEST(VarnicleEndToEnd, CommandLineAfterOptionRemoval) {
    testx::PrivateServer server;
    ASSERT_TRUE(server.ok());
    domain_folder folder;
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    };
    const Case cases[] = {
        {{"--display", server.name()}, "Usage: Varnicle <domain>\n", ""},
        {{"--display=" + server.name(), "--name", "n", "--class", "c", "--sync", "--gxid_host", "h",
          "--gxid_port", "9", "--no-xshm", "-builddef"},
         "No defaults file supplied\n",
         ""},
        {{"--display", server.name(), "Absent", "--sync"},
         "",
         "Warning: Unable to load properties for domain Absent\nMetaproperty domain load error\n"},
        // "--" is an argument like any other, wherever it stands.
        {{"--display", server.name(), "--", "Probe"}, "Usage: Varnicle <domain>\n", ""},
        {{"--display", server.name(), "Probe", "--"}, "Usage: Varnicle <domain>\n", ""},
        {{"--display", server.name(), "--", "-meta", "Probe"}, "Usage: Varnicle <domain>\n", ""},
        {{"--", "--display", server.name(), "-meta", "Probe"}, "Usage: Varnicle <domain>\n", ""},
    };
    folder.write("Probe", probe_defaults);
    folder.write("Varnicle-Probe", probe_meta);
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), VARNICLE_PATH);
        testx::RunResult r = testx::run(args, env_for(folder, ""), "", std::chrono::seconds(20));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// A running Varnicle on a private server, its window found once mapped.
class RunningEditor : public ::testing::Test {
protected:
    // The server of the test, started by the first call: 1280 x 1024 without a
    // window manager unless the test asks before its launch.
    testx::PrivateServer& server(testx::PrivateServer::Wm wm = testx::PrivateServer::Wm::none,
                                 const std::string& screen = "1280x1024x24") {
        if (!server_) server_.emplace(wm, screen);
        return *server_;
    }

    // Starts Varnicle with `args` (the domain last but for toolkit options)
    // on the "Probe" files, or on the files the test wrote for another
    // domain; through `runner` (a program and its arguments before
    // Varnicle's path) when one is given, with `extra_env` added to the
    // environment.
    void launch(std::vector<std::string> args, const std::vector<std::string>& runner = {},
                const std::vector<std::string>& extra_env = {}) {
        ASSERT_TRUE(server().ok());
        dpy = server().connect();
        ASSERT_TRUE(dpy);
        // The windows walked may go at any time (tooltips, the toolkit's own
        // short-lived windows): a request on one that went is no failure.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        std::string domain;  // the last argument that is not a toolkit option
        for (const std::string& a : args)
            if (a.rfind("--", 0) != 0) domain = a;
        if (domain == "Probe") {
            folder.write("Probe", probe_defaults);
            folder.write("Varnicle-Probe", probe_meta);
        }
        Window root = DefaultRootWindow(dpy.get());
        XSelectInput(dpy.get(), root, SubstructureNotifyMask);
        XSync(dpy.get(), False);
        args.insert(args.begin(), VARNICLE_PATH);
        args.insert(args.begin(), runner.begin(), runner.end());
        std::vector<std::string> env = env_for(folder, server().name());
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        pid = testx::spawn(args, env, out_path(), err_path());
        // Under a window manager the MapNotify of the client comes from its
        // frame (SubstructureNotify of the frame is not selected), so the
        // window is also found by its title once the frame maps.
        auto mapped = testx::wait_for_event(
            dpy.get(),
            [&](const XEvent& e) {
                if (e.type != MapNotify) return false;
                Window client = client_of(e.xmap.window, "Varnicle - " + domain);
                if (!client) return false;
                window = client;
                return true;
            },
            std::chrono::seconds(60));  // 2,000 rows under the sanitizers take a while
        ASSERT_TRUE(mapped) << slurp(err_path());
        XWindowAttributes attrs;
        XGetWindowAttributes(dpy.get(), window, &attrs);
        width = attrs.width;
        height = attrs.height;
        // Drawn once the action area's pixels are no longer the unpainted black
        // (not readable where a dialog covers them).
        if (!wait_for_drawing) return;
        ASSERT_TRUE(testx::wait_until([&] {
            return testx::read_pixels(dpy.get(), window, width / 2, height - 20, 1, 1).at(0) != 0;
        }));
    }

    void TearDown() override {
        if (pid > 0 && !testx::wait_child(pid, std::chrono::milliseconds(0))) {
            kill(pid, SIGKILL);
            testx::wait_child(pid);
        }
    }

    std::string title_of(Window w) {
        XTextProperty prop{};
        if (!XGetWMName(dpy.get(), w, &prop) || !prop.value) return "";
        std::string t(reinterpret_cast<char*>(prop.value), prop.nitems);
        XFree(prop.value);
        return t;
    }

    // `w` or a window below it titled `title`; None when there is none.
    Window client_of(Window w, const std::string& title) {
        if (title_of(w) == title) return w;
        for (Window child : children_of(w))
            if (Window found = client_of(child, title)) return found;
        return None;
    }

    std::vector<Window> children_of(Window w) {
        Window root_return, parent;
        Window* kids = nullptr;
        unsigned n = 0;
        std::vector<Window> result;
        if (XQueryTree(dpy.get(), w, &root_return, &parent, &kids, &n) && kids)
            result.assign(kids, kids + n);
        if (kids) XFree(kids);
        return result;
    }

    // A click through XTest in the middle of button `index` of `count`: the
    // buttons share the width of the action area at the window's foot.
    void click_button(int index, int count) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy.get(), window, DefaultRootWindow(dpy.get()),
                              width * (2 * index + 1) / (2 * count), height - 20, &x, &y, &child);
        XTestFakeMotionEvent(dpy.get(), DefaultScreen(dpy.get()), x, y, CurrentTime);
        XTestFakeButtonEvent(dpy.get(), 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy.get(), 1, False, CurrentTime);
        XSync(dpy.get(), False);
    }

    // What a window manager sends when the user closes the window.
    void request_close() {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = XInternAtom(dpy.get(), "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy.get(), "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy.get(), window, False, NoEventMask, &ev);
        XSync(dpy.get(), False);
    }

    // Closes the window as a window manager would and waits for the editor:
    // its exit status, or nothing when it did not end.
    std::optional<int> close_and_wait() {
        request_close();
        std::optional<int> status = testx::wait_child(pid);
        pid = -1;
        return status;
    }

    bool output_has(const std::string& text) {
        return testx::wait_until([&] { return slurp(out_path()).find(text) != std::string::npos; });
    }

    std::string out_path() const { return (folder.root() / "stdout").string(); }
    std::string err_path() const { return (folder.root() / "stderr").string(); }

    std::optional<testx::PrivateServer> server_;
    bool wait_for_drawing = true;
    testx::DisplayPtr dpy;
    domain_folder folder;
    pid_t pid = -1;
    Window window = None;
    int width = 0, height = 0;
};

// Review, save and "Save Meta" through real clicks, then the close request:
// the review lines, the saved file with its ".bak", the progress line, and
// status 0.
TEST_F(RunningEditor, ClicksThenCloseRequest) {
    launch({"-meta", "Probe", "--sync"});
    click_button(0, 4);  // Review Changes
    ASSERT_TRUE(output_has("----------------------\n"));
    EXPECT_EQ(slurp(out_path()), "Clock: YES -> Yes\n----------------------\n");

    click_button(1, 4);  // Save Changes
    ASSERT_TRUE(testx::wait_until([&] { return folder.exists("Probe.bak"); }));
    EXPECT_EQ(folder.read("Probe.bak"), probe_defaults);
    ASSERT_TRUE(testx::wait_until([&] { return folder.read("Probe") != probe_defaults; }));
    EXPECT_EQ(folder.read("Probe"), "{\n    Volume = 42;\n    Clock = Yes;\n}\n");

    click_button(2, 4);  // Save Meta
    ASSERT_TRUE(output_has("Saving...done\n"));
    EXPECT_TRUE(folder.exists("Varnicle-Probe.bak"));

    EXPECT_EQ(close_and_wait(), 0);
    EXPECT_EQ(slurp(err_path()), "");
}

// "Exit (discard changes)" ends with status 0 and writes nothing.
TEST_F(RunningEditor, ExitButtonWritesNothing) {
    launch({"Probe"});
    click_button(2, 3);  // Exit (discard changes)
    EXPECT_EQ(testx::wait_child(pid), 0);
    pid = -1;
    EXPECT_EQ(slurp(out_path()), "");
    EXPECT_EQ(folder.read("Probe"), probe_defaults);
    EXPECT_FALSE(folder.exists("Probe.bak"));
    EXPECT_FALSE(folder.exists("Varnicle-Probe.bak"));
}

// Under a file size limit that the ".bak" copy fits but the saved file
// passes, "Save Changes" fails as any save may: the editor goes on and shows
// the reason, the file keeps its bytes, no temporary file stays, and closing
// ends with status 0. The write past the limit raises SIGXFSZ, as it would
// for a user.
TEST_F(RunningEditor, SavePastFileSizeLimit) {
    launch({"Probe"}, {"prlimit", "--fsize=" + std::to_string(std::strlen(probe_defaults)), "--"});
    click_button(1, 3);  // Save Changes
    auto shown = testx::wait_for_event(dpy.get(), [&](const XEvent& e) {
        return e.type == MapNotify && title_of(e.xmap.window) == "Varnicle";
    });
    ASSERT_TRUE(shown) << slurp(err_path());
    EXPECT_EQ(folder.read("Probe"), probe_defaults);
    EXPECT_EQ(folder.read("Probe.bak"), probe_defaults);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.defaults_dir())) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Probe", "Probe.bak", "Varnicle-Probe"}));

    EXPECT_EQ(close_and_wait(), 0);
}

// Under a comma-decimal locale, one "Save Changes" with nothing edited
// writes back every value that no widget can show, and every number, byte
// for byte: only the boolean YES, which its check button reads back as Yes,
// is reported and rewritten. A key without a metaproperty holding 0.5 is
// guessed as a Number. The toolkit warns about nothing.
TEST_F(RunningEditor, UntouchedSaveKeepsEveryValue) {
    const std::string& locale = model_test::comma_decimal_locale();
    ASSERT_FALSE(locale.empty());
    plist::Value defaults = model_test::parse(R"({
        Name = "J\374rgen M\374ller"; Nul = "a\000b"; Dict = {a = b;}; Count = (1, 2);
        Flag = (a, b); Maybe = maybe; Align = Middle; Desks = solid; Big = inf; NotANumber = nan;
        Huge = "1e+39"; Word = abc; Half = 0.75; Ratio = 3.5; Quarter = 0.25;
        Clock = YES; Fresh = 0.5;})");
    defaults.insert("Long", plist::Value::string(std::string(70000, 'x')));
    const char* types[][2] = {
        {"Name", "String"},       {"Nul", "String"},   {"Dict", "String"},
        {"Count", "Number"},      {"Flag", "Boolean"}, {"Maybe", "Boolean"},
        {"Align", "Align"},       {"Desks", "Array"},  {"Big", "Number"},
        {"NotANumber", "Number"}, {"Huge", "Number"},  {"Word", "Number"},
        {"Half", "Number"},       {"Ratio", "Halves"}, {"Quarter", "Quarters"},
        {"Clock", "Boolean"},     {"Long", "String"}};
    std::string metas;
    int order = 0;
    for (auto& [key, type] : types)
        metas += std::string(key) + " = {Name = " + key +
                 "; Group = Main; Order = " + std::to_string(++order) + "; Type = " + type +
                 "; Description = None; Help = None;};\n";
    const std::string meta =
        "{Types = {Align = {Type = StringList; Strings = (Left, Center, Right);};\n"
        "          Halves = {Type = Number; Min = 0; Max = 10; Step = 0.5;};\n"
        "          Quarters = {Type = Number; Min = 0; Max = 1; Step = 0.25;};};\n"
        " Groups = {Main = {Description = Main; Help = None; Order = 1;};};\n"
        " MetaProperties = {\n" +
        metas + "};}\n";
    const std::string original = plist::file_text(defaults);
    folder.write("Untouched", original);
    folder.write("Varnicle-Untouched", meta);
    launch({"Untouched"}, {},
           {"LOCPATH=" + std::string(getenv("LOCPATH")), "LANG=" + locale, "LC_ALL=" + locale});
    // Fresh's completed metaproperty is saved before the window maps.
    plist::Value saved_meta = plist::read_file(folder.path_of("Varnicle-Untouched")).value;
    EXPECT_EQ(plist::describe(saved_meta.get("MetaProperties").get("Fresh").get("Type")), "Number");

    click_button(0, 3);  // Review Changes
    ASSERT_TRUE(output_has("----------------------\n"));
    std::string out = slurp(out_path());
    EXPECT_EQ(out.substr(out.find("done\n") + 5), "Clock: YES -> Yes\n----------------------\n");

    click_button(1, 3);  // Save Changes
    ASSERT_TRUE(testx::wait_until([&] { return folder.read("Untouched") != original; }));
    plist::Value expected = defaults.deep_copy();
    expected.insert("Clock", plist::Value::string("Yes"));  // replaced, so it moves to the end
    EXPECT_EQ(first_difference(folder.read("Untouched"), plist::file_text(expected)), "");
    EXPECT_EQ(first_difference(folder.read("Untouched.bak"), original), "");

    EXPECT_EQ(close_and_wait(), 0);
    EXPECT_EQ(slurp(err_path()), "");
}

// No window of the editor carries both WM_COMMAND and WM_CLIENT_MACHINE (the
// toolkit's leader window keeps WM_COMMAND alone), so the workspace saver run
// beside it writes no line for the editor; a client of this machine that
// carries both shows that the saver does see this machine's clients.
TEST_F(RunningEditor, WorkspaceSaverLeavesTheEditorOut) {
    launch({"Probe"});
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    Window root = DefaultRootWindow(dpy.get());
    Window control = XCreateSimpleWindow(dpy.get(), root, 5, 6, 70, 40, 0, 0, 0);
    char command[] = "varnicle-control";
    char* control_argv[] = {command};
    XSetWMProperties(dpy.get(), control, nullptr, nullptr, control_argv, 1, nullptr, nullptr,
                     nullptr);
    XSync(dpy.get(), False);

    std::vector<Window> all{root};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (Window child : children_of(all[i])) all.push_back(child);
    Atom command_atom = XInternAtom(dpy.get(), "WM_COMMAND", False);
    for (Window w : all) {
        if (w == control) continue;
        int count = 0;
        Atom* props = XListProperties(dpy.get(), w, &count);
        bool has_command = false, has_machine = false;
        for (int i = 0; i < count; ++i) {
            has_command |= props[i] == command_atom;
            has_machine |= props[i] == XA_WM_CLIENT_MACHINE;
        }
        if (props) XFree(props);
        EXPECT_FALSE(has_command && has_machine) << "window 0x" << std::hex << w;
    }

    testx::RunResult saved =
        testx::run({LUNKET_PATH}, {"DISPLAY=" + server().name(), "HOSTNAME=" + std::string(host)});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "#!/bin/sh\nvarnicle-control -geometry 70x40+5+6 \n");
    XDestroyWindow(dpy.get(), control);
    XSync(dpy.get(), False);
}

// On a 1024 x 768 screen under a window manager the window, its frame and
// its buttons lie within the work area for a tall page, a group of 2,000
// rows, a long description with a long label, and a short first page with
// many tabs.
TEST_F(RunningEditor, WindowLiesOnTheScreen) {
    ASSERT_TRUE(server(testx::PrivateServer::Wm::openbox, "1024x768x24").ok());
    std::string words;
    for (int i = 0; i < 60; ++i) words += "description ";
    struct Case {
        const char* domain;
        std::vector<int> rows;
        std::string description;
        std::string long_label;
    };
    const Case cases[] = {
        {"Tall", {40}, "A page of forty rows", ""},
        {"Huge", {2000}, "Two thousand rows", ""},
        {"Wide", {3}, words, std::string(60, 'x') + " " + words},
        {"Tabs", {1, 12, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "Short", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain);
        window_test::write_layout_domain(folder, c.domain, c.rows, c.description, c.long_label);
        launch({c.domain});
        if (HasFatalFailure()) return;

        Display* d = dpy.get();
        Window root = DefaultRootWindow(d);
        long work[4] = {0, 0, 1024, 768};  // x, y, width, height
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False), 0, 4, False,
                               XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
            n == 4)
            for (int i = 0; i < 4; ++i) work[i] = reinterpret_cast<long*>(data)[i];
        if (data) XFree(data);
        long frame[4] = {0, 0, 0, 0};  // left, right, top, bottom
        data = nullptr;
        ASSERT_TRUE(testx::wait_until([&] {
            if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4,
                                   False, XA_CARDINAL, &type, &format, &n, &after,
                                   &data) != Success)
                return false;
            bool got = n == 4;
            if (got)
                for (int i = 0; i < 4; ++i) frame[i] = reinterpret_cast<long*>(data)[i];
            if (data) XFree(data);
            data = nullptr;
            return got;
        }));
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, window, root, 0, 0, &x, &y, &child);
        EXPECT_GE(x - frame[0], work[0]);
        EXPECT_GE(y - frame[2], work[1]);
        EXPECT_LE(x + width + frame[1], work[0] + work[2]) << "width " << width;
        EXPECT_LE(y + height + frame[3], work[1] + work[3]) << "height " << height;
        // The buttons' row, at the window's foot, is drawn (launch waited for
        // it) and so on the screen.
        EXPECT_LE(y + height, 768);

        EXPECT_EQ(close_and_wait(), 0);
    }
}

// A start-up metaproperties save that cannot write its file (a Defaults
// folder the program may not write: as root, the editor runs as "nobody")
// prints its progress line, names the file and the reason on standard error
// and says so in a message dialog over the window.
TEST_F(RunningEditor, FailedStartupSaveIsReported) {
    ASSERT_TRUE(server().ok());
    folder.write("Lone", "{Volume = 42;}\n");
    const std::string meta = folder.path_of("Varnicle-Lone");
    namespace fs = std::filesystem;
    fs::permissions(folder.root(), fs::perms::owner_all | fs::perms::group_exec |
                                       fs::perms::others_exec | fs::perms::group_read |
                                       fs::perms::others_read);
    fs::permissions(folder.defaults_dir(), fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    std::vector<std::string> runner;
    if (geteuid() == 0) {
        runner = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        std::vector<std::string> probe = runner;
        probe.push_back("true");
        if (testx::run(probe).status != 0) GTEST_SKIP() << "cannot run a program as user nobody";
    }
    wait_for_drawing = false;  // the message dialog may cover the window
    launch({"Lone"}, runner);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(testx::wait_until([&] {
        for (Window w : children_of(DefaultRootWindow(dpy.get()))) {
            XWindowAttributes a;
            if (title_of(w) == "Varnicle" && XGetWindowAttributes(dpy.get(), w, &a) &&
                a.map_state == IsViewable)
                return true;
        }
        return false;
    })) << "no message dialog";
    EXPECT_EQ(slurp(out_path()), "Meta properties changed...\nSaving..done\n");
    std::string err = slurp(err_path());
    EXPECT_NE(err.find("Creating meta properties dictionary\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Save of " + meta + " failed: " + meta + ": Permission denied\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(folder.exists("Varnicle-Lone"));
    EXPECT_EQ(close_and_wait(), 0);
    fs::permissions(folder.defaults_dir(), fs::perms::owner_all);
}

}  // namespace
