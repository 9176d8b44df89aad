// The dock window on a private X server: what a window manager reads from
// the main window, the shapes, the pixels both windows show, the copy rule of
// the master image, exposure handling and mouse regions. openXwindow fills
// process-wide globals, so each test opens its own window on its own server;
// the ways it ends the process are watched through the probe program.

// GoogleTest comes before Xlib, whose None macro would break its headers.
#include <gtest/gtest.h>
// clang-format off
#include "gelvorn.h"
// clang-format on
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "test_image.h"
#include "xserver.h"

namespace {

using gelvorn_test::TestImage;
using Pixels = std::vector<unsigned long>;
using Points = std::set<std::pair<int, int>>;

constexpr long kDockEvents = 0x2804C;

const std::vector<unsigned char> kFullMask =
    gelvorn_test::make_bitmap(64, 64, [](int, int) { return true; });
const std::vector<unsigned char> kTwoOutlines =
    gelvorn_test::make_bitmap(128, 64, gelvorn_test::two_outlines);

class DockWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ok());
        probe_ = server_.connect();
        ASSERT_TRUE(probe_);
    }

    // openXwindow with argv[0], "-display" and this test's server, then
    // `more` arguments.
    void open(const TestImage& image, const std::vector<unsigned char>& bits, int width, int height,
              const std::vector<std::string>& more = {},
              const std::string& argv0 = "/usr/local/bin/dorvel") {
        args_ = {argv0, "-display", server_.name()};
        args_.insert(args_.end(), more.begin(), more.end());
        argv_.clear();
        for (auto& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        openXwindow(static_cast<int>(args_.size()), argv_.data(), image.data(), bits.data(), width,
                    height);
        XSync(display, False);
    }

    Pixels window_pixels(Window w) { return testx::read_pixels(display, w, 0, 0, 64, 64); }

    // Points of the bounding shape of `w` as the test's own client reads it.
    Points shape_points(Window w) {
        int count = 0, ordering = 0;
        testx::XPtr<XRectangle> rects(
            XShapeGetRectangles(probe_.get(), w, ShapeBounding, &count, &ordering));
        Points points;
        for (int i = 0; i < count; ++i) {
            const XRectangle& r = rects.get()[i];
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) points.insert({x, y});
        }
        return points;
    }

    testx::PrivateServer server_;
    testx::DisplayPtr probe_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

// The set bits of the 128 x 64 outline bitmap with its origin at (ox, oy).
Points outline_points(int ox, int oy) {
    Points points;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (gelvorn_test::two_outlines(x, y)) points.insert({x + ox, y + oy});
    return points;
}

// What a window manager reads: the command line, class and name from the
// invocation, user position and size, a withdrawn start with the icon window.
TEST_F(DockWindowTest, MainWindowCarriesTheWindowManagerProperties) {
    TestImage image(100, 80);
    open(image, kTwoOutlines, 128, 64, {"plain word", "-digital", ""}, "./bin/dorvel");
    Display* dpy = probe_.get();

    char** command = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetCommand(dpy, win, &command, &count));
    EXPECT_EQ(std::vector<std::string>(command, command + count), args_);
    XFreeStringList(command);

    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(dpy, win, &hint));
    EXPECT_STREQ(hint.res_name, "./bin/dorvel");
    EXPECT_STREQ(hint.res_class, "./bin/dorvel");
    XFree(hint.res_name);
    XFree(hint.res_class);

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(dpy, win, &name));
    EXPECT_STREQ(name, "./bin/dorvel");
    XFree(name);

    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, win, &size, &supplied));
    EXPECT_EQ(size.flags, USPosition | USSize);
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
    EXPECT_EQ(size.width, 64);
    EXPECT_EQ(size.height, 64);

    testx::XPtr<XWMHints> wm(XGetWMHints(dpy, win));
    ASSERT_TRUE(wm);
    EXPECT_EQ(wm->flags, 0x5A);
    EXPECT_EQ(wm->flags & InputHint, 0);
    EXPECT_EQ(wm->initial_state, WithdrawnState);
    EXPECT_EQ(wm->icon_window, iconwin);
    EXPECT_EQ(wm->icon_x, 0);
    EXPECT_EQ(wm->icon_y, 0);
    EXPECT_EQ(wm->window_group, win);

    // No machine name: the workspace saver must not restart the dock clock.
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, win, XA_WM_CLIENT_MACHINE, 0, 64, False, AnyPropertyType, &type,
                       &format, &items, &after, &data);
    EXPECT_EQ(type, static_cast<Atom>(None));
    if (data) XFree(data);
}

