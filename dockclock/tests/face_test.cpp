// The drawing of the faces on an in-memory master image that copies by the
// X server's rule: the time and date glyphs at their places, characters
// without a glyph, the hands and their shading, and the face switch.
#include "face.h"

#include <gtest/gtest.h>

#include <string>

#include "dial_walks.h"
#include "memory_image.h"

namespace {

using dorvel_test::MemoryImage;
using dorvel_test::read_date;
using dorvel_test::read_time;

// A clock as it stands after start-up with the given face.
class FaceTest : public ::testing::Test {
protected:
    void start(int face) { prepare_faces(img, face); }
    MemoryImage img;
    const MemoryImage clean;
    DateNames names = builtin_date_names();
};

// The time is drawn as big digits and colons at x 6, 13, 20, 24, 31, 38, 42
// and 49 of row 6; nothing else changes.
TEST_F(FaceTest, DrawTimeShowsTheTimeInTheTimeBox) {
    struct Case {
        int h, m, s;
        const char* shown;
    };
    const Case cases[] = {{9, 5, 7, "09:05:07"},
                          {23, 59, 59, "23:59:59"},
                          {0, 0, 0, "00:00:00"},
                          {13, 0, 60, "13:00:60"}};
    start(1);
    const MemoryImage before = img;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        DrawTime(img, c.h, c.m, c.s);
        EXPECT_EQ(read_time(img), c.shown);
        // Only x 6..56, rows 6..18 may change.
        for (int y = 0; y < 164; ++y)
            for (int x = 0; x < 160; ++x)
                if (x < 6 || x > 56 || y < 6 || y > 18) {
                    ASSERT_EQ(img.at(x, y), before.at(x, y));
                }
    }
}

TEST_F(FaceTest, DrawTimeCoversTheUnlitFiguresOfTheDigitalFace) {
    start(1);
    DrawTime(img, 12, 34, 56);
    const MemoryImage once = img;
    DrawTime(img, 88, 88, 88);
    DrawTime(img, 12, 34, 56);
    EXPECT_EQ(img, once);  // a drawing leaves nothing of the one before
}

// The date: weekday letters at 5 and 11, day digits at 23 and 29, the dash
// at 35 and month letters at 39, 45 and 51, all on row 49.
TEST_F(FaceTest, DrawDateShowsWeekdayDayAndMonth) {
    struct Case {
        int wday, mday, mon;
        const char* shown;
    };
    const Case cases[] = {
        {2, 5, 10, "TU05NOW"}, {0, 1, 0, "SU01JAN"}, {6, 31, 11, "SA31DEC"}, {3, 17, 4, "WE17MAY"}};
    for (int face : {0, 1}) {
        start(face);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.shown);
            DrawDate(img, names, c.wday, c.mday, c.mon);
            EXPECT_EQ(read_date(img), c.shown);
            EXPECT_EQ(img.area(35, 49, 4, 9), clean.area(61, 64, 4, 9));
        }
    }
}

// A character without a glyph selects a rectangle elsewhere: only the part
// inside the image is copied, the rest of the cell keeps what it showed.
TEST_F(FaceTest, CharactersWithoutGlyphCopyOnlyWhatLiesInsideTheImage) {
    start(0);
    DrawDate(img, names, 2, 5, 10);  // TU05NOW
    const MemoryImage before = img;

    DateNames odd = names;
    std::snprintf(odd.day_of_week[2], 3, "tu");       // lower case: far right, outside
    std::snprintf(odd.mon_of_year[10], 4, "N[\xe9");  // "[" half inside, a high byte to the left
    DrawDate(img, odd, 2, 5, 10);

    EXPECT_EQ(img.area(5, 49, 12, 9), before.area(5, 49, 12, 9));     // weekday cells unchanged
    EXPECT_EQ(img.area(39, 49, 6, 9), clean.area(6 * 13, 74, 6, 9));  // N
    // "[" is the cell at x 156: its four columns inside the image (".")
    // arrive, the two beyond the image's edge leave the "O" of "W" standing.
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(img.area(45, 49 + r, 4, 1), "....");
        EXPECT_EQ(img.area(49, 49 + r, 2, 1), before.area(49, 49 + r, 2, 1));
    }
    EXPECT_EQ(img.area(51, 49, 6, 9), before.area(51, 49, 6, 9));  // high byte: nothing
}

