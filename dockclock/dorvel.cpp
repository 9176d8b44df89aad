// The dock clock dorvel: start-up (`main`) and the main loop
// (`dorvel_routine`) on the dock-window library. The faces are drawn by
// face.cpp through `XpmCopier`, which copies inside the X server's master
// pixmap; this file owns the program state, the rc-file commands, the mouse
// regions and the 300 ms cycle.
#include <X11/Xlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "face.h"
#include "gelvorn.h"
#include "master_image.h"
#include "misc.h"
#include "platform.h"
#include "startup.h"

namespace {

// Program state; it lives until the process ends.
const char* ProgName = "";
int digital = 0;
DateNames names = builtin_date_names();

char* left_action = nullptr;
char* middle_action = nullptr;
char* right_action = nullptr;
// Table order decides when a piece of an rc file holds several keys.
const RcKey rc_keys[] = {
    {"left", &left_action},
    {"right", &right_action},
    {"middle", &middle_action},
    {nullptr, nullptr},
};

int pressed_region = -1;

// Mouse regions of the dock window.
constexpr int kDateRegion = 0;
constexpr int kClockRegion = 1;

// The master pixmap on the X server.
class XpmCopier final : public ImageCopier {
public:
    void copy(int x, int y, int width, int height, int dx, int dy) override {
        copyXPMArea(x, y, width, height, dx, dy);
    }
};
XpmCopier master;

// When another client destroys our window, copies into it that were already
// on their way fail with BadWindow or BadDrawable before its DestroyNotify is
// read. Those errors mean the same as the DestroyNotify: the clock is over.
// Every other error takes Xlib's default course as before.
XErrorHandler default_error_handler = nullptr;
bool window_gone = false;

int on_x_error(Display* dpy, XErrorEvent* error) {
    const bool own =
        error->resourceid != None && (error->resourceid == win || error->resourceid == iconwin);
    if (own && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        window_gone = true;
        return 0;
    }
    return default_error_handler(dpy, error);
}

[[noreturn]] void end_clock() {
    XCloseDisplay(display);
    std::exit(0);
}

void set_mask(MaskOffset offset) { setMaskXY(offset.x, offset.y); }

void start_command(unsigned button) {
    const char* command = nullptr;
    switch (button) {
        case Button1:
            command = left_action;
            break;
        case Button2:
            command = middle_action;
            break;
        case Button3:
            command = right_action;
            break;
        default:
            break;
    }
    if (command) execCommand(command);
}

void handle_event(const XEvent& event, const std::tm& now) {
    switch (event.type) {
        case ButtonPress:
            pressed_region = CheckMouseRegion(event.xbutton.x, event.xbutton.y);
            break;
        case ButtonRelease: {
            const int region = CheckMouseRegion(event.xbutton.x, event.xbutton.y);
            if (region != pressed_region || region == -1) break;
            if (region == kDateRegion) {
                set_mask(switch_face(master, digital, names, now));
                RedrawWindow();
            } else if (region == kClockRegion) {
                start_command(event.xbutton.button);
            }
            break;
        }
        case Expose:
            RedrawWindow();
            break;
        case DestroyNotify:
            end_clock();
        default:
            break;
    }
}

void read_rc_files() {
    parse_rcfile("/etc/dorvelrc", rc_keys);
    if (const char* home = std::getenv("HOME")) {
        char path[128];
        const int n = std::snprintf(path, sizeof path, "%s/.dorvelrc", home);
        if (n >= 0 && n < static_cast<int>(sizeof path)) parse_rcfile(path, rc_keys);
    }
    parse_rcfile("/etc/dorvelrc.fixed", rc_keys);
}

// Never returns: the clock ends on the destruction of its window.
[[noreturn]] void dorvel_routine(int argc, char* argv[]) {
    pressed_region = -1;
    read_rc_files();
    openXwindow(argc, argv, dorvel_master_xpm, dorvel_mask_bits, dorvel_mask_width,
                dorvel_mask_height);
    default_error_handler = XSetErrorHandler(on_x_error);

    set_mask(prepare_faces(master, digital));
    AddMouseRegion(kDateRegion, 5, 48, 58, 60);
    AddMouseRegion(kClockRegion, 5, 5, 58, 46);

    for (;;) {
        const std::time_t now = std::time(nullptr);
        // Any finished child, also one that left our process group (a
        // command run through setsid): at most one a cycle, never waiting.
        waitpid(-1, nullptr, WNOHANG);
        std::tm local{};
        const bool have_time = localtime_r(&now, &local) != nullptr;

        // Events first: a window destroyed meanwhile ends the clock here,
        // before anything is drawn into it.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            handle_event(event, local);
        }
        if (window_gone) end_clock();

        // Every cycle draws, whatever the system clock did since the start.
        if (have_time) draw_face(master, digital, names, local);
        RedrawWindow();
        XFlush(display);
        platform::sleep_ms(300);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // An empty argument vector still gets a program name.
    char fallback_name[] = "dorvel";
    char* fallback_argv[] = {fallback_name, nullptr};
    if (argc < 1 || !argv[0]) {
        argc = 1;
        argv = fallback_argv;
    }
    ProgName = program_name(argv[0]);

    switch (scan_options(argc, argv, digital)) {
        case ScanResult::run:
            break;
        case ScanResult::usage_ok:
            std::fputs(usage_text().c_str(), stderr);
            return 0;
        case ScanResult::usage_fail:
            std::fputs(usage_text().c_str(), stderr);
            return 1;
        case ScanResult::version:
            std::fputs(version_text(ProgName).c_str(), stderr);
            return 0;
    }
    get_lang(names);
    dorvel_routine(argc, argv);
}