TEST_F(DockWindowTest, WindowsAreNestedWithSizeBorderColoursAndEventMasks) {
    TestImage image(100, 80);
    open(image, kTwoOutlines, 128, 64);
    EXPECT_EQ(fore_pix, BlackPixel(display, screen));
    EXPECT_EQ(back_pix, WhitePixel(display, screen));

    struct Expected {
        Window w;
        Window parent;
        int map_state;
    };
    for (const Expected& e :
         {Expected{win, Root, IsViewable}, Expected{iconwin, win, IsUnmapped}}) {
        SCOPED_TRACE(e.w == win ? "win" : "iconwin");
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(display, e.w, &a));
        EXPECT_EQ(a.your_event_mask, kDockEvents);
        EXPECT_EQ(a.width, 64);
        EXPECT_EQ(a.height, 64);
        EXPECT_EQ(a.border_width, 1);
        EXPECT_EQ(a.x, 0);
        EXPECT_EQ(a.y, 0);
        EXPECT_EQ(a.map_state, e.map_state);
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned n = 0;
        ASSERT_TRUE(XQueryTree(display, e.w, &root, &parent, &children, &n));
        if (children) XFree(children);
        EXPECT_EQ(parent, e.parent);
    }
    EXPECT_EQ(Root, RootWindow(display, screen));
    EXPECT_EQ(screen, DefaultScreen(display));
}

// Unshaped, each window shows its black border around its white background;
// the icon window, mapped inside the main window, covers the main window's
// inside with its own border and background.
TEST_F(DockWindowTest, WindowsHaveBlackBordersAndWhiteBackgrounds) {
    TestImage image(100, 80);
    open(image, kFullMask, 64, 64);
    for (Window w : {win, iconwin})
        XShapeCombineMask(display, w, ShapeBounding, 0, 0, None, ShapeSet);
    constexpr unsigned long black = 0x000000, white = 0xFFFFFF;
    // The main window's border is at root (0,0)..(65,65), its inside from (1,1).
    auto root_pixel = [](int x, int y) {
        return testx::read_pixels(display, Root, x, y, 1, 1).at(0);
    };
    XClearWindow(display, win);
    XSync(display, False);
    struct Pixel {
        int x, y;
        unsigned long rgb;
    };
    for (const Pixel& p : {Pixel{0, 0, black}, Pixel{65, 30, black}, Pixel{30, 65, black},
                           Pixel{1, 1, white}, Pixel{64, 64, white}, Pixel{30, 30, white}}) {
        SCOPED_TRACE(testing::Message() << "main window, root " << p.x << "," << p.y);
        EXPECT_EQ(root_pixel(p.x, p.y), p.rgb);
    }
    XMapWindow(display, iconwin);
    XClearWindow(display, iconwin);
    XSync(display, False);
    for (const Pixel& p : {Pixel{1, 1, black}, Pixel{1, 40, black}, Pixel{40, 1, black},
                           Pixel{2, 2, white}, Pixel{64, 64, white}}) {
        SCOPED_TRACE(testing::Message() << "icon window, root " << p.x << "," << p.y);
        EXPECT_EQ(root_pixel(p.x, p.y), p.rgb);
    }
}

// The one GC draws black on white and has graphics exposures off: copies,
// also from outside the image and into the windows, queue no GraphicsExpose
// or NoExpose event.
TEST_F(DockWindowTest, CopiesQueueNoExposureEvents) {
    TestImage image(100, 80);
    open(image, kFullMask, 64, 64);
    XGCValues values{};
    ASSERT_TRUE(XGetGCValues(display, NormalGC, GCForeground | GCBackground | GCGraphicsExposures,
                             &values));
    EXPECT_EQ(values.foreground, fore_pix);
    EXPECT_EQ(values.background, back_pix);
    EXPECT_FALSE(values.graphics_exposures);

    copyXPMArea(0, 0, 20, 20, 10, 10);
    copyXPMArea(-10, -10, 30, 30, 50, 50);
    copyXPMArea(90, 70, 30, 30, 0, 0);
    RedrawWindow();
    RedrawWindowXY(50, 40);
    XSync(display, False);
    XEvent e;
    EXPECT_FALSE(XCheckTypedEvent(display, NoExpose, &e));
    EXPECT_FALSE(XCheckTypedEvent(display, GraphicsExpose, &e));
}

