// The clock end to end: the real binary on a private X server under openbox,
// which docks its icon window. The tests read the dock window's pixels back
// and compare them with the in-memory drawing of the same moment, click
// through XTest, and end the clock by destroying its windows.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dial_walks.h"
#include "face.h"
#include "master_image.h"
#include "memory_image.h"
#include "xserver.h"

namespace {

using dorvel_test::MemoryImage;
using namespace std::chrono_literals;

// Dutch names, so the date shows that the language file was read.
const char* const kLanguage =
    "ZO\nMA\nDI\nWO\nDO\nVR\nZA\nJAN\nFEB\nMRT\nAPR\nMEI\nJUN\nJUL\nAUG\nSEP\nOKT\nNOV\nDEC\n";

DateNames dutch_names() {
    DateNames n = builtin_date_names();
    const char* days[] = {"ZO", "MA", "DI", "WO", "DO", "VR", "ZA"};
    const char* months[] = {"JAN", "FEB", "MRT", "APR", "MEI", "JUN",
                            "JUL", "AUG", "SEP", "OKT", "NOV", "DEC"};
    for (int i = 0; i < 7; ++i) std::snprintf(n.day_of_week[i], 3, "%s", days[i]);
    for (int i = 0; i < 12; ++i) std::snprintf(n.mon_of_year[i], 4, "%s", months[i]);
    return n;
}

// Children of `parent`, from /proc: all of them, or only the zombies.
int children_of(pid_t parent, bool zombies_only = false) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
            (!zombies_only || state == 'Z'))
            ++n;
    }
    return n;
}

class DorvelOnDock : public ::testing::Test {
protected:
    explicit DorvelOnDock(testx::PrivateServer::Wm wm = testx::PrivateServer::Wm::openbox)
        : server(wm), docked(wm != testx::PrivateServer::Wm::none) {}

    void SetUp() override {
        ASSERT_TRUE(server.ok());
        dpy = server.connect();
        ASSERT_TRUE(dpy);
        int error_base = 0;
        ASSERT_TRUE(XDamageQueryExtension(dpy.get(), &damage_event, &error_base));
        ASSERT_TRUE(XShapeQueryExtension(dpy.get(), &shape_event, &error_base));
        const std::string lang_dir = x11root / "Xfree86/lib/X11/app-defaults";
        std::filesystem::create_directories(lang_dir);
        x11root.write("Xfree86/lib/X11/app-defaults/dorvel.language", kLanguage);
    }

    void TearDown() override {
        if (pid > 0 && !testx::wait_child(pid, 0ms)) {
            kill(pid, SIGTERM);
            testx::wait_child(pid, 5s);
        }
    }

