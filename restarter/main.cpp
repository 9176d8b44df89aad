// lunket: writes to standard output a /bin/sh script that starts the running
// clients of this machine again at their present size and position. It takes
// no options. The work is in clients.h (X side) and script.h (the text).
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "clients.h"
#include "script.h"

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// Writes `text` to standard output and closes it, so that a full disk or a
// closed pipe is seen here and not lost at exit; says why on standard error
// when that fails.
bool write_out(const std::string& text, const char* program) {
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    bool closed = std::fclose(stdout) == 0;
    if (written && closed) return true;
    std::fprintf(stderr, "%s: could not write to standard output: %s\n", program,
                 std::strerror(errno ? errno : EIO));
    return false;
}

int fail(lunket::Failure failure, const char* program) {
    write_out(lunket::failure_message(failure, program), program);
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
    return write_out(text, program) ? 0 : 1;
}
