// The dock window; see gelvorn.h. openXwindow follows a fixed order (display,
// image, colours, windows, properties, GC, shape, hints, map) because a window
// manager may look at the main window as soon as it is mapped, so everything
// it reads is set before.
#include "gelvorn.h"

#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps one off-screen master pixmap as the only picture and shows it by copying it into two
// shaped windows. openXwindow must run first, because it fills these globals and the other drawing
// calls pass them straight to Xlib. After that, drawing means copying rectangles within the master
// or from its mask, and nothing appears until a redraw copies the result to both windows. The
// mouse regions are a separate table that never touches the server, so they can be filled and
// queried at any time.
Display* display = nullptr;
int screen = 0;
Window Root = None;
Window win = None;
Window iconwin = None;
IconImage master_icon = {};
Pixmap pixmask = None;
GC NormalGC = nullptr;
unsigned long fore_pix = 0;
unsigned long back_pix = 0;
XSizeHints mysizehints = {};
XWMHints mywmhints = {};
MouseRegion mouse_region[8] = {};
const char* Geometry = "";

namespace {

constexpr long kEventMask =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask | StructureNotifyMask;

// The argument after the last "-display", or null when there is none.
const char* display_name(char* argv[]) {
    // Stays null without the option, and also when "-display" is the last argument, since the
    // entry after it is argv's closing null; XOpenDisplay then picks the default display.
    const char* name = nullptr;
    for (int i = 1; argv[0] && argv[i]; ++i)
        if (std::strcmp(argv[i], "-display") == 0) name = argv[i + 1];
    return name;
}

void copy_to_window(Window w, int x, int y) {
    // The copy below repaints from the window's origin, so exposures already queued for this
    // window would only cause repeated redraws.
    flush_expose(w);
    XCopyArea(display, master_icon.pixmap, w, NormalGC, x, y, master_icon.attributes.width,
              master_icon.attributes.height, 0, 0);
}

// The part of a copy inside the master image that is really copied.
CopyRect clip_to_master(int x, int y, int sx, int sy, int dx, int dy) {
    return clip_copy(static_cast<int>(master_icon.attributes.width),
                     static_cast<int>(master_icon.attributes.height),
                     CopyRect{x, y, sx, sy, dx, dy});
}

}  // namespace

void openXwindow(int argc, char* argv[], const char* const* pixmap_bytes,
                 const unsigned char* pixmask_bits, int pixmask_width, int pixmask_height) {
    const char* name = display_name(argv);
    display = XOpenDisplay(name);
    if (!display) {
        // XDisplayName turns a null name into the one XOpenDisplay tried, so the message names a
        // real display.
        std::fprintf(stderr, "%s: can't open display %s\n", argv[0], XDisplayName(name));
        std::exit(1);
    }
    screen = DefaultScreen(display);
    Root = RootWindow(display, screen);

    // Needs display and Root, both set just above.
    GetXPM(&master_icon, pixmap_bytes);

    mysizehints.flags = USSize | USPosition;
    mysizehints.x = 0;
    mysizehints.y = 0;

    // Both pixels must exist before the windows and the GC, which take them as border, background
    // and foreground.
    back_pix = GetColor("white");
    fore_pix = GetColor("black");

    int gravity = 0;
    XWMGeometry(display, screen, Geometry, nullptr, 1, &mysizehints, &mysizehints.x, &mysizehints.y,
                &mysizehints.width, &mysizehints.height, &gravity);
    // Only the position from XWMGeometry is kept; the size is fixed at 64 x 64 whatever the
    // geometry says.
    mysizehints.width = 64;
    mysizehints.height = 64;

    win = XCreateSimpleWindow(display, Root, mysizehints.x, mysizehints.y,
                              static_cast<unsigned>(mysizehints.width),
                              static_cast<unsigned>(mysizehints.height), 1, fore_pix, back_pix);
    iconwin = XCreateSimpleWindow(display, win, mysizehints.x, mysizehints.y,
                                  static_cast<unsigned>(mysizehints.width),
                                  static_cast<unsigned>(mysizehints.height), 1, fore_pix, back_pix);

    XSetWMNormalHints(display, win, &mysizehints);

    XClassHint classHint;
    classHint.res_name = argv[0];
    classHint.res_class = argv[0];
    XSetClassHint(display, win, &classHint);

    XSelectInput(display, win, kEventMask);
    XSelectInput(display, iconwin, kEventMask);

    XTextProperty name_property;
    if (XStringListToTextProperty(&argv[0], 1, &name_property) == 0) {
        std::fprintf(stderr, "%s: can't allocate window name\n", argv[0]);
        std::exit(1);
    }
    XSetWMName(display, win, &name_property);
    // The property now lives on the server, so the buffer Xlib allocated for it can go.
    XFree(name_property.value);

    XGCValues gcv;
    gcv.foreground = fore_pix;
    gcv.background = back_pix;
    // With this left on, every XCopyArea could queue GraphicsExpose or NoExpose events, which
    // arrive regardless of the event mask selected on the windows.
    gcv.graphics_exposures = False;
    NormalGC = XCreateGC(display, Root, GCForeground | GCBackground | GCGraphicsExposures, &gcv);

    pixmask = XCreateBitmapFromData(display, win, reinterpret_cast<const char*>(pixmask_bits),
                                    static_cast<unsigned>(pixmask_width),
                                    static_cast<unsigned>(pixmask_height));
    XShapeCombineMask(display, win, ShapeBounding, 0, 0, pixmask, ShapeSet);
    XShapeCombineMask(display, iconwin, ShapeBounding, 0, 0, pixmask, ShapeSet);

    mywmhints.initial_state = WithdrawnState;
    mywmhints.icon_window = iconwin;
    mywmhints.icon_x = mysizehints.x;
    mywmhints.icon_y = mysizehints.y;
    mywmhints.window_group = win;
    // Each flag marks a field set above as valid; a field without its flag is ignored by the
    // window manager.
    mywmhints.flags = StateHint | IconWindowHint | IconPositionHint | WindowGroupHint;
    XSetWMHints(display, win, &mywmhints);

    XSetCommand(display, win, argv, argc);
    XMapWindow(display, win);
}