// Both windows take the bitmap as their bounding shape, at the offset given.
TEST_F(DockWindowTest, BothWindowsAreShapedByTheBitmapAtItsOffset) {
    TestImage image(100, 80);
    open(image, kTwoOutlines, 128, 64);
    {
        SCOPED_TRACE("as opened");
        EXPECT_EQ(shape_points(win), outline_points(0, 0));
        EXPECT_EQ(shape_points(iconwin), outline_points(0, 0));
    }
    for (auto [ox, oy] : {std::pair{-64, 0}, std::pair{0, 0}, std::pair{3, -5}}) {
        SCOPED_TRACE(testing::Message() << "setMaskXY " << ox << "," << oy);
        setMaskXY(ox, oy);
        XSync(display, False);
        EXPECT_EQ(shape_points(win), outline_points(ox, oy));
        EXPECT_EQ(shape_points(iconwin), outline_points(ox, oy));
    }
}

// The master image is the XPM data as given; both windows show its top-left
// 64 x 64 pixels after RedrawWindow, and RedrawWindowXY moves the origin.
TEST_F(DockWindowTest, RedrawShowsTheTopLeftOfTheMasterImageInBothWindows) {
    TestImage image(100, 80);
    open(image, kFullMask, 64, 64);
    EXPECT_EQ(master_icon.attributes.width, 100u);
    EXPECT_EQ(master_icon.attributes.height, 80u);
    EXPECT_EQ(master_icon.attributes.valuemask & (XpmReturnPixels | XpmReturnExtensions),
              static_cast<unsigned long>(XpmReturnPixels | XpmReturnExtensions));
    EXPECT_EQ(master_icon.mask, static_cast<Pixmap>(None));
    EXPECT_EQ(testx::read_pixels(display, master_icon.pixmap, 0, 0, 100, 80), image.pixels());

    RedrawWindow();
    XSync(display, False);
    EXPECT_EQ(window_pixels(win), image.pixels(0, 0, 64, 64));
    // Not a shift by a multiple of the stripes' period, as (30, 10) would be.
    RedrawWindowXY(31, 7);
    XSync(display, False);
    EXPECT_EQ(window_pixels(win), image.pixels(31, 7, 64, 64));

    // The icon window is the dock's to map; without a window manager the
    // test maps it inside the main window to read it. Its border puts its
    // last row and column outside its parent, where nothing can be read.
    XMapWindow(display, iconwin);
    RedrawWindow();
    XSync(display, False);
    auto icon_pixels = [] { return testx::read_pixels(display, iconwin, 0, 0, 63, 63); };
    EXPECT_EQ(icon_pixels(), image.pixels(0, 0, 63, 63));

    RedrawWindowXY(31, 7);
    XSync(display, False);
    EXPECT_EQ(icon_pixels(), image.pixels(31, 7, 63, 63));
}

// Every queued exposure of a window is dropped by one flush (and so by one
// redraw); the other window's stay queued.
TEST_F(DockWindowTest, FlushExposeDropsOnlyThatWindowsExposures) {
    TestImage image(100, 80);
    open(image, kFullMask, 64, 64);
    auto send_exposes = [&](Window w, int n) {
        for (int i = 0; i < n; ++i) {
            XEvent e{};
            e.xexpose.type = Expose;
            e.xexpose.window = w;
            e.xexpose.width = 64;
            e.xexpose.height = 64;
            XSendEvent(probe_.get(), w, False, ExposureMask, &e);
        }
        XSync(probe_.get(), False);
    };
    send_exposes(iconwin, 3);
    send_exposes(win, 2);
    XSync(display, False);
    EXPECT_EQ(flush_expose(iconwin), 3);
    EXPECT_EQ(flush_expose(iconwin), 0);
    EXPECT_GE(flush_expose(win), 2);

    send_exposes(iconwin, 4);
    send_exposes(win, 4);
    XSync(display, False);
    RedrawWindow();
    XEvent left;
    EXPECT_FALSE(XCheckTypedEvent(display, Expose, &left));
}

