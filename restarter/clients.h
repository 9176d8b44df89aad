// The X side of the workspace saver: lists the top-level windows of a screen
// and reads, for each, the client record that the script is made of (see
// script.h). Start at `gather_clients`.
//
// Both functions put an X error handler in place while they run (and restore
// the one before), so that a window destroyed between the listing and its
// queries is skipped like any window that fails a query, instead of the X
// library's default handler ending the process with half a script.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "script.h"

namespace lunket {

// The children of `root`, bottom-most first; absent when XQueryTree fails.
std::optional<std::vector<Window>> top_level_windows(Display* dpy, Window root);

// The clients of this host among the top-level windows `tops`, in their order.
// For each top-level window the client window is the one XmuClientWindow
// finds (the window itself when none below carries WM_STATE). A window is
// left out when its client has no WM_CLIENT_MACHINE of type STRING and
// format 8 that `host` matches, no readable WM_COMMAND, when a query fails
// or when any X error comes while it is read. The size is the client
// window's, the position the top-level window's.
std::vector<Client> gather_clients(Display* dpy, const std::vector<Window>& tops, const Host& host);

}  // namespace lunket
