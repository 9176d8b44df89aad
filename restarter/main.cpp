// lunket: writes to standard output a /bin/sh script that starts the running
// clients of this machine again at their present size and position. It takes
// no options. The work is in clients.h (X side) and script.h (the text).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "clients.h"
#include "script.h"

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

int fail(lunket::Failure failure, const char* program) {
    std::string message = lunket::failure_message(failure, program);
    std::fwrite(message.data(), 1, message.size(), stdout);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] ? argv[0] : "lunket";
    const char* host = std::getenv("HOSTNAME");
    if (!host) host = std::getenv("HOST");
    if (!host) return fail(lunket::Failure::no_host_name, program);

    std::unique_ptr<Display, DisplayCloser> dpy(XOpenDisplay(""));
    if (!dpy) return fail(lunket::Failure::no_display, program);
    auto tops = lunket::top_level_windows(dpy.get(), DefaultRootWindow(dpy.get()));
    if (!tops) return fail(lunket::Failure::no_window_list, program);

    std::string text = lunket::script(lunket::gather_clients(dpy.get(), *tops, lunket::Host(host)));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
