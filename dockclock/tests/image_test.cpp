// The master image and the shape bitmap against their layout: the XPM form,
// the palette, the boxes and hour marks of both faces, the glyph cells, the
// ramps, the filler, and every bit of the shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "master_image.h"
#include "memory_image.h"

namespace {

using dorvel_test::MemoryImage;

const MemoryImage& image() {
    static const MemoryImage img;
    return img;
}

// True when every pixel of the rectangle is `c`.
::testing::AssertionResult all_are(int x, int y, int w, int h, char c) {
    for (int r = y; r < y + h; ++r)
        for (int col = x; col < x + w; ++col)
            if (image().at(col, r) != c)
                return ::testing::AssertionFailure()
                       << "pixel (" << col << "," << r << ") is '" << image().at(col, r)
                       << "', not '" << c << "'";
    return ::testing::AssertionSuccess();
}

TEST(MasterImage, IsXpmOf160By164With20ColoursOneCharacterEach) {
    EXPECT_STREQ(dorvel_master_xpm[0], "160 164 20 1");
    const std::vector<std::string> palette = {
        " \tc #00000000FFFF", ".\tc #208120812081", "X\tc #000000000000", "o\tc #C71BC71BC71B",
        "O\tc #2081B2CAAEBA", "+\tc #000049244103", "@\tc #00007DF771C6", "#\tc #18618A288617",
        "$\tc #96589A699658", "%\tc #79E77DF779E7", "&\tc #69A66DB669A6", "*\tc #514459655144",
        "=\tc #41034D344103", "-\tc #30C23CF330C2", ";\tc #18619A699658", ":\tc #0820861779E7",
        ">\tc #000071C66185", ",\tc #000061855144", "<\tc #00004D344103", "1\tc #10407DF779E7",
    };
    std::string chars;
    for (size_t i = 0; i < palette.size(); ++i) {
        EXPECT_EQ(dorvel_master_xpm[1 + i], palette[i]);
        chars += palette[i][0];
    }
    for (int y = 0; y < 164; ++y) {
        const std::string row = dorvel_master_xpm[21 + y];
        ASSERT_EQ(row.size(), 160u) << "row " << y;
        EXPECT_EQ(row.find_first_not_of(chars), std::string::npos) << "row " << y;
    }
}

// Every box has a one-pixel bevel: top row and left column "X" (with the
// top-right corner), bottom row and right column "o" (with the bottom-left
// corner), and an interior of ".".
void expect_box(int x0, int y0, int x1, int y1, bool plain_interior) {
    SCOPED_TRACE("box (" + std::to_string(x0) + "," + std::to_string(y0) + ")..(" +
                 std::to_string(x1) + "," + std::to_string(y1) + ")");
    EXPECT_TRUE(all_are(x0, y0, x1 - x0 + 1, 1, 'X'));
    EXPECT_TRUE(all_are(x0, y0, 1, y1 - y0, 'X'));
    EXPECT_TRUE(all_are(x0, y1, x1 - x0 + 1, 1, 'o'));
    EXPECT_TRUE(all_are(x1, y0 + 1, 1, y1 - y0, 'o'));
    if (plain_interior) {
        EXPECT_TRUE(all_are(x0 + 1, y0 + 1, x1 - x0 - 1, y1 - y0 - 1, '.'));
    }
}

TEST(MasterImage, BothFacesHaveTheirBevelledBoxesOnBlank) {
    for (int ox : {0, 64}) {
        expect_box(ox + 4, 48, ox + 19, 59, true);
        expect_box(ox + 22, 48, ox + 59, 59, true);
        EXPECT_TRUE(all_are(ox, 0, 64, 4, ' '));
        EXPECT_TRUE(all_are(ox, 60, 64, 4, ' '));
        EXPECT_TRUE(all_are(ox, 0, 4, 64, ' '));
        EXPECT_TRUE(all_are(ox + 60, 0, 4, 64, ' '));
        EXPECT_TRUE(all_are(ox + 20, 48, 2, 12, ' '));
    }
    expect_box(4, 4, 59, 45, false);
    EXPECT_TRUE(all_are(0, 46, 64, 2, ' '));
    expect_box(68, 4, 123, 21, false);
    EXPECT_TRUE(all_are(64, 22, 64, 26, ' '));
}

// Twelve hour marks with their shadows: "O" squares of 3 at the quarters,
// "@" squares of 2 elsewhere, "+" one pixel to the lower right, on ".".
TEST(MasterImage, DialHasTwelveHourMarksWithShadows) {
    struct Mark {
        int x, y, size;
    };
    const Mark marks[] = {{30, 6, 3},  {53, 23, 3}, {30, 40, 3}, {7, 23, 3},
                          {42, 8, 2},  {51, 14, 2}, {51, 33, 2}, {42, 39, 2},
                          {19, 39, 2}, {11, 33, 2}, {11, 14, 2}, {19, 8, 2}};
    std::vector<std::string> expected(40, std::string(54, '.'));
    for (const Mark& m : marks)
        for (int r = 0; r <= m.size; ++r)
            for (int c = 0; c <= m.size; ++c) {
                const bool in_mark = r < m.size && c < m.size;
                const bool in_shadow = r >= 1 && c >= 1;
                if (in_mark)
                    expected[m.y + r - 5][m.x + c - 5] = m.size == 3 ? 'O' : '@';
                else if (in_shadow)
                    expected[m.y + r - 5][m.x + c - 5] = '+';
            }
    for (int r = 0; r < 40; ++r)
        EXPECT_EQ(image().area(5, 5 + r, 54, 1), expected[r]) << "row " << 5 + r;
}

// Cells of the glyph strips: blank margins, a figure of lit "O", unlit "+"
// and corner pixels, and every glyph different from the others.
struct Strip {
    const char* name;
    int x0, step, y, count, cell_w, cell_h;
    int fig_x, fig_y, fig_w, fig_h;  // the figure inside the cell
    char corner;
};

TEST(MasterImage, GlyphCellsHoldDistinctSegmentFiguresOnBackground) {
    const Strip strips[] = {
        {"small digits", 0, 6, 64, 10, 6, 9, 1, 1, 5, 7, '#'},
        {"letters", 0, 6, 74, 26, 6, 9, 1, 1, 5, 7, '#'},
        {"big digits", 1, 7, 84, 10, 8, 13, 1, 2, 6, 9, '1'},
    };
    for (const Strip& s : strips) {
        SCOPED_TRACE(s.name);
        std::set<std::string> seen;
        for (int i = 0; i < s.count; ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            const int cx = s.x0 + s.step * i;
            for (int r = 0; r < s.cell_h; ++r)
                for (int c = 0; c < s.cell_w; ++c) {
                    const char p = image().at(cx + c, s.y + r);
                    const bool figure = c >= s.fig_x && c < s.fig_x + s.fig_w && r >= s.fig_y &&
                                        r < s.fig_y + s.fig_h;
                    if (!figure) {
                        EXPECT_EQ(p, '.') << "(" << c << "," << r << ")";
                    } else {
                        EXPECT_TRUE(p == 'O' || p == '+' || p == '.' || p == s.corner)
                            << "(" << c << "," << r << ") is " << p;
                    }
                }
            const std::string figure = image().area(cx, s.y, s.cell_w, s.cell_h);
            EXPECT_NE(figure.find('O'), std::string::npos);
            EXPECT_TRUE(seen.insert(figure).second) << "same figure as another cell";
        }
    }
}

TEST(MasterImage, DashColonAndRampsSitWhereTheDrawingTakesThem) {
    // The dash: three pixels in row 68 of its 4 x 9 cell.
    std::string dash = image().area(61, 64, 4, 9);
    EXPECT_EQ(std::count(dash.begin(), dash.end(), 'O'), 3);
    EXPECT_EQ(image().area(61, 68, 4, 1).find("OOO"), 1u);
    // The big colon: two dots of 1 x 2 at x 73.
    std::string colon = image().area(71, 84, 5, 13);
    EXPECT_EQ(std::count(colon.begin(), colon.end(), 'O'), 4);
    for (int y : {87, 88, 92, 93}) EXPECT_EQ(image().at(73, y), 'O') << y;
    // The ramps, doubled in the row above and led by column 78.
    EXPECT_EQ(image().area(79, 67, 13, 1), "$%%&&**==--..");
    EXPECT_EQ(image().area(79, 70, 13, 1), "O;;::>>,,<<..");
    EXPECT_EQ(image().area(78, 66, 14, 1), "$$%%&&**==--..");
    EXPECT_EQ(image().area(78, 69, 14, 1), "OO;;::>>,,<<..");
}

TEST(MasterImage, FillerAndFaceStoreAreAsLaidOut) {
    for (int y : {73, 83, 97, 162, 163}) EXPECT_TRUE(all_are(0, y, 160, 1, ' ')) << "row " << y;
    EXPECT_TRUE(all_are(77, 84, 83, 13, ' '));
    EXPECT_TRUE(all_are(0, 98, 160, 64, ' '));
    EXPECT_TRUE(all_are(128, 0, 32, 64, '.'));
    EXPECT_TRUE(all_are(90, 64, 70, 9, '.'));
    EXPECT_TRUE(all_are(156, 74, 4, 9, '.'));
}

// The time box shows unlit figures exactly where the time is drawn: its
// non-background pixels are the "+" segments of six big eights and two colons
// at the places of the time cells.
TEST(MasterImage, DigitalFaceShowsUnlitEightsUnderTheTimeCells) {
    std::vector<std::string> expected(16, std::string(54, '.'));
    auto stamp = [&](int src_x, int w, int dst_x) {
        for (int r = 0; r < 13; ++r)
            for (int c = 0; c < w; ++c)
                if (image().at(src_x + c, 84 + r) == 'O')
                    expected[6 + r - 5][64 + dst_x + c - 69] = '+';
    };
    for (int x : {6, 13, 24, 31, 42, 49}) stamp(1 + 7 * 8, 8, x);
    for (int x : {20, 38}) stamp(71, 5, x);
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(image().area(69, 5 + r, 54, 1), expected[r]) << "row " << 5 + r;
}

// A shape bit is 1 exactly where the image's pixel is not blank.
TEST(ShapeBitmap, EveryBitMatchesTheImage) {
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool bit = dorvel_mask_bits[y * 16 + x / 8] >> (x % 8) & 1;
            EXPECT_EQ(bit, image().at(x, y) != ' ') << "(" << x << "," << y << ")";
        }
}

}  // namespace
