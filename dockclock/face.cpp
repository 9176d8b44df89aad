// Drawing of the clock faces by copies inside the master image; see face.h.
#include "face.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

// Glyph strips and ramps of the master image.
constexpr int kSmallDigitY = 64;
constexpr int kLetterY = 74;
constexpr int kGlyphWidth = 6;
constexpr int kGlyphHeight = 9;
constexpr int kDashX = 61;
constexpr int kDashWidth = 4;
constexpr int kBigDigitY = 84;
constexpr int kBigDigitWidth = 8;
constexpr int kBigDigitStep = 7;
constexpr int kBigHeight = 13;
constexpr int kBigColonX = 71;
constexpr int kBigColonWidth = 5;
constexpr int kBigColonStep = 4;
constexpr int kRampX = 79;
constexpr int kHandRampY = 67;
constexpr int kSecondRampY = 70;

// The dial: its interior in the visible area and the hands' centre.
constexpr int kDialX = 5;
constexpr int kDialY = 5;
constexpr int kDialWidth = 54;
constexpr int kDialHeight = 40;
constexpr int kDialSourceX = 64;
constexpr int kCentreX = 31;
constexpr int kCentreY = 24;
constexpr double kRadiusX = 22;
constexpr double kRadiusY = 16;

constexpr int kFaceSize = 64;
constexpr int kStoreY = 98;

// Characters count as signed bytes, so a byte above 127 selects a cell far to
// the left of the image, which the copy rule then leaves alone.
int glyph_index(char c, char first) { return static_cast<signed char>(c) - first; }

void big_digit(ImageCopier& image, char c, int dx, int dy) {
    image.copy(kBigDigitStep * glyph_index(c, '0') + 1, kBigDigitY, kBigDigitWidth, kBigHeight, dx,
               dy);
}

void small_digit(ImageCopier& image, char c, int dx, int dy) {
    image.copy(kGlyphWidth * glyph_index(c, '0'), kSmallDigitY, kGlyphWidth, kGlyphHeight, dx, dy);
}

void letter(ImageCopier& image, char c, int dx, int dy) {
    image.copy(kGlyphWidth * glyph_index(c, 'A'), kLetterY, kGlyphWidth, kGlyphHeight, dx, dy);
}

enum class Ramp { hand, second };

void ramp_pixel(ImageCopier& image, Ramp ramp, int entry, int x, int y) {
    image.copy(kRampX + entry, ramp == Ramp::hand ? kHandRampY : kSecondRampY, 1, 1, x, y);
}

int floor_int(double v) { return static_cast<int>(std::floor(v)); }

// Walks one hand from the centre towards (ex, ey), the end point itself not
// drawn, and paints across the walk at each step: the side pixels get ramp
// entries by how far the true line runs from the step's centre pixel, so the
// hand looks smooth. The second hand is two pixels wide and keeps a zero
// step sign on an axis it does not move along.
void walk_hand(ImageCopier& image, int ex, int ey, Ramp ramp) {
    const bool second = ramp == Ramp::second;
    int sx = ex < 0 ? -1 : 1;
    int sy = ey < 0 ? -1 : 1;
    if (second && ex == 0) sx = 0;
    if (second && ey == 0) sy = 0;
    const bool x_major = std::abs(ex) > std::abs(ey);
    const int major = x_major ? std::abs(ex) : std::abs(ey);
    const int minor = x_major ? std::abs(ey) : std::abs(ex);
    const int qx = x_major ? 0 : sx;
    const int qy = x_major ? sy : 0;
    int err = minor != 0 ? major / 2 : 0;
    int x = 0;
    int y = 0;
    for (int step = 0; step < major; ++step) {
        // 12 - ceil(12 err / major), err being 0 .. major - 1.
        const int shade = 12 - (12 * err + major - 1) / major;
        const int px = kCentreX + x;
        const int py = kCentreY + y;
        if (second) {
            ramp_pixel(image, ramp, shade, px - qx, py - qy);
            ramp_pixel(image, ramp, 12 - shade, px, py);
        } else {
            ramp_pixel(image, ramp, shade, px - qx, py - qy);
            ramp_pixel(image, ramp, 0, px, py);
            ramp_pixel(image, ramp, 12 - shade, px + qx, py + qy);
        }
        if (x_major)
            x += sx;
        else
            y += sy;
        err -= minor;
        if (err < 0) {
            err += major;
            if (x_major)
                y += sy;
            else
                x += sx;
        }
    }
}

}  // namespace

