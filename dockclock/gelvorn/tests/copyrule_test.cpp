// The copy rule inside one image: only the part of a copy whose source and
// destination both lie inside the image is copied; every other pixel stays.
#include "copyrule.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

void PrintTo(const CopyRect& c, std::ostream* os) {
    *os << "(" << c.x << "," << c.y << ") " << c.width << "x" << c.height << " -> (" << c.dx << ","
        << c.dy << ")";
}

namespace {

struct ClipCase {
    const char* name;
    CopyRect copy;
    CopyRect expected;
};

TEST(ClipCopyTest, KeepsThePartInsideTheImage) {
    // Image 20 x 10.
    const std::vector<ClipCase> cases = {
        {"inside", {2, 3, 4, 5, 10, 1}, {2, 3, 4, 5, 10, 1}},
        {"source left of the image", {-3, 0, 6, 2, 10, 5}, {0, 0, 3, 2, 13, 5}},
        {"source above the image", {0, -4, 2, 6, 5, 4}, {0, 0, 2, 2, 5, 8}},
        {"source past the right edge", {17, 0, 6, 1, 0, 0}, {17, 0, 3, 1, 0, 0}},
        {"source past the bottom", {0, 8, 1, 5, 3, 0}, {0, 8, 1, 2, 3, 0}},
        {"destination past the right edge", {0, 0, 6, 2, 17, 0}, {0, 0, 3, 2, 17, 0}},
        {"destination left of the image", {5, 5, 6, 2, -2, 0}, {7, 5, 4, 2, 0, 0}},
        {"both clipped", {-2, -2, 30, 30, 1, 1}, {0, 0, 17, 7, 3, 3}},
        {"source wholly outside", {-10, 0, 6, 9, 0, 0}, {}},
        {"destination wholly outside", {0, 0, 6, 9, 0, 12}, {}},
        {"zero width", {0, 0, 0, 5, 1, 1}, {}},
        {"negative height", {0, 0, 5, -1, 1, 1}, {}},
        {"far away", {-2000000000, 0, 2000000000, 4, 2000000000, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clip_copy(20, 10, c.copy), c.expected);
    }
}

TEST(CopyAreaTest, CopiesOnlyTheInsidePartAndReadsBeforeWriting) {
    constexpr int w = 6, h = 4;
    std::vector<int> image(w * h);
    std::iota(image.begin(), image.end(), 0);  // pixel = y * 6 + x

    // A source that starts left of the image: column -1 is not copied and the
    // destination column 2 keeps its pixels.
    std::vector<int> a = image;
    copy_area(std::span<int>(a), w, h, CopyRect{-1, 0, 3, 2, 2, 2});
    const std::vector<int> want_a = {0,  1,  2,  3, 4, 5,  6,  7,  8,  9, 10, 11,
                                     12, 13, 14, 0, 1, 17, 18, 19, 20, 6, 7,  23};
    EXPECT_EQ(a, want_a);

    // Overlapping copy one pixel to the right: every pixel moves, none smears.
    std::vector<int> b = image;
    copy_area(b, w, h, CopyRect{0, 0, 5, 1, 1, 0});
    EXPECT_EQ(std::vector<int>(b.begin(), b.begin() + w), (std::vector<int>{0, 0, 1, 2, 3, 4}));
}

}  // namespace
