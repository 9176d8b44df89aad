// Test main of the in-process GUI tests: GTK is initialised once, on the
// display that scripts/test provides ($DISPLAY). Listing the tests (CTest's
// discovery) needs no display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "support.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!testing::GTEST_FLAG(list_tests)) {
        g_log_set_writer_func(window_test::note_toolkit_warnings, nullptr, nullptr);
        gdk_set_allowed_backends("x11");
        if (!gtk_init_check(nullptr, nullptr)) {
            std::fprintf(stderr, "cannot open display %s\n", g_getenv("DISPLAY"));
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
