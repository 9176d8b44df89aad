// The analog dial at a few moments with hands off the hour, worked out from
// the hands' formulas (end points, the line walk and its shades) apart from
// the drawing code, which never computes them. Both the drawing tests and the
// end-to-end test compare the dial with these tables.
#pragma once

#include <string>
#include <vector>

#include "memory_image.h"

namespace dorvel_test {

// One step of a walk: its centre pixel P and its shade k.
struct HandStep {
    int x, y, shade;
};

// One hand: the offset q across the walk, the end point (never drawn) and
// the steps from the centre outwards.
struct HandWalk {
    int qx, qy;
    int end_x, end_y;
    std::vector<HandStep> steps;
};

struct DialTime {
    const char* name;
    int hour, minute, second;
    HandWalk hour_hand, minute_hand, second_hand;
};

// Hour and minute hand: P - q gets ramp entry k, P entry 0, P + q entry
// 12 - k, of "$%%&&**==--..". Second hand: P - q entry k, then P entry
// 12 - k, of "O;;::>>,,<<..".
inline const std::vector<DialTime>& dial_times() {
    static const std::vector<DialTime> times = {
        // Hour angle 105 degrees: the hour hand ends at (15, 3), an x-major
        // walk with err 7, 4, 1, 13, 10, ... of 15; the minute hand points
        // straight down (0, 18), the second hand straight up (0, -14).
        {"03:30:00",
         3,
         30,
         0,
         {0,
          1,
          46,
          27,
          {{31, 24, 6},
           {32, 24, 8},
           {33, 24, 11},
           {34, 25, 1},
           {35, 25, 4},
           {36, 25, 6},
           {37, 25, 8},
           {38, 25, 11},
           {39, 26, 1},
           {40, 26, 4},
           {41, 26, 6},
           {42, 26, 8},
           {43, 26, 11},
           {44, 27, 1},
           {45, 27, 4}}},
         {1,
          0,
          31,
          42,
          {{31, 24, 12},
           {31, 25, 12},
           {31, 26, 12},
           {31, 27, 12},
           {31, 28, 12},
           {31, 29, 12},
           {31, 30, 12},
           {31, 31, 12},
           {31, 32, 12},
           {31, 33, 12},
           {31, 34, 12},
           {31, 35, 12},
           {31, 36, 12},
           {31, 37, 12},
           {31, 38, 12},
           {31, 39, 12},
           {31, 40, 12},
           {31, 41, 12}}},
         {0,
          0,
          31,
          10,
          {{31, 24, 12},
           {31, 23, 12},
           {31, 22, 12},
           {31, 21, 12},
           {31, 20, 12},
           {31, 19, 12},
           {31, 18, 12},
           {31, 17, 12},
           {31, 16, 12},
           {31, 15, 12},
           {31, 14, 12},
           {31, 13, 12},
           {31, 12, 12},
           {31, 11, 12}}}},
        // Minute angle 3 degrees: the minute hand ends at (2, -18), a y-major
        // walk with err 9, 7, 5, 3, 1, 17, ... of 18; the hour hand points
        // up (0, -11), the second hand down (0, 14).
        {"00:00:30",
         0,
         0,
         30,
         {1,
          0,
          31,
          13,
          {{31, 24, 12},
           {31, 23, 12},
           {31, 22, 12},
           {31, 21, 12},
           {31, 20, 12},
           {31, 19, 12},
           {31, 18, 12},
           {31, 17, 12},
           {31, 16, 12},
           {31, 15, 12},
           {31, 14, 12}}},
         {1,
          0,
          33,
          6,
          {{31, 24, 6},
           {31, 23, 7},
           {31, 22, 8},
           {31, 21, 10},
           {31, 20, 11},
           {32, 19, 0},
           {32, 18, 2},
           {32, 17, 3},
           {32, 16, 4},
           {32, 15, 6},
           {32, 14, 7},
           {32, 13, 8},
           {32, 12, 10},
           {32, 11, 11},
           {33, 10, 0},
           {33, 9, 2},
           {33, 8, 3},
           {33, 7, 4}}},
         {0,
          0,
          31,
          38,
          {{31, 24, 12},
           {31, 25, 12},
           {31, 26, 12},
           {31, 27, 12},
           {31, 28, 12},
           {31, 29, 12},
           {31, 30, 12},
           {31, 31, 12},
           {31, 32, 12},
           {31, 33, 12},
           {31, 34, 12},
           {31, 35, 12},
           {31, 36, 12},
           {31, 37, 12}}}},
        // Hour angle 250 degrees: (-14, 4), err 7, 3, 13, ... of 14; minute
        // angle 124.5 degrees: (20, 10), err 10, 0, 10, ... of 20; the second
        // hand points left (-20, 0), one pixel high.
        {"08:20:45",
         8,
         20,
         45,
         {0,
          1,
          17,
          28,
          {{31, 24, 6},
           {30, 24, 9},
           {29, 25, 0},
           {28, 25, 4},
           {27, 25, 7},
           {26, 25, 11},
           {25, 26, 2},
           {24, 26, 6},
           {23, 26, 9},
           {22, 27, 0},
           {21, 27, 4},
           {20, 27, 7},
           {19, 27, 11},
           {18, 28, 2}}},
         {0, 1, 51, 34, {{31, 24, 6},  {32, 24, 12}, {33, 25, 6},  {34, 25, 12}, {35, 26, 6},
                         {36, 26, 12}, {37, 27, 6},  {38, 27, 12}, {39, 28, 6},  {40, 28, 12},
                         {41, 29, 6},  {42, 29, 12}, {43, 30, 6},  {44, 30, 12}, {45, 31, 6},
                         {46, 31, 12}, {47, 32, 6},  {48, 32, 12}, {49, 33, 6},  {50, 33, 12}}},
         {0, 0, 11, 24, {{31, 24, 12}, {30, 24, 12}, {29, 24, 12}, {28, 24, 12}, {27, 24, 12},
                         {26, 24, 12}, {25, 24, 12}, {24, 24, 12}, {23, 24, 12}, {22, 24, 12},
                         {21, 24, 12}, {20, 24, 12}, {19, 24, 12}, {18, 24, 12}, {17, 24, 12},
                         {16, 24, 12}, {15, 24, 12}, {14, 24, 12}, {13, 24, 12}, {12, 24, 12}}}},
    };
    return times;
}

// The visible analog face of the master image as built, with the hands of
// `t` painted from the tables, hour first, second last.
inline MemoryImage expected_dial(const DialTime& t) {
    static const std::string hand = "$%%&&**==--..";
    static const std::string second = "O;;::>>,,<<..";
    MemoryImage image;
    auto paint = [&](const HandWalk& walk, bool is_second) {
        for (const HandStep& s : walk.steps) {
            const std::string& ramp = is_second ? second : hand;
            image.set(s.x - walk.qx, s.y - walk.qy, ramp[s.shade]);
            if (is_second) {
                image.set(s.x, s.y, ramp[12 - s.shade]);
            } else {
                image.set(s.x, s.y, ramp[0]);
                image.set(s.x + walk.qx, s.y + walk.qy, ramp[12 - s.shade]);
            }
        }
    };
    paint(t.hour_hand, false);
    paint(t.minute_hand, false);
    paint(t.second_hand, true);
    return image;
}

// The dial interior (5,5) 54 x 40 as text, one line a row, so that a
// failing comparison shows the rows that differ.
inline std::string dial_text(const MemoryImage& image) {
    std::string out;
    for (int y = 5; y < 45; ++y) out += image.area(5, y, 54, 1) + "\n";
    return out;
}

}  // namespace dorvel_test
