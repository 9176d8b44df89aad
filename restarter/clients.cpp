// Reading client records from the X server; see clients.h.
//
// Every call below waits for its reply, so an error for a request has reached
// the handler by the time the call returns; a count of errors taken before
// and after one window tells whether that window is to be skipped.
//
// The queries of one window are ordered so that a window which does not
// qualify costs as few round trips as possible: client window, machine name,
// command, then geometry and size hints. The outcome does not depend on the
// order, since failing any of them skips the window. The top-level window's
// geometry is asked for only when it is not the client window itself, whose
// geometry has just been read. Round trips per window that qualifies: 5 for a
// client that is its own top-level window with WM_STATE, 8 for one in a frame.
#include "clients.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>
#include <string_view>

namespace lunket {
namespace {

unsigned long error_count = 0;

int count_error(Display*, XErrorEvent*) {
    ++error_count;
    return 0;
}

// Counts X errors instead of ending the process, for its lifetime.
class ErrorTrap {
public:
    ErrorTrap() : previous_(XSetErrorHandler(count_error)) {}
    ~ErrorTrap() { XSetErrorHandler(previous_); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    XErrorHandler previous_;
};

struct XFreer {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};

// Whether `w` carries WM_STATE, of whatever type.
bool has_wm_state(Display* dpy, Window w, Atom wm_state) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, w, wm_state, 0, 0, False, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    std::unique_ptr<unsigned char, XFreer> hold(data);
    return type != None;
}

// The children of `w`, bottom-most first; none when it cannot be listed.
std::vector<Window> children_of(Display* dpy, Window w) {
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return {};
    std::unique_ptr<Window, XFreer> hold(children);
    return std::vector<Window>(children, children + count);
}

bool machine_matches(Display* dpy, Window client, const Host& host) {
    XTextProperty machine{};
    if (!XGetWMClientMachine(dpy, client, &machine)) return false;
    std::unique_ptr<unsigned char, XFreer> hold(machine.value);
    if (!machine.value || machine.encoding != XA_STRING || machine.format != 8) return false;
    return host.matches(
        std::string_view(reinterpret_cast<const char*>(machine.value), machine.nitems));
}

std::optional<Client> read_client(Display* dpy, Window top, const Host& host) {
    Window client = client_window(dpy, top);
    if (client == None || !machine_matches(dpy, client, host)) return std::nullopt;
    auto words = command_words(dpy, client);
    if (!words) return std::nullopt;

    Client record;
    record.command = std::move(*words);
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(dpy, client, &root, &x, &y, &record.width, &record.height, &border, &depth))
        return std::nullopt;
    if (client != top && !XGetGeometry(dpy, top, &root, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;
    record.x = x;
    record.y = y;

    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(dpy, client, &hints, &supplied)) {
        record.hints = SizeHints{supplied, hints.width_inc, hints.height_inc, hints.base_width,
                                 hints.base_height};
    }
    return record;
}

}  // namespace

Window client_window(Display* dpy, Window top) {
    Atom wm_state = XInternAtom(dpy, "WM_STATE", True);
    if (wm_state == None || has_wm_state(dpy, top, wm_state)) return top;
    // A depth-first walk whose path lives on the heap, so that a client
    // nesting windows as deep as it likes cannot exhaust the stack. Entering
    // a window checks all its children before any of them is entered.
    struct Level {
        std::vector<Window> windows;
        size_t next = 0;
    };
    std::vector<Level> path;
    auto enter = [&](Window w) {
        std::vector<Window> children = children_of(dpy, w);
        for (Window child : children)
            if (has_wm_state(dpy, child, wm_state)) return child;
        path.push_back({std::move(children)});
        return Window{None};
    };
    if (Window found = enter(top)) return found;
    while (!path.empty()) {
        Level& level = path.back();
        if (level.next == level.windows.size()) {
            path.pop_back();
            continue;
        }
        if (Window found = enter(level.windows[level.next++])) return found;
    }
    return top;
}

std::optional<std::vector<std::string>> command_words(Display* dpy, Window client) {
    // Read in pieces until nothing remains: the X library's own reader of
    // text properties stops at 4,000,000 bytes and would cut the command.
    constexpr long kPiece = 1 << 20;  // in 32-bit units: 4 MiB per reply
    std::string bytes;
    for (long offset = 0;; offset += kPiece) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        int status = XGetWindowProperty(dpy, client, XA_WM_COMMAND, offset, kPiece, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
        std::unique_ptr<unsigned char, XFreer> hold(data);
        if (status != Success || type != XA_STRING || format != 8) return std::nullopt;
        bytes.append(reinterpret_cast<const char*>(data), count);
        if (after == 0) break;
        // A property that shrank below `offset` meanwhile raises an X error,
        // which skips the window; one that changed otherwise is read as it
        // stands piece by piece.
        if (count != 4 * static_cast<unsigned long>(kPiece)) return std::nullopt;
    }
    // Every word ends with a NUL; the last one may lack it.
    if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    std::vector<std::string> words;
    if (bytes.empty()) return words;
    for (size_t start = 0;;) {
        size_t end = bytes.find('\0', start);
        words.emplace_back(bytes, start,
                           end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) return words;
        start = end + 1;
    }
}

std::optional<std::vector<Window>> top_level_windows(Display* dpy, Window root) {
    ErrorTrap trap;
    Window root_back, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, root, &root_back, &parent, &children, &count)) return std::nullopt;
    std::unique_ptr<Window, XFreer> hold(children);
    return std::vector<Window>(children, children + count);
}

std::vector<Client> gather_clients(Display* dpy, const std::vector<Window>& tops,
                                   const Host& host) {
    ErrorTrap trap;
    std::vector<Client> clients;
    for (Window top : tops) {
        unsigned long errors_before = error_count;
        auto client = read_client(dpy, top, host);
        if (client && error_count == errors_before) clients.push_back(std::move(*client));
    }
    return clients;
}

}  // namespace lunket