// With a weekday entry shorter than two characters, the characters after it
// move to earlier places, each drawn by the rule of the place it lands on.
TEST_F(FaceTest, ShortWeekdayMovesTheDateToEarlierPlaces) {
    start(0);
    DrawDate(img, names, 1, 23, 0);  // MO23JAN
    const MemoryImage before = img;
    DateNames odd = names;
    std::snprintf(odd.day_of_week[1], 3, "M");
    DrawDate(img, odd, 1, 23, 0);  // "M23JAN  "
    // "2" in a letter place and the blank select cells left of the image;
    // "J" in a digit place selects (156, 64), of which four columns are inside.
    EXPECT_EQ(read_date(img), "MO3?ANN");
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(img.area(29, 49 + r, 4, 1), "....");
        EXPECT_EQ(img.area(33, 49 + r, 2, 1), before.area(33, 49 + r, 2, 1));
    }
}

// Pixels of the visible area compared with ramp entries: `k` of the hand
// ramp is "$%%&&**==--.."[k], of the second ramp "O;;::>>,,<<.."[k].
char hand(int k) { return std::string("$%%&&**==--..")[k]; }
char sec(int k) { return std::string("O;;::>>,,<<..")[k]; }

TEST_F(FaceTest, AtMidnightAllHandsPointUp) {
    start(0);
    DrawWijzer(img, 0, 0, 0);
    for (int y = 7; y <= 24; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        // Column 31: the second hand (rows 11..24) over the hour and minute hands.
        EXPECT_EQ(img.at(31, y), y >= 11 ? sec(0) : hand(0));
        EXPECT_EQ(img.at(32, y), hand(0));
        EXPECT_EQ(img.at(30, y), '.');  // the background entry, also over the 12 o'clock mark
    }
    EXPECT_EQ(img.at(30, 6), 'O');  // the mark's row above the minute hand's reach
    EXPECT_EQ(img.area(29, 7, 1, 18), std::string(18, '.'));
    EXPECT_EQ(img.area(33, 7, 1, 18), clean.area(33, 7, 1, 18));  // the mark's shadow stays
    EXPECT_EQ(img.at(31, 25), '.');
    EXPECT_EQ(img.at(31, 6), 'O');
}

TEST_F(FaceTest, AtThreeTheHourHandPointsRight) {
    start(0);
    DrawWijzer(img, 3, 0, 0);
    for (int x = 33; x <= 45; ++x) {  // past the minute and second hands at x 30..32
        SCOPED_TRACE("column " + std::to_string(x));
        EXPECT_EQ(img.at(x, 23), hand(12));
        EXPECT_EQ(img.at(x, 24), hand(0));
        EXPECT_EQ(img.at(x, 25), hand(0));
    }
    EXPECT_EQ(img.at(46, 24), '.');
}

// The hands' end points, for the four quarters of each hand: the pixel before
// the end point is drawn, the end point is not.
TEST_F(FaceTest, HandsReachTheirEndPoints) {
    struct Case {
        const char* what;
        int h, m, s;
        int last_x, last_y;  // last pixel walked (P of the last step)
        int end_x, end_y;    // the end point, never drawn
    };
    const Case cases[] = {
        {"hour 6", 6, 0, 0, 31, 34, 31, 35},       // hour hand (0, 11)
        {"hour 9", 9, 0, 0, 17, 24, 16, 24},       // hour hand (-15, 0)
        {"minute 15", 0, 15, 30, 54, 24, 55, 24},  // minute hand (24, 0)
        {"minute 45", 0, 45, 0, 8, 24, 7, 24},     // minute hand (-24, 0)
        {"minute 30", 0, 30, 15, 31, 41, 31, 42},  // minute hand (0, 18)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(0);
        DrawWijzer(img, c.h, c.m, c.s);
        EXPECT_EQ(img.at(c.last_x, c.last_y), hand(0));
        EXPECT_EQ(img.at(c.end_x, c.end_y), clean.at(c.end_x, c.end_y));
    }
}

TEST_F(FaceTest, SecondHandAtQuarterPastIsOnePixelHigh) {
    start(0);
    DrawWijzer(img, 6, 30, 15);  // hour and minute hands point down
    for (int x = 31; x <= 50; ++x) EXPECT_EQ(img.at(x, 24), sec(0)) << x;
    EXPECT_EQ(img.at(51, 24), '.');
    EXPECT_EQ(img.area(33, 23, 18, 1), clean.area(33, 23, 18, 1));
    EXPECT_EQ(img.area(33, 25, 18, 1), clean.area(33, 25, 18, 1));
}

