// Shared helpers for tests that need an X server: a private Xvfb (optionally
// with the openbox window manager), RAII handles for Xlib objects, pixel
// reading and waiting on a condition with a deadline. Test code only.
//
// Start at `PrivateServer`: each test that needs a window manager, or a server
// nobody else draws on, starts its own; tests that only need some server use
// `open_display()` on the DISPLAY that scripts/test provides.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testx {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer {
    void operator()(XImage* i) const { XDestroyImage(i); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

// Things to XFree (property data, strings from Xlib).
struct XFreer {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};
template <class T>
using XPtr = std::unique_ptr<T, XFreer>;

// Opens `name` (nullptr: $DISPLAY); null when it cannot be opened.
DisplayPtr open_display(const char* name = nullptr);

// Polls `done` every few milliseconds until it holds or `timeout` passes;
// returns whether it held. For conditions no event announces (a child process
// ending, a file appearing, a property another client sets).
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Waits for an event on `dpy` matching `match` (events not matching are
// dropped) until the deadline; the event when one came.
std::optional<XEvent> wait_for_event(Display* dpy, const std::function<bool(const XEvent&)>& match,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Pixels of a window area as 0xRRGGBB values, row by row.
std::vector<unsigned long> read_pixels(Display* dpy, Drawable d, int x, int y, unsigned w,
                                       unsigned h);

// A private Xvfb on a free display (chosen by the server through -displayfd),
// 24-bit, 1280 x 1024 unless `screen` ("WIDTHxHEIGHTxDEPTH") says otherwise,
// optionally with openbox managing it. Stopped (with the window manager) when
// the object goes, and, like every process these helpers start, also when the
// test process ends in any other way (see `spawn`).
class PrivateServer {
public:
    enum class Wm { none, openbox };
    // With `screens` screens of that size: name() reaches screen 0, name()
    // followed by ".1" the second, and so on. The window manager manages
    // screen 0.
    explicit PrivateServer(Wm wm = Wm::none, const std::string& screen = "1280x1024x24",
                           int screens = 1);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool ok() const { return ok_; }
    const std::string& name() const { return name_; }  // ":N"
    pid_t pid() const { return server_; }              // of the Xvfb process
    DisplayPtr connect() const { return open_display(name_.c_str()); }

private:
    bool start_wm();
    pid_t server_ = -1;
    pid_t wm_ = -1;
    std::string name_;
    std::string wm_home_;
    bool ok_ = false;
};

// A finished child process and what it wrote.
struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `argv` with `env` added to (or replacing entries of) the test's own
// environment, feeding `input` on standard input, and waits for it. A run that
// outlasts `timeout` is killed and reported with status -1.
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              const std::string& input = "",
              std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Starts `argv` in the background with `env` added; its output goes to the
// given files (empty: /dev/null). Returns the pid.
//
// Every process that these helpers start (servers, window managers, `spawn`
// and `run` children) is stopped when the test process ends, however it ends:
// a normal exit that skips destructors (the X library's default error
// handlers call exit()), abort, a crash or SIGKILL. A small watchdog process
// started with the first child holds a pidfd of each; when the test process
// is gone it sends SIGTERM to those still running (and to the process group
// of those that lead one, as setsid makes them), then SIGKILL two seconds
// later. Children that have ended are forgotten; a pid reused later by
// another process is never signalled. The watchdog is itself a child of the
// test process, from the first child on: a test that checks that it has no
// children at all must do so before using these helpers.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            const std::string& out_file = "", const std::string& err_file = "");

// Waits for a spawned child to end, up to `timeout`; its exit status (128 +
// signal when killed), or nullopt if still running (it is left running).
std::optional<int> wait_child(pid_t pid,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A fresh folder under /tmp, removed with everything in it when the object
// goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace testx
