// Test helper: a test process that starts what tests start (a private server
// with a window manager, a shell in a session of its own with a background
// child and, with a second argument "stubborn", a program that ignores
// SIGTERM) and then ends without running any destructor. It prints the pids
// to watch, one per line, then "ready", waits for a line on standard input
// and ends as its first argument says:
//   sigkill  killed by SIGKILL
//   xerror   an X protocol error under the X library's default handler
//   exit     exit() from deep inside, as the X library's handlers do
//   abort    abort(), as a failed assertion or a crash
#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "xserver.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string how = argv[1];
    const bool stubborn = argc > 2 && std::strcmp(argv[2], "stubborn") == 0;
    auto* server = new testx::PrivateServer(testx::PrivateServer::Wm::openbox);
    auto* dir = new testx::TempDir;
    if (!server->ok()) return 3;
    if (stubborn) std::cout << testx::spawn({"sh", "-c", "trap '' TERM; exec sleep 1000"}) << '\n';
    pid_t session =
        testx::spawn({"setsid", "sh", "-c", "sleep 1000 & echo $! > " + (*dir / "pid") + "; wait"});
    long grandchild = 0;
    testx::wait_until([&] { return (grandchild = std::atol(dir->read("pid").c_str())) > 0; });
    std::cout << server->pid() << '\n'
              << session << '\n'
              << grandchild << '\n'
              << "ready\n"
              << std::flush;
    std::string go;
    std::getline(std::cin, go);
    if (how == "sigkill") raise(SIGKILL);
    if (how == "exit") std::exit(4);
    if (how == "abort") std::abort();
    if (how == "xerror") {
        Display* dpy = XOpenDisplay(server->name().c_str());
        XDestroyWindow(dpy, 0x7ffffff);  // no such window: BadWindow
        XSync(dpy, False);
    }
    return 5;
}