    // Starts the clock, with `env` added to its environment and through the
    // program `wrapper` when one is given, and waits until its docked icon
    // window shows a face.
    void launch(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {},
                const std::vector<std::string>& wrapper = {}) {
        Display* d = dpy.get();
        const Window root = DefaultRootWindow(d);
        XSelectInput(d, root, SubstructureNotifyMask);
        XSync(d, False);
        std::vector<std::string> argv = wrapper;
        argv.push_back(DORVEL_BINARY);
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> all_env{"DISPLAY=" + server.name(), "HOME=" + home.path(),
                                         "X11ROOT=" + x11root.path(), "TZ=UTC"};
        all_env.insert(all_env.end(), env.begin(), env.end());
        win = icon = None;
        pid = testx::spawn(argv, all_env, "", home / "stderr");

        // Our main window is a 64 x 64 child of the root; its hints name the
        // icon window.
        const Atom wm_hints = XInternAtom(d, "WM_HINTS", False);
        auto icon_of = [&](Window w) -> Window {
            testx::XPtr<XWMHints> hints(XGetWMHints(d, w));
            return hints && (hints->flags & IconWindowHint) ? hints->icon_window : None;
        };
        auto ev = testx::wait_for_event(d, [&](const XEvent& e) {
            if (e.type == CreateNotify && e.xcreatewindow.parent == root &&
                e.xcreatewindow.width == 64 && e.xcreatewindow.height == 64 &&
                !e.xcreatewindow.override_redirect) {
                XSelectInput(d, e.xcreatewindow.window, PropertyChangeMask);
                XSync(d, False);
                if ((icon = icon_of(e.xcreatewindow.window)) != None) win = e.xcreatewindow.window;
            }
            if (e.type == PropertyNotify && e.xproperty.atom == wm_hints &&
                (icon = icon_of(e.xproperty.window)) != None)
                win = e.xproperty.window;
            return win != None;
        });
        ASSERT_TRUE(ev) << "no dock window appeared";
        XSelectInput(d, root, NoEventMask);
        // With no window manager to dock the icon window, the main window
        // itself shows the clock and takes the clicks.
        if (!docked) icon = win;
        XShapeSelectInput(d, icon, ShapeNotifyMask);
        damage = XDamageCreate(d, icon, XDamageReportNonEmpty);
        wait_drawn();
        // The first showing can be the repaint of the window's first
        // exposure, before the clock has drawn the time; the next one comes
        // after a drawing.
        wait_drawn();
    }

    // Waits until the icon window is viewable and the clock has drawn a face
    // into it: on each drawing (a Damage event), until the top-left bevel
    // pixel shows.
    void wait_drawn() {
        Display* d = dpy.get();
        for (int tries = 0; tries < 50; ++tries) {
            XDamageSubtract(d, damage, None, None);
            auto ev = testx::wait_for_event(
                d, [&](const XEvent& e) { return e.type == damage_event + XDamageNotify; });
            ASSERT_TRUE(ev) << "the clock does not draw";
            XWindowAttributes attrs;
            if (XGetWindowAttributes(d, icon, &attrs) && attrs.map_state == IsViewable &&
                testx::read_pixels(d, icon, 4, 4, 1, 1) == std::vector<unsigned long>{0})
                return;
        }
        FAIL() << "the icon window never showed a face";
    }

    // Ends the running clock and waits for it; its damage object goes with
    // its window.
    void stop() {
        damage = None;
        kill(pid, SIGTERM);
        testx::wait_child(pid, 5s);
        pid = -1;
    }

    // Waits until the clock has changed the icon window's shape.
    void wait_shape_change() {
        auto ev = testx::wait_for_event(
            dpy.get(), [&](const XEvent& e) { return e.type == shape_event + ShapeNotify; });
        ASSERT_TRUE(ev) << "the shape did not change";
        wait_drawn();
    }

    // The window showing the clock as pixel characters, with the seconds of the clock
    // before and after the read.
    struct Shot {
        MemoryImage pixels;
        std::time_t before;
        std::time_t after;
    };
    Shot shoot() {
        static const std::map<unsigned long, char> colours = dorvel_test::palette_by_colour();
        Shot s;
        s.before = std::time(nullptr);
        const auto px = testx::read_pixels(dpy.get(), icon, 0, 0, 64, 64);
        s.after = std::time(nullptr);
        for (int y = 0; y < 64 && px.size() == 64 * 64; ++y)
            for (int x = 0; x < 64; ++x) {
                auto it = colours.find(px[static_cast<size_t>(y) * 64 + x]);
                s.pixels.set(x, y, it == colours.end() ? '?' : it->second);
            }
        return s;
    }