void GetXPM(IconImage* wmgen, const char* const* pixmap_bytes) {
    wmgen->attributes.valuemask |= (XpmReturnPixels | XpmReturnExtensions);
    // The XPM library reads the data but declares it writable.
    const int err = XpmCreatePixmapFromData(display, Root, const_cast<char**>(pixmap_bytes),
                                            &wmgen->pixmap, &wmgen->mask, &wmgen->attributes);
    // Also ends the program on XpmColorError, where a pixmap was made but with substituted
    // colours.
    if (err != XpmSuccess) {
        std::fprintf(stderr, "Not enough free colorcells.\n");
        std::exit(1);
    }
}

unsigned long GetColor(const char* name) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, Root, &attributes);
    XColor color;
    // XParseColor fills in only the red, green and blue parts, so this 0 is what a failed lookup
    // returns.
    color.pixel = 0;
    if (!XParseColor(display, attributes.colormap, name, &color)) {
        std::fprintf(stderr, "wm.app: can't parse %s.\n", name);
    } else if (!XAllocColor(display, attributes.colormap, &color)) {
        std::fprintf(stderr, "wm.app: can't allocate %s.\n", name);
    }
    return color.pixel;
}

// Never blocks: the check returns False once no matching event is left, and events of other types
// or windows stay queued.
int flush_expose(Window w) {
    XEvent dummy;
    int i = 0;
    while (XCheckTypedWindowEvent(display, w, Expose, &dummy)) ++i;
    return i;
}

void RedrawWindow() { RedrawWindowXY(0, 0); }

void RedrawWindowXY(int x, int y) {
    copy_to_window(iconwin, x, y);
    copy_to_window(win, x, y);
}

void AddMouseRegion(int index, int left, int top, int right, int bottom) {
    if (index < 0 || index >= 8) return;
    // The struct order differs from the parameter order: left 5, top 10, right 20, bottom 30 is
    // stored as {1, 10, 30, 5, 20}.
    mouse_region[index] = MouseRegion{1, top, bottom, left, right};
}

int CheckMouseRegion(int x, int y) {
    // Where regions overlap, the lowest index wins: a point inside both 2 and 5 gives 2.
    for (int i = 0; i < 8; ++i) {
        const MouseRegion& r = mouse_region[i];
        if (r.enable && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return i;
    }
    return -1;
}

void copyXPMArea(int x, int y, int sx, int sy, int dx, int dy) {
    // In a master 64 pixels wide, copying 10 x 2 from (60, 0) to (0, 0) shrinks to 4 x 2. Clipping
    // first also keeps a negative size from turning into a huge unsigned one in the call below.
    const CopyRect c = clip_to_master(x, y, sx, sy, dx, dy);
    if (c.empty()) return;
    XCopyArea(display, master_icon.pixmap, master_icon.pixmap, NormalGC, c.x, c.y,
              static_cast<unsigned>(c.width), static_cast<unsigned>(c.height), c.dx, c.dy);
}

void copyXBMArea(int x, int y, int sx, int sy, int dx, int dy) {
    // The mask is one bit deep and the image is not, so a plain XCopyArea
    // between them is a protocol error that ends the program; the bitmap's
    // one plane is copied instead (set bits in the foreground, black, clear
    // bits in the background, white). An image without a mask has nothing
    // to copy.
    if (master_icon.mask == None) return;
    // The mask has the same size as the image, so the master's bounds fit the source here too.
    const CopyRect c = clip_to_master(x, y, sx, sy, dx, dy);
    if (c.empty()) return;
    XCopyPlane(display, master_icon.mask, master_icon.pixmap, NormalGC, c.x, c.y,
               static_cast<unsigned>(c.width), static_cast<unsigned>(c.height), c.dx, c.dy, 1);
}

void setMaskXY(int x, int y) {
    // ShapeSet replaces the previous shape, so offsets do not add up over calls; only the outline
    // moves, not the picture.
    XShapeCombineMask(display, win, ShapeBounding, x, y, pixmask, ShapeSet);
    XShapeCombineMask(display, iconwin, ShapeBounding, x, y, pixmask, ShapeSet);
}
