// The dock clock's faces: the drawing of the time, the date and the analog
// dial, and the preparing and switching of the two faces. Everything here
// works by copying rectangles inside the master image (master_image.h)
// through an `ImageCopier`, so it needs no display: the clock points it at
// the X server's pixmap, tests at an in-memory image. Start at `DrawWijzer`.
//
// Layout of the master image (x, y, width x height):
//   (0,0) 64 x 64     the visible area: the face the dock shows; every
//                     drawing goes here. The analog face is stored here.
//   (64,0) 64 x 64    the dial source: a clean analog face while the analog
//                     face is shown (the digital face is stored here).
//   rows 64..72       small digits d at (6d, 64) 6 x 9; the dash (61,64) 4 x 9;
//                     the hand ramp entry k at (79 + k, 67), the second-hand
//                     ramp entry k at (79 + k, 70), k 0..12
//   rows 74..82       letters L at (6(L - 'A'), 74) 6 x 9
//   rows 84..96       big digits d at (7d + 1, 84) 8 x 13; big colon (71,84) 5 x 13
//   (0,98) 128 x 64   the face store: clean copies of both faces
#pragma once

#include <ctime>

// Where the drawing copies to: the rectangle (x, y) width x height of the
// master image onto (dx, dy) of the same image. Parts of the source outside
// the image are not copied and the destination keeps its pixels there.
class ImageCopier {
public:
    virtual void copy(int x, int y, int width, int height, int dx, int dy) = 0;

protected:
    ~ImageCopier() = default;
};

// The weekday and month abbreviations the date shows, Sunday and January
// first. Every entry stays a terminated string (its last byte is never
// written by the language file), of at most 2 or 3 characters.
struct DateNames {
    char day_of_week[7][3];
    char mon_of_year[12][4];
};

// The built-in names: "SU".."SA" and "JAN".."DEC", the eleventh month "NOW".
DateNames builtin_date_names();

// Draws hour:minute:second in big digits into the time box of the visible
// area (x 6..56, rows 6..18). Only for the digital face.
void DrawTime(ImageCopier& image, int hour, int minute, int second);

// Draws the weekday (0..6, Sunday 0), the day of the month and the month
// (0..11) into the date boxes of the visible area, from `names`. A character
// with no glyph selects a rectangle elsewhere in (or outside) the image; only
// what lies inside the image is copied.
void DrawDate(ImageCopier& image, const DateNames& names, int weekday, int day, int month);

// Restores the dial of the visible area from the dial source and draws the
// hour, minute and second hands. Only while the analog face is shown.
void DrawWijzer(ImageCopier& image, int hour, int minute, int second);

// The offset of the shape bitmap for a face: (0, 0) analog, (-64, 0) digital.
struct MaskOffset {
    int x;
    int y;
};

// Start-up of the faces, once, on the master image as built: copies both
// faces into the face store and puts the face `digital` (0 analog, 1 digital)
// into the visible area, the analog one also into the dial source. Returns
// the shape offset of that face.
MaskOffset prepare_faces(ImageCopier& image, int digital);

// Switches `digital` to the other face: restores that face from the store
// and draws it, with the date, for `now`. Returns its shape offset.
MaskOffset switch_face(ImageCopier& image, int& digital, const DateNames& names,
                       const std::tm& now);

// One cycle's drawing of the face `digital` and the date for `now`.
void draw_face(ImageCopier& image, int digital, const DateNames& names, const std::tm& now);
