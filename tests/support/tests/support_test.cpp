// Checks that the shared helpers do what other tests rely on: a private
// server with a window manager really manages windows, runs capture both
// streams and the status, and what the helpers start stops when the test
// process ends without cleaning up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "xserver.h"

namespace {

TEST(PrivateServer, OpenboxReparentsAMappedWindow) {
    testx::PrivateServer server(testx::PrivateServer::Wm::openbox);
    ASSERT_TRUE(server.ok());
    auto dpy = server.connect();
    ASSERT_TRUE(dpy);
    Window w = XCreateSimpleWindow(dpy.get(), DefaultRootWindow(dpy.get()), 10, 10, 50, 40, 0, 0, 0);
    XSelectInput(dpy.get(), w, StructureNotifyMask);
    XMapWindow(dpy.get(), w);
    auto ev = testx::wait_for_event(dpy.get(), [](const XEvent& e) { return e.type == ReparentNotify; });
    EXPECT_TRUE(ev.has_value());
}

TEST(Run, CapturesStreamsStatusAndInput) {
    auto r = testx::run({"sh", "-c", "cat; echo err >&2; exit 3"}, {}, "hello\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "hello\n");
    EXPECT_EQ(r.err, "err\n");
    auto e = testx::run({"sh", "-c", "printf %s \"$FOO\""}, {"FOO=bar baz"});
    EXPECT_EQ(e.out, "bar baz");
}

// Whatever way a test process ends, what the helpers started for it stops:
// its server and window manager, children that ignore SIGTERM, and the
// process group of a child that made a session of its own.
TEST(Watchdog, StopsWhatATestLeftRunning) {
    struct Case {
        const char* how;
        const char* extra;  // "stubborn": also a child that ignores SIGTERM
        int status;         // of the test process
    };
    const std::vector<Case> cases = {
        {"sigkill", "stubborn", 128 + SIGKILL},
        {"xerror", "", 1},
        {"exit", "", 4},
        {"abort", "", 128 + SIGABRT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        int to_child[2], from_child[2];
        ASSERT_EQ(pipe(to_child), 0);
        ASSERT_EQ(pipe(from_child), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            int devnull = open("/dev/null", O_WRONLY);  // the X error report
            dup2(devnull, 2);
            for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
            execl(LEAVER, LEAVER, c.how, c.extra, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        std::string text;
        char buf[256];
        for (ssize_t n; (n = read(from_child[0], buf, sizeof buf)) > 0;) {
            text.append(buf, static_cast<size_t>(n));
            if (text.ends_with("ready\n")) break;
        }
        close(from_child[0]);
        // Hold each process by a pidfd while the test process still lives,
        // so that its end is seen even after its pid is reused.
        std::vector<pollfd> left;
        std::istringstream pids(text);
        for (long p; pids >> p;) {
            int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(p), 0));
            ASSERT_GE(fd, 0) << "pid " << p << " of:\n" << text;
            left.push_back({fd, POLLIN, 0});
        }
        ASSERT_EQ(left.size(), *c.extra ? 4u : 3u) << text;
        ASSERT_EQ(write(to_child[1], "go\n", 3), 3);
        close(to_child[1]);
        EXPECT_EQ(testx::wait_child(pid, std::chrono::seconds(20)), c.status);
        bool all_ended = testx::wait_until(
            [&] { return poll(left.data(), left.size(), 0) == static_cast<int>(left.size()); },
            std::chrono::seconds(20));
        EXPECT_TRUE(all_ended);
        for (const pollfd& p : left) close(p.fd);
    }
}

}  // namespace