// A slanted hand shades the pixel beside its centre line by how far the line
// runs from it. The second hand at second 5 ends at (10, -12): a y-major walk
// with err starting at 6; its first four steps, as walked by hand.
TEST_F(FaceTest, SlantedSecondHandIsShadedAlongItsWalk) {
    start(0);
    DrawWijzer(img, 0, 0, 5);
    struct Pixel {
        int x, y;
        char c;
    };
    const Pixel walk[] = {
        {30, 24, sec(6)},  {31, 24, sec(6)},   // err 6:  shade 6
        {31, 23, sec(4)},  {32, 23, sec(8)},   // err 8:  shade 4
        {32, 22, sec(2)},  {33, 22, sec(10)},  // err 10: shade 2
        {32, 21, sec(12)}, {33, 21, sec(0)},   // err 0:  shade 12
    };
    for (const Pixel& p : walk) EXPECT_EQ(img.at(p.x, p.y), p.c) << "(" << p.x << "," << p.y << ")";
}

// Moments with hands off the hour, against the walks worked out by hand:
// the hour hand moves on with the minutes, the minute hand with the seconds,
// and the shades round up.
TEST_F(FaceTest, HandsOffTheHourMatchTheWalksWorkedOutByHand) {
    for (const dorvel_test::DialTime& t : dorvel_test::dial_times()) {
        SCOPED_TRACE(t.name);
        MemoryImage dial;
        prepare_faces(dial, 0);
        DrawWijzer(dial, t.hour, t.minute, t.second);
        EXPECT_EQ(dorvel_test::dial_text(dial),
                  dorvel_test::dial_text(dorvel_test::expected_dial(t)));
    }
}

// The dial is restored on every drawing, so a drawing shows its time alone,
// whatever was drawn before; hours count modulo 12.
TEST_F(FaceTest, EachDrawingShowsOnlyItsOwnHands) {
    start(0);
    MemoryImage fresh = img;
    DrawWijzer(fresh, 1, 20, 40);
    for (int t = 0; t < 24 * 60; t += 37) DrawWijzer(img, t / 60, t % 60, (t * 7) % 60);
    DrawWijzer(img, 13, 20, 40);
    EXPECT_EQ(img, fresh);
    // And the hands stay inside the dial interior.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < 5 || x > 58 || y < 5 || y > 44) {
                ASSERT_EQ(img.at(x, y), clean.at(x, y));
            }
}

TEST_F(FaceTest, StartUpFillsTheFaceStoreAndShowsTheChosenFace) {
    MaskOffset analog = prepare_faces(img, 0);
    EXPECT_EQ(analog.x, 0);
    EXPECT_EQ(img.area(0, 98, 128, 64), clean.area(0, 0, 128, 64));
    EXPECT_EQ(img.area(64, 0, 64, 64), clean.area(0, 0, 64, 64));  // dial source

    MemoryImage digital_start;
    MaskOffset digital = prepare_faces(digital_start, 1);
    EXPECT_EQ(digital.x, -64);
    EXPECT_EQ(digital.y, 0);
    EXPECT_EQ(digital_start.area(0, 98, 128, 64), clean.area(0, 0, 128, 64));
    EXPECT_EQ(digital_start.area(0, 0, 64, 64), clean.area(64, 0, 64, 64));
}

// Started digital, a click shows the analog face with dial, marks and hands,
// the next the digital one again, and so on.
TEST_F(FaceTest, FaceSwitchAlternatesAndDrawsAtOnce) {
    int digital = 1;
    start(digital);
    std::tm now{};
    now.tm_hour = 10;
    now.tm_min = 9;
    now.tm_sec = 30;
    now.tm_mday = 14;
    now.tm_mon = 1;
    now.tm_wday = 4;

    MemoryImage analog_expected;
    prepare_faces(analog_expected, 0);
    draw_face(analog_expected, 0, names, now);
    MemoryImage digital_expected;
    prepare_faces(digital_expected, 1);
    draw_face(digital_expected, 1, names, now);

    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE("click " + std::to_string(click));
        const MaskOffset offset = switch_face(img, digital, names, now);
        const MemoryImage& expected = digital ? digital_expected : analog_expected;
        EXPECT_EQ(digital, click % 2 == 0 ? 0 : 1);
        EXPECT_EQ(offset.x, digital ? -64 : 0);
        EXPECT_EQ(img.area(0, 0, 64, 64), expected.area(0, 0, 64, 64));
        EXPECT_EQ(read_date(img), "TH14FEB");
        if (digital) {
            EXPECT_EQ(read_time(img), "10:09:30");
        } else {
            EXPECT_EQ(img.area(64, 0, 64, 64), clean.area(0, 0, 64, 64));  // clean dial source
        }
    }
}

}  // namespace
