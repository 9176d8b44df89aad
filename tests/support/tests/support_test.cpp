// Checks that the shared helpers do what other tests rely on: a private
// server with a window manager really manages windows, and runs capture both
// streams and the status.
#include <gtest/gtest.h>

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

}  // namespace