// Copies whose source or destination reach outside the image: the server's
// own XCopyArea, copyXPMArea and copy_area on an in-memory image agree.
TEST_F(DockWindowTest, CopyXPMAreaLeavesPixelsOutsideTheSourceAlone) {
    TestImage image(100, 80);
    open(image, kFullMask, 64, 64);
    const int w = 100, h = 80;
    const Pixmap pristine = XCreatePixmap(display, Root, w, h, DefaultDepth(display, screen));
    XCopyArea(display, master_icon.pixmap, pristine, NormalGC, 0, 0, w, h, 0, 0);

    struct Case {
        const char* name;
        CopyRect copy;
        bool raw;  // the server's XCopyArea takes these arguments as they are
    };
    const std::vector<Case> cases = {
        {"inside", {60, 64, 20, 9, 0, 0}, true},
        {"overlapping", {0, 0, 50, 50, 5, 3}, true},
        {"source left and above", {-7, -3, 20, 20, 40, 40}, true},
        {"source past the right and bottom", {90, 70, 20, 20, 3, 3}, true},
        {"destination outside in part", {0, 0, 30, 30, 85, 65}, true},
        {"destination left and above", {10, 10, 30, 30, -12, -5}, true},
        {"glyph cell wholly left of the image", {6 * (' ' - 'A'), 74, 6, 9, 5, 49}, true},
        {"glyph cell past the right edge", {6 * ('z' - 'A'), 74, 6, 9, 11, 49}, true},
        {"zero width", {10, 10, 0, 9, 0, 0}, false},
        {"negative size", {10, 10, -6, -9, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyRect& r = c.copy;
        Pixels model = image.pixels();
        copy_area(std::span<unsigned long>(model), w, h, r);
        if (c.raw) {
            XCopyArea(display, master_icon.pixmap, master_icon.pixmap, NormalGC, r.x, r.y,
                      static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), r.dx, r.dy);
            EXPECT_EQ(testx::read_pixels(display, master_icon.pixmap, 0, 0, w, h), model)
                << "server";
            XCopyArea(display, pristine, master_icon.pixmap, NormalGC, 0, 0, w, h, 0, 0);
        }
        copyXPMArea(r.x, r.y, r.width, r.height, r.dx, r.dy);
        EXPECT_EQ(testx::read_pixels(display, master_icon.pixmap, 0, 0, w, h), model)
            << "copyXPMArea";
        XCopyArea(display, pristine, master_icon.pixmap, NormalGC, 0, 0, w, h, 0, 0);
    }
    XFreePixmap(display, pristine);
}

// The mask of an image with transparent pixels copies into the image: set
// bits (opaque pixels) as black, clear bits as white.
TEST_F(DockWindowTest, CopyXBMAreaCopiesTheMaskIntoTheImage) {
    TestImage image(100, 80, true);
    open(image, kFullMask, 64, 64);
    ASSERT_NE(master_icon.mask, static_cast<Pixmap>(None));
    copyXBMArea(-2, 0, 10, 8, 50, 50);  // the two columns left of the image stay
    XSync(display, False);
    const Pixels got = testx::read_pixels(display, master_icon.pixmap, 50, 50, 10, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const int sx = x - 2;
            const unsigned long want = sx < 0              ? image.rgb(50 + x, 50 + y)
                                       : (sx + y) % 3 == 0 ? 0xFFFFFFul
                                                           : 0x000000ul;
            EXPECT_EQ(got[y * 10 + x], want);
        }
}

TEST_F(DockWindowTest, GetColorReportsNamesItCannotParse) {
    TestImage image(100, 80);
    open(image, kFullMask, 64, 64);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetColor("no-such-colour"), 0ul);
    EXPECT_EQ(GetColor("white"), WhitePixel(display, screen));
    EXPECT_EQ(GetColor("#FF0000"), 0xFF0000ul);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "wm.app: can't parse no-such-colour.\n");
}

// A window manager with a dock takes the icon window of the withdrawn main
// window and shows it whole; the redraw reaches it there.
TEST(DockedWindowTest, WindowManagerDocksTheIconWindow) {
    testx::PrivateServer server(testx::PrivateServer::Wm::openbox);
    ASSERT_TRUE(server.ok());
    auto probe = server.connect();
    TestImage image(100, 80);
    std::vector<std::string> args = {"dorvel", "-display", server.name()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    openXwindow(3, argv.data(), image.data(), kFullMask.data(), 64, 64);
    XSync(display, False);
    auto viewable = [&](Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(probe.get(), w, &a) && a.map_state == IsViewable;
    };
    ASSERT_TRUE(testx::wait_until([&] { return viewable(iconwin); }));
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(probe.get(), iconwin, &root, &parent, &children, &n));
    if (children) XFree(children);
    EXPECT_NE(parent, win);  // the dock holds it now
    RedrawWindow();
    XSync(display, False);
    EXPECT_EQ(testx::read_pixels(display, iconwin, 0, 0, 64, 64), image.pixels(0, 0, 64, 64));
}

