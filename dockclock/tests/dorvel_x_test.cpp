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

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

    // Starts the clock and waits until its docked icon window shows a face.
    void launch(const std::vector<std::string>& args = {}) {
        Display* d = dpy.get();
        const Window root = DefaultRootWindow(d);
        XSelectInput(d, root, SubstructureNotifyMask);
        XSync(d, False);
        std::vector<std::string> argv{DORVEL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        pid = testx::spawn(argv,
                           {"DISPLAY=" + server.name(), "HOME=" + home.path(),
                            "X11ROOT=" + x11root.path(), "TZ=UTC"},
                           "", home / "stderr");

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

}  // namespace
