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
#include <X11/Xmu/WinUtil.h>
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
struct StringListFreer {
    void operator()(char** list) const {
        if (list) XFreeStringList(list);
    }
};

bool machine_matches(Display* dpy, Window client, const Host& host) {
    XTextProperty machine{};
    if (!XGetWMClientMachine(dpy, client, &machine)) return false;
    std::unique_ptr<unsigned char, XFreer> hold(machine.value);
    if (!machine.value || machine.encoding != XA_STRING || machine.format != 8) return false;
    return host.matches(
        std::string_view(reinterpret_cast<const char*>(machine.value), machine.nitems));
}

std::optional<std::vector<std::string>> command_words(Display* dpy, Window client) {
    char** list = nullptr;
    int count = 0;
    if (!XGetCommand(dpy, client, &list, &count)) return std::nullopt;
    std::unique_ptr<char*, StringListFreer> hold(list);
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) words.emplace_back(list[i]);
    return words;
}

std::optional<Client> read_client(Display* dpy, Window top, const Host& host) {
    Window client = XmuClientWindow(dpy, top);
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
