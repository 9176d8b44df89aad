// varnicle_snapshot: the demo's camera. Waits for a mapped top-level window
// with the given title, lets it finish drawing (two equal grabs in a row),
// writes its picture as PNG through gdk-pixbuf and, with --close, asks it to
// close with WM_DELETE_WINDOW as a window manager would.
//
//   varnicle_snapshot TITLE OUT.png [--close]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// The three deleters let unique_ptr release the C handles on every return path. In main the
// display is declared before the pixbuf, so the connection is the last of the two to go.
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct ImageDestroyer {
    void operator()(XImage* i) const { XDestroyImage(i); }
};
struct PixbufUnref {
    void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};

// The bytes of the window's name are taken as stored, with no conversion from the property's
// encoding, so a title matches only when the argument holds the same bytes. The text is copied by
// its length before XFree gives the property back to Xlib.
std::optional<std::string> title_of(Display* dpy, Window w) {
    XTextProperty prop{};
    if (!XGetWMName(dpy, w, &prop) || !prop.value) return std::nullopt;
    std::string title(reinterpret_cast<char*>(prop.value), prop.nitems);
    XFree(prop.value);
    return title;
}

// The viewable window titled `title` among the root's children and theirs
// (a window manager's frame holds the client one level down).
Window find_window(Display* dpy, Window parent, const std::string& title, int depth) {
    Window root_ret, parent_ret, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, parent, &root_ret, &parent_ret, &children, &count)) return None;
    Window found = None;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs;
        // A window is viewable only when all its ancestors are mapped, so skipping an unviewable
        // one together with its children loses no match.
        if (!XGetWindowAttributes(dpy, children[i], &attrs) || attrs.map_state != IsViewable)
            continue;
        // A window without a name gives nullopt, which equals no string, not even an empty TITLE.
        // A window is tested before its own children, so a frame with the same title wins over the
        // client inside it.
        if (title_of(dpy, children[i]) == title)
            found = children[i];
        else if (depth > 0)
            found = find_window(dpy, children[i], title, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

std::vector<unsigned char> grab(Display* dpy, Window w, int& width, int& height) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs)) return {};
    // Only the part on the screen can be read.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, w, attrs.root, 0, 0, &x, &y, &child);
    // Cuts off what hangs over the right edge: an 800 pixel wide window at x = 1500 on a 1920
    // pixel screen gives min(800, 420) = 420. The height is cut in the same way at the bottom.
    width = std::min(attrs.width, WidthOfScreen(attrs.screen) - std::max(x, 0));
    height = std::min(attrs.height, HeightOfScreen(attrs.screen) - std::max(y, 0));
    if (width <= 0 || height <= 0) return {};
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap));
    if (!image) return {};
    // Three bytes a pixel with no padding between rows; main relies on this when it passes width *
    // 3 as the row stride. The cast makes the product std::size_t instead of int.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(image.get(), x, y);
            unsigned char* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Red is read from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: pixel
            // 0x336699 becomes the bytes 0x33, 0x66, 0x99.
            out[0] = (p >> 16) & 0xff;
            out[1] = (p >> 8) & 0xff;
            out[2] = p & 0xff;
        }
    return rgb;
}

void ask_to_close(Display* dpy, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. It is a request only: the program decides whether to close.
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: varnicle_snapshot TITLE OUT.png [--close]\n");
        return 2;
    }
    const std::string title = argv[1];
    const char* out = argv[2];
    const bool close = argc > 3 && std::strcmp(argv[3], "--close") == 0;

    std::unique_ptr<Display, DisplayCloser> dpy(XOpenDisplay(nullptr));
    if (!dpy) {
        std::fprintf(stderr, "varnicle_snapshot: cannot open display\n");
        return 1;
    }
    // One deadline covers both waits. A window that appears after 18 seconds has about 2 left to
    // settle; after that the latest grab is used even if the picture still changes.
    const auto deadline = clock_type::now() + std::chrono::seconds(20);
    Window w = None;
    // Depth 2 searches three levels: the root's children with 2, their children with 1 and the
    // next level with 0.
    while (!(w = find_window(dpy.get(), DefaultRootWindow(dpy.get()), title, 2))) {
        if (clock_type::now() > deadline) {
            std::fprintf(stderr, "varnicle_snapshot: no window titled \"%s\"\n", title.c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Drawn when two grabs a little apart agree.
    int width = 0, height = 0;
    std::vector<unsigned char> last = grab(dpy.get(), w, width, height);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<unsigned char> now = grab(dpy.get(), w, width, height);
        // Two failed grabs are both empty and would compare equal, so the second test keeps them
        // from counting as a finished picture. The comparison must come before `now` is moved into
        // `last`.
        bool settled = now == last && !now.empty();
        last = std::move(now);
        if (settled || clock_type::now() > deadline) break;
    }
    if (last.empty()) {
        std::fprintf(stderr, "varnicle_snapshot: cannot read the window\n");
        return 1;
    }

    // The pixbuf borrows the bytes of `last` and has no destroy function, so `last` must stay
    // alive and unchanged until the save is done.
    std::unique_ptr<GdkPixbuf, PixbufUnref> pixbuf(gdk_pixbuf_new_from_data(
        last.data(), GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3, nullptr, nullptr));
    GError* error = nullptr;
    if (!gdk_pixbuf_save(pixbuf.get(), out, "png", &error, nullptr)) {
        std::fprintf(stderr, "varnicle_snapshot: %s: %s\n", out, error ? error->message : "");
        if (error) g_error_free(error);
        return 1;
    }
    // Comes after the save, so a picture that could not be written leaves the window open.
    if (close) ask_to_close(dpy.get(), w);
    return 0;
}
