// A dock application reduced to openXwindow, so tests can watch the ways it
// ends the process: it opens the dock window with its own command line and a
// test image chosen by GELVORN_PROBE_IMAGE ("bad-colour", "broken" or unset
// for a good one), then prints the display it reached and exits 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gelvorn.h"
#include "test_image.h"

int main(int argc, char* argv[]) {
    gelvorn_test::TestImage image(80, 70);
    const char* kind = std::getenv("GELVORN_PROBE_IMAGE");
    if (kind && std::strcmp(kind, "bad-colour") == 0) image.set_line(2, "a\tc no-such-colour-here");
    if (kind && std::strcmp(kind, "broken") == 0) image.set_line(0, "80 70 x 1");
    const auto bits = gelvorn_test::make_bitmap(128, 64, gelvorn_test::two_outlines);
    openXwindow(argc, argv, image.data(), bits.data(), 128, 64);
    std::printf("%s\n", DisplayString(display));
    return 0;
}