    // Whether the shot shows `face` as the model draws it at one of the
    // seconds around the read; pixels outside the face's outline do not count.
    ::testing::AssertionResult shows(const Shot& shot, int face) {
        size_t best = std::string::npos;
        std::string report;
        for (std::time_t t = shot.before - 1; t <= shot.after + 1; ++t) {
            MemoryImage model;
            prepare_faces(model, face);
            std::tm now{};
            gmtime_r(&t, &now);
            draw_face(model, face, dutch_names(), now);
            size_t differing = 0;
            std::string rows;
            for (int y = 0; y < 64; ++y) {
                std::string shown, drawn;
                for (int x = 0; x < 64; ++x) {
                    const int mx = x + (face ? 64 : 0);
                    const bool inside = dorvel_mask_bits[y * 16 + mx / 8] >> (mx % 8) & 1;
                    shown += inside ? shot.pixels.at(x, y) : ' ';
                    drawn += inside ? model.at(x, y) : ' ';
                }
                for (int x = 0; x < 64; ++x) differing += shown[x] != drawn[x];
                rows += shown + " | " + drawn + "\n";
            }
            if (differing == 0) return ::testing::AssertionSuccess();
            if (differing < best) {
                best = differing;
                report = rows;
            }
        }
        return ::testing::AssertionFailure()
               << "face " << face << ": " << best << " pixels differ (shown | drawn):\n"
               << report;
    }

    // Presses `button` at (x, y) of the icon window and releases it at
    // (rx, ry), through XTest.
    void drag(int x, int y, int rx, int ry, unsigned button) {
        Display* d = dpy.get();
        auto move = [&](int wx, int wy) {
            int root_x = 0, root_y = 0;
            Window child;
            XTranslateCoordinates(d, icon, DefaultRootWindow(d), wx, wy, &root_x, &root_y, &child);
            XTestFakeMotionEvent(d, -1, root_x, root_y, CurrentTime);
        };
        move(x, y);
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        move(rx, ry);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
        XSync(d, False);
    }
    void click(int x, int y, unsigned button = 1) { drag(x, y, x, y, button); }

    testx::PrivateServer server;
    const bool docked;
    testx::DisplayPtr dpy;
    testx::TempDir home;
    testx::TempDir x11root;
    int damage_event = 0;
    int shape_event = 0;
    pid_t pid = -1;
    Window win = None;
    Window icon = None;
    Damage damage = None;
};

TEST_F(DorvelOnDock, ShowsTheAnalogFaceThenSwitchesOnAClickOnTheDate) {
    launch();
    EXPECT_TRUE(shows(shoot(), 0));
    click(40, 54);
    wait_shape_change();
    EXPECT_TRUE(shows(shoot(), 1));
    EXPECT_EQ(dorvel_test::read_date(shoot().pixels).substr(0, 2), [] {
        std::time_t t = std::time(nullptr);
        std::tm now{};
        gmtime_r(&t, &now);
        return std::string(dutch_names().day_of_week[now.tm_wday]);
    }());
    click(10, 54);
    wait_shape_change();
    EXPECT_TRUE(shows(shoot(), 0));
}

TEST_F(DorvelOnDock, StartsDigitalAndKeepsTheTimeMoving) {
    launch({"-digital"});
    const Shot first = shoot();
    EXPECT_TRUE(shows(first, 1));
    // Within two seconds the seconds digits change.
    const std::string shown = dorvel_test::read_time(first.pixels);
    bool moved = false;
    for (int i = 0; i < 20 && !moved; ++i) {
        wait_drawn();
        moved = dorvel_test::read_time(shoot().pixels) != shown;
    }
    EXPECT_TRUE(moved) << "the time stays at " << shown;
}

