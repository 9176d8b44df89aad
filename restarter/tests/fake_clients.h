// Test helper: X clients made by hand. A "client" is a window with the
// properties a real client would set (WM_CLIENT_MACHINE, WM_COMMAND,
// WM_NORMAL_HINTS) written directly, optionally managed the way a window
// manager does it: WM_STATE on the client, and the client reparented into a
// frame window. Start at `make_client`.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

namespace fake {

using Words = std::vector<std::string>;

// The bytes of a WM_COMMAND property: every word followed by a NUL.
std::string command_property(const Words& words);

// A WM_NORMAL_HINTS property of the first `fields` longs (15: the older form
// without base size and gravity; 18: the full one; fewer: a broken one) with
// these increments and base size and the given flags field.
std::vector<long> size_hints(int fields, int width_inc, int height_inc, int base_width,
                             int base_height, long flags = PResizeInc | PBaseSize);

enum class Managed {
    no,          // a top-level window without WM_STATE
    in_place,    // WM_STATE on the top-level window itself
    framed,      // reparented into a frame; WM_STATE on the client
    deep,        // frame, then an inner window, then the client with WM_STATE
    bare_frame,  // reparented into a frame, but no WM_STATE anywhere
};

struct Recipe {
    int x = 10, y = 20;                 // of the top-level window (the frame when there is one)
    unsigned width = 100, height = 50;  // of the client window
    std::optional<std::string> machine = "alpha";
    const char* machine_type = "STRING";
    int machine_format = 8;
    std::optional<std::string> command = command_property({"prog", "-n", "work"});
    std::optional<std::vector<long>> hints = std::nullopt;
    const char* hints_type = "WM_SIZE_HINTS";
    Managed managed = Managed::no;
    bool map = false;
};

struct Made {
    Window top;     // the child of the root window
    Window client;  // the window carrying the properties
};

// Puts WM_STATE (NormalState) on `w`, as a window manager marks a client.
void set_wm_state(Display* dpy, Window w);

// Writes the properties of `recipe` (machine, command, hints) on `w`.
void set_properties(Display* dpy, Window w, const Recipe& recipe);

// Makes the windows of `recipe` on the default screen and syncs, so that they
// exist for every other connection when it returns.
Made make_client(Display* dpy, const Recipe& recipe);

}  // namespace fake