// A point on an edge is inside; the lower index wins; indexes outside 0..7
// change nothing; re-adding an index moves it.
TEST(MouseRegionTest, FindsTheFirstRegionHoldingThePoint) {
    for (auto& r : mouse_region) r = MouseRegion{};
    EXPECT_EQ(CheckMouseRegion(10, 10), -1);
    AddMouseRegion(0, 5, 48, 58, 60);
    AddMouseRegion(1, 5, 5, 58, 46);
    AddMouseRegion(3, 0, 0, 63, 63);
    AddMouseRegion(2, 50, 40, 60, 50);
    AddMouseRegion(8, 0, 0, 63, 63);
    AddMouseRegion(-1, 0, 0, 63, 63);
    struct Case {
        int x, y, region;
    };
    const std::vector<Case> cases = {
        {5, 48, 0},  {58, 60, 0}, {30, 55, 0},  {5, 5, 1},    {58, 46, 1},
        {55, 45, 1}, {55, 47, 2}, {59, 30, 3},  {4, 30, 3},   {30, 47, 3},
        {0, 0, 3},   {63, 63, 3}, {64, 10, -1}, {-1, 10, -1}, {10, 64, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(CheckMouseRegion(c.x, c.y), c.region);
    }
    AddMouseRegion(3, 70, 70, 80, 80);
    EXPECT_EQ(CheckMouseRegion(0, 0), -1);
    EXPECT_EQ(CheckMouseRegion(80, 70), 3);
    EXPECT_EQ(mouse_region[3].enable, 1);
    for (int i : {4, 5, 6, 7}) EXPECT_EQ(mouse_region[i].enable, 0) << i;
}

// The ways openXwindow ends the process: message and status.
struct ExitCase {
    const char* name;
    std::vector<std::string> args;  // after argv[0]; "@" stands for the server's name
    std::vector<std::string> env;
    int status;
    std::string err;  // "@" stands for the server's name
    std::string out;
};

std::string fill(std::string text, const std::string& name) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
    return text;
}

TEST(OpenXwindowExitTest, DisplayNameAndFatalFailures) {
    testx::PrivateServer server;
    ASSERT_TRUE(server.ok());
    const std::string probe = GELVORN_PROBE;
    const std::vector<ExitCase> cases = {
        {"display cannot be opened",
         {"-display", ":65000"},
         {},
         1,
         probe + ": can't open display :65000\n",
         ""},
        {"the last -display counts",
         {"-display", ":65000", "x", "-display", "@"},
         {},
         0,
         "",
         "@\n"},
        {"the earlier one does not",
         {"-display", "@", "-display", ":65000"},
         {},
         1,
         probe + ": can't open display :65000\n",
         ""},
        {"-display last: the default display",
         {"-display", "@", "-display"},
         {"DISPLAY=:65001"},
         1,
         probe + ": can't open display :65001\n",
         ""},
        {"no -display: the default display", {"-digital"}, {"DISPLAY=@"}, 0, "", "@\n"},
        {"the word after -display is the name",
         {"-display", "-digital"},
         {},
         1,
         probe + ": can't open display -digital\n",
         ""},
        {"colour the server does not know",
         {"-display", "@"},
         {"GELVORN_PROBE_IMAGE=bad-colour"},
         1,
         "Not enough free colorcells.\n",
         ""},
        {"image data that is no image",
         {"-display", "@"},
         {"GELVORN_PROBE_IMAGE=broken"},
         1,
         "Not enough free colorcells.\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {probe};
        for (const auto& a : c.args) argv.push_back(fill(a, server.name()));
        std::vector<std::string> env;
        for (const auto& e : c.env) env.push_back(fill(e, server.name()));
        const auto r = testx::run(argv, env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, fill(c.err, server.name()));
        EXPECT_EQ(r.out, fill(c.out, server.name()));
    }
}

}  // namespace