DateNames builtin_date_names() {
    return DateNames{
        {"SU", "MO", "TU", "WE", "TH", "FR", "SA"},
        {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOW", "DEC"},
    };
}

void DrawTime(ImageCopier& image, int hour, int minute, int second) {
    char text[48] = {};
    std::snprintf(text, sizeof text, "%02d:%02d:%02d ", hour, minute, second);
    const char* p = text;
    int x = 6;
    for (int group = 0; group < 3; ++group) {
        for (int digit = 0; digit < 2; ++digit) {
            big_digit(image, *p++, x, 6);
            x += kBigDigitStep;
        }
        if (*p == ':') {
            image.copy(kBigColonX, kBigDigitY, kBigColonWidth, kBigHeight, x, 6);
            x += kBigColonStep;
            ++p;
        }
    }
}

void DrawDate(ImageCopier& image, const DateNames& names, int weekday, int day, int month) {
    // Seven characters by their place in the text, shorter names included:
    // the bytes past its end read as NUL, which has no glyph.
    char text[48] = {};
    std::snprintf(text, sizeof text, "%.2s%02d%.3s  ", names.day_of_week[weekday], day,
                  names.mon_of_year[month]);
    constexpr int y = 49;
    letter(image, text[0], 5, y);
    letter(image, text[1], 11, y);
    small_digit(image, text[2], 23, y);
    small_digit(image, text[3], 29, y);
    image.copy(kDashX, kSmallDigitY, kDashWidth, kGlyphHeight, 35, y);
    letter(image, text[4], 39, y);
    letter(image, text[5], 45, y);
    letter(image, text[6], 51, y);
}

void DrawWijzer(ImageCopier& image, int hour, int minute, int second) {
    using std::numbers::pi;
    image.copy(kDialSourceX + kDialX, kDialY, kDialWidth, kDialHeight, kDialX, kDialY);

    const double hour_angle = (hour % 12) * pi / 6 + minute * pi / 360;
    const double minute_angle = minute * pi / 30 + second * pi / 1800;
    const double second_angle = second * pi / 30;

    walk_hand(image, floor_int(std::sin(hour_angle) * kRadiusX * 0.7 + 0.5),
              floor_int(-std::cos(hour_angle) * kRadiusY * 0.7 + 0.5), Ramp::hand);
    // Twice the end point for factor 0.55: even coordinates, the longest hand.
    walk_hand(image, 2 * floor_int(std::sin(minute_angle) * kRadiusX * 0.55 + 0.5),
              2 * floor_int(-std::cos(minute_angle) * kRadiusY * 0.55 + 0.5), Ramp::hand);
    walk_hand(image, floor_int(std::sin(second_angle) * kRadiusX * 0.9 + 0.5),
              floor_int(-std::cos(second_angle) * kRadiusY * 0.9 + 0.5), Ramp::second);
}

MaskOffset prepare_faces(ImageCopier& image, int digital) {
    image.copy(0, 0, 2 * kFaceSize, kFaceSize, 0, kStoreY);
    if (digital) {
        image.copy(kFaceSize, 0, kFaceSize, kFaceSize, 0, 0);
        return {-kFaceSize, 0};
    }
    image.copy(0, 0, kFaceSize, kFaceSize, kFaceSize, 0);
    return {0, 0};
}

void draw_face(ImageCopier& image, int digital, const DateNames& names, const std::tm& now) {
    if (digital)
        DrawTime(image, now.tm_hour, now.tm_min, now.tm_sec);
    else
        DrawWijzer(image, now.tm_hour, now.tm_min, now.tm_sec);
    DrawDate(image, names, now.tm_wday, now.tm_mday, now.tm_mon);
}

MaskOffset switch_face(ImageCopier& image, int& digital, const DateNames& names,
                       const std::tm& now) {
    digital = 1 - digital;
    MaskOffset offset{0, 0};
    if (digital) {
        image.copy(kFaceSize, kStoreY, kFaceSize, kFaceSize, 0, 0);
        offset = {-kFaceSize, 0};
    } else {
        image.copy(0, kStoreY, kFaceSize, kFaceSize, 0, 0);
        image.copy(0, kStoreY, kFaceSize, kFaceSize, kFaceSize, 0);
    }
    draw_face(image, digital, names, now);
    return offset;
}