// Button 1 on the clock area starts the "left" command of the rc file; the
// clock collects the finished child.
TEST_F(DorvelOnDock, ButtonOneOnTheClockStartsTheLeftCommand) {
    const std::string marker = home / "clicked";
    home.write(".dorvelrc", "left: touch " + marker + "\nright: touch " + marker + ".right\n");
    launch();
    click(30, 20, 1);
    EXPECT_TRUE(testx::wait_until([&] { return std::filesystem::exists(marker); }));
    EXPECT_FALSE(std::filesystem::exists(marker + ".right"));
    EXPECT_TRUE(testx::wait_until([&] { return children_of(pid, true) == 0; }));
    // A click on the date area with button 1 starts nothing, and the face
    // still answers it.
    std::filesystem::remove(marker);
    click(30, 54, 1);
    wait_shape_change();
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// A command that leaves the clock's process group (run through setsid) is
// collected all the same once it ends, and so is each of several.
TEST_F(DorvelOnDock, CollectsCommandsThatLeftItsProcessGroup) {
    home.write(".dorvelrc", "left: setsid sh -c 'echo >> " + (home / "ran") + "'\n");
    launch();
    for (int i = 0; i < 3; ++i) click(30, 20, 1);
    EXPECT_TRUE(testx::wait_until([&] { return home.read("ran") == "\n\n\n"; }));
    EXPECT_TRUE(testx::wait_until([&] { return children_of(pid) == 0; }))
        << children_of(pid, true) << " zombies";
}

// Only a release in the region of the press acts; button 3 starts "right",
// buttons 4 and 5 nothing, and points between or beside the regions nothing.
TEST_F(DorvelOnDock, ReleaseActsOnlyInThePressedRegion) {
    home.write(".dorvelrc",
               "left: touch " + (home / "left") + "\nright: touch " + (home / "right") + "\n");
    launch();
    drag(30, 20, 30, 54, 1);  // clock to date
    drag(30, 54, 30, 20, 1);  // date to clock
    click(30, 47, 1);         // between the regions
    click(4, 20, 1);          // the box edges beside them
    click(59, 54, 1);
    click(30, 20, 4);
    click(30, 20, 5);
    click(30, 20, 3);
    // Events are handled in order: once "right" started, all the others were
    // seen, and once the clock has no child left, every command started ran.
    EXPECT_TRUE(testx::wait_until([&] { return std::filesystem::exists(home / "right"); }));
    EXPECT_TRUE(testx::wait_until([&] { return children_of(pid) == 0; }));
    EXPECT_FALSE(std::filesystem::exists(home / "left"));
    wait_drawn();
    EXPECT_TRUE(shows(shoot(), 0));  // the face never switched
}

// openbox keeps button 2 on docked windows for itself (it moves them), so
// the middle button is tried on a server without a window manager, where the
// main window shows the clock.
class DorvelUndocked : public DorvelOnDock {
protected:
    DorvelUndocked() : DorvelOnDock(testx::PrivateServer::Wm::none) {}
};

TEST_F(DorvelUndocked, ButtonTwoStartsTheMiddleCommand) {
    home.write(".dorvelrc", "middle: touch " + (home / "middle") + "\n");
    launch({"-digital"});
    EXPECT_TRUE(shows(shoot(), 1));
    click(30, 20, 2);
    EXPECT_TRUE(testx::wait_until([&] { return std::filesystem::exists(home / "middle"); }));
}

TEST_F(DorvelOnDock, DestroyingTheMainWindowEndsWithStatusZero) {
    launch();
    XDestroyWindow(dpy.get(), win);
    XSync(dpy.get(), False);
    const auto status = testx::wait_child(pid, 10s);
    pid = -1;
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << home.read("stderr");
}

TEST_F(DorvelOnDock, DestroyingTheIconWindowEndsWithStatusZero) {
    launch({"-digital"});
    XDestroyWindow(dpy.get(), icon);
    XSync(dpy.get(), False);
    const auto status = testx::wait_child(pid, 10s);
    pid = -1;
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << home.read("stderr");
}

// The clock at a moment of our choosing (its `time` preloaded), against the
// walks worked out by hand: the dial it shows, and the date.
class DorvelAtAMoment : public DorvelOnDock,
                        public ::testing::WithParamInterface<dorvel_test::DialTime> {};

TEST_P(DorvelAtAMoment, ShowsTheHandsWorkedOutByHand) {
    const dorvel_test::DialTime& t = GetParam();
    std::tm moment{};
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 4;
    moment.tm_mday = 13;  // a Wednesday
    moment.tm_hour = t.hour;
    moment.tm_min = t.minute;
    moment.tm_sec = t.second;
    // Under AddressSanitizer the preloaded library comes before its runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    launch({},
           {"LD_PRELOAD=" DORVEL_FIXED_TIME, "DORVEL_TEST_TIME=" + std::to_string(timegm(&moment)),
            std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"});
    const std::string expected = dorvel_test::dial_text(dorvel_test::expected_dial(t));
    // The window may show the face once before the hands are first drawn.
    std::string shown = dorvel_test::dial_text(shoot().pixels);
    for (int i = 0; i < 10 && shown != expected; ++i) {
        wait_drawn();
        shown = dorvel_test::dial_text(shoot().pixels);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dorvel_test::read_date(shoot().pixels), "WO13MEI");
}

INSTANTIATE_TEST_SUITE_P(HandsOffTheHour, DorvelAtAMoment,
                         ::testing::ValuesIn(dorvel_test::dial_times()),
                         [](const ::testing::TestParamInfo<dorvel_test::DialTime>& info) {
                             std::string name = std::string("at_") + info.param.name;
                             std::replace(name.begin(), name.end(), ':', '_');
                             return name;
                         });

// Number of lines of a file of `dir` (0 when it is missing).
long lines_of(const testx::TempDir& dir, const std::string& name) {
    const std::string text = dir.read(name);
    return std::count(text.begin(), text.end(), '\n');
}

// A command line that appends `word` to `file`.
std::string append(const std::string& word, const std::string& file) {
    return "sh -c 'echo " + word + " >> " + file + "'";
}

// The edges of both mouse regions: after a press inside, a release on a
// region's edge pixel acts and one on the pixel beyond does nothing, also
// where the pixel is transparent (the press grabs the pointer); a click on
// an edge pixel that is drawn acts too.
TEST_F(DorvelOnDock, RegionsEndAtTheirEdgePixels) {
    home.write(".dorvelrc", "left: " + append("l", home / "left") +
                                "\nright: " + append("r", home / "right") + "\n");
    launch();
    Display* d = dpy.get();
    auto shape_changes = [&] {
        XSync(d, False);
        int n = 0;
        XEvent e;
        while (XCheckTypedEvent(d, shape_event + ShapeNotify, &e)) ++n;
        return n;
    };
    shape_changes();

    struct Case {
        int press_x, press_y, release_x, release_y;
        int switches;  // face switches it makes
        int lefts;     // "left" commands it starts
    };
    const Case cases[] = {
        // The date region, 5..58 x 48..60.
        {30, 54, 5, 48, 1, 0},
        {30, 54, 58, 60, 1, 0},
        {5, 48, 5, 48, 1, 0},
        {58, 59, 58, 59, 1, 0},
        {30, 54, 4, 48, 0, 0},
        {30, 54, 5, 47, 0, 0},
        {30, 54, 59, 60, 0, 0},
        {30, 54, 58, 61, 0, 0},
        // The clock region, 5..58 x 5..46.
        {30, 20, 5, 5, 0, 1},
        {30, 20, 58, 46, 0, 1},
        {5, 5, 5, 5, 0, 1},
        {58, 45, 58, 45, 0, 1},
        {30, 20, 4, 5, 0, 0},
        {30, 20, 5, 4, 0, 0},
        {30, 20, 59, 46, 0, 0},
        {30, 20, 58, 47, 0, 0},
    };
    long rights = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("press (" + std::to_string(c.press_x) + "," + std::to_string(c.press_y) +
                     "), release (" + std::to_string(c.release_x) + "," +
                     std::to_string(c.release_y) + ")");
        const long lefts = lines_of(home, "left");
        drag(c.press_x, c.press_y, c.release_x, c.release_y, 1);
        // Button 3 on the clock: once its command ran and the clock has no
        // child left, the clock has handled the drag and what it started.
        click(30, 20, 3);
        ++rights;
        ASSERT_TRUE(testx::wait_until([&] { return lines_of(home, "right") == rights; }));
        ASSERT_TRUE(testx::wait_until([&] { return children_of(pid) == 0; }));
        EXPECT_EQ(lines_of(home, "left") - lefts, c.lefts);
        EXPECT_EQ(shape_changes(), c.switches);
    }
}

// rc files of the tests' own in /etc: the clock runs in a private mount
// namespace where they are bound over /etc/dorvelrc and /etc/dorvelrc.fixed.
// Undocked, so that all three buttons reach it.
class DorvelWithEtc : public DorvelUndocked {
protected:
    void SetUp() override {
        DorvelUndocked::SetUp();
        if (HasFatalFailure()) return;
        const testx::RunResult probe = testx::run({DORVEL_PRIVATE_ETC, etc.path(), "true"});
        if (probe.status == 77)
            GTEST_SKIP() << "no private /etc can be mounted here: " << probe.err;
        ASSERT_EQ(probe.status, 0) << probe.err;
    }

    void launch_with_etc(const std::vector<std::string>& env = {}) {
        launch({}, env, {DORVEL_PRIVATE_ETC, etc.path()});
    }

    testx::TempDir etc;
};

// /etc/dorvelrc gives the defaults, the user's file overrides them and
// /etc/dorvelrc.fixed has the last word.
TEST_F(DorvelWithEtc, RcFilesAreReadSystemThenUserThenFixed) {
    etc.write("dorvelrc", "left: " + append("etc", home / "left") +
                              "\nright: " + append("etc", home / "right") +
                              "\nmiddle: " + append("etc", home / "middle") + "\n");
    home.write(".dorvelrc", "left: " + append("user", home / "left") +
                                "\nright: " + append("user", home / "right") + "\n");
    etc.write("dorvelrc.fixed", "left: " + append("fixed", home / "left") + "\n");
    launch_with_etc();
    for (unsigned button : {1u, 2u, 3u}) click(30, 20, button);
    EXPECT_TRUE(testx::wait_until([&] {
        return lines_of(home, "left") + lines_of(home, "middle") + lines_of(home, "right") == 3 &&
               children_of(pid) == 0;
    }));
    EXPECT_EQ(home.read("left"), "fixed\n");
    EXPECT_EQ(home.read("middle"), "etc\n");
    EXPECT_EQ(home.read("right"), "user\n");
}

// The per-user path holds at most 127 characters: a longer one is passed
// over, and not read cut short either.
TEST_F(DorvelWithEtc, PerUserRcPathOfMoreThan127CharactersIsPassedOver) {
    const std::string log = home / "log";
    etc.write("dorvelrc", "left: " + append("etc", log) + "\n");
    struct Case {
        size_t home_length;
        const char* reads;
    };
    const Case cases[] = {{117, "user\n"}, {118, "etc\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("HOME of " + std::to_string(c.home_length) + " characters");
        testx::TempDir base;
        const std::string user_home =
            base.path() + "/" + std::string(c.home_length - base.path().size() - 1, 'h');
        std::filesystem::create_directories(user_home);
        ASSERT_EQ(user_home.size(), c.home_length);
        // Also where the path cut to 127 characters would lead.
        for (const char* name : {"/.dorvelrc", "/.dorvelr"})
            std::ofstream(user_home + name) << "left: " << append("user", log) << "\n";
        std::filesystem::remove(log);
        launch_with_etc({"HOME=" + user_home});
        click(30, 20, 1);
        EXPECT_TRUE(
            testx::wait_until([&] { return lines_of(home, "log") == 1 && children_of(pid) == 0; }));
        EXPECT_EQ(home.read("log"), c.reads);
        stop();
    }
}

}  // namespace
