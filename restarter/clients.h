// The X side of the workspace saver: lists the top-level windows of a screen
// and reads, for each, the client record that the script is made of (see
// script.h). Start at `gather_clients`.
//
// `top_level_windows` and `gather_clients` put an X error handler in place
// while they run (and restore the one before), so that a window destroyed
// between the listing and its queries is skipped like any window that fails a
// query, instead of the X library's default handler ending the process with
// half a script. `client_window` and `command_words` install none.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "script.h"

namespace lunket {

// The window under `top` that carries WM_STATE: `top` itself when it does,
// else the first found among its descendants, where each window's children
// are all checked before the search goes down into the first of them, then
// into the next (XmuClientWindow's order); `top` when none does. Needs no more
// stack however deep the tree.
Window client_window(Display* dpy, Window top);

// The words of the client's WM_COMMAND, read whole however long: absent when
// the property is missing or not a STRING of format 8; words end with a NUL,
// the last one may lack it; no words for an empty property.
std::optional<std::vector<std::string>> command_words(Display* dpy, Window client);

// The children of `root`, bottom-most first; absent when XQueryTree fails.
std::optional<std::vector<Window>> top_level_windows(Display* dpy, Window root);

// The clients of this host among the top-level windows `tops`, in their order.
// For each top-level window the client window is the one `client_window`
// finds (the window itself when none below carries WM_STATE). A window is
// left out when its client has no WM_CLIENT_MACHINE of type STRING and
// format 8 that `host` matches, no readable WM_COMMAND, when a query fails
// or when any X error comes while it is read. The size is the client
// window's, the position the top-level window's.
std::vector<Client> gather_clients(Display* dpy, const std::vector<Window>& tops, const Host& host);

}  // namespace lunket
