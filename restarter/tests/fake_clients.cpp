// Hand-made X clients for the tests; see fake_clients.h.
#include "fake_clients.h"

#include <X11/Xutil.h>

namespace fake {

std::string command_property(const Words& words) {
    std::string bytes;
    for (const std::string& w : words) {
        bytes += w;
        // The NUL follows the last word too, so an empty word still leaves a byte: {"x", ""}
        // becomes x, NUL, NUL. An empty list gives no bytes at all.
        bytes += '\0';
    }
    return bytes;
}

// Elements are long because Xlib takes format 32 data as an array of long, even where long has 64
// bits.
std::vector<long> size_hints(int fields, int width_inc, int height_inc, int base_width,
                             int base_height, long flags) {
    // The full layout, cut to `fields` (a shorter one stands for a broken
    // property).
    std::vector<long> hints(18, 0);
    hints[0] = flags;
    hints[9] = width_inc;
    hints[10] = height_inc;
    hints[15] = base_width;
    hints[16] = base_height;
    // With 15 fields, indices 0 to 14 stay and the base size at 15 and 16 is lost, whatever
    // `flags` says; with 10, the height increment at index 10 goes too.
    hints.resize(static_cast<size_t>(fields));
    return hints;
}

namespace {

constexpr int kBorderLeft = 4, kBorderTop = 22;  // where a frame puts its client

Window window(Display* dpy, Window parent, int x, int y, unsigned w, unsigned h) {
    return XCreateSimpleWindow(dpy, parent, x, y, w, h, 0, 0, 0);
}

}  // namespace

void set_wm_state(Display* dpy, Window w) {
    Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    // The second element is the icon window, here none.
    long state[2] = {NormalState, None};
    XChangeProperty(dpy, w, wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
}

void set_properties(Display* dpy, Window w, const Recipe& recipe) {
    if (recipe.machine) {
        // XChangeProperty counts elements, not bytes: "ab" in format 16 is 2 / 2 = 1 element. The
        // format must be at least 8, or the division below is by zero.
        int unit = recipe.machine_format / 8;
        XChangeProperty(dpy, w, XA_WM_CLIENT_MACHINE, XInternAtom(dpy, recipe.machine_type, False),
                        recipe.machine_format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(recipe.machine->data()),
                        static_cast<int>(recipe.machine->size()) / unit);
    }
    if (recipe.command) {
        XChangeProperty(dpy, w, XA_WM_COMMAND, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(recipe.command->data()),
                        static_cast<int>(recipe.command->size()));
    }
    if (recipe.hints) {
        XChangeProperty(dpy, w, XA_WM_NORMAL_HINTS, XInternAtom(dpy, recipe.hints_type, False), 32,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(recipe.hints->data()),
                        static_cast<int>(recipe.hints->size()));
    }
}

Made make_client(Display* dpy, const Recipe& recipe) {
    Window root = DefaultRootWindow(dpy);
    Made made{};
    if (recipe.managed == Managed::no || recipe.managed == Managed::in_place) {
        made.top = made.client = window(dpy, root, recipe.x, recipe.y, recipe.width, recipe.height);
    } else {
        // The border is on both sides and below, the title height only on top: a 100x50 client
        // gets a 108x76 frame.
        unsigned fw = recipe.width + 2 * kBorderLeft, fh = recipe.height + kBorderTop + kBorderLeft;
        made.top = window(dpy, root, recipe.x, recipe.y, fw, fh);
        Window parent = made.top;
        // The inner window covers the whole frame, so the client sits at the same offset as with a
        // single frame.
        if (recipe.managed == Managed::deep) parent = window(dpy, made.top, 0, 0, fw, fh);
        // As a window manager does: the client starts on the root window and
        // is then moved into the frame.
        made.client = window(dpy, root, 0, 0, recipe.width, recipe.height);
        XReparentWindow(dpy, made.client, parent, kBorderLeft, kBorderTop);
        XMapWindow(dpy, made.client);
        if (parent != made.top) XMapWindow(dpy, parent);
    }
    set_properties(dpy, made.client, recipe);
    if (recipe.managed != Managed::no && recipe.managed != Managed::bare_frame)
        set_wm_state(dpy, made.client);
    // Until the top-level window is mapped, a framed client is mapped but not viewable.
    if (recipe.map) XMapWindow(dpy, made.top);
    // Requests are buffered; without this round trip another connection could look before the
    // windows and properties exist.
    XSync(dpy, False);
    return made;
}

}  // namespace fake
