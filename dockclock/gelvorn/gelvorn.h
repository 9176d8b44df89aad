// The dock-window library: gives a dock application its X11 presence, a
// 64 x 64 main window that starts withdrawn and carries an icon window of the
// same size, both shaped by one bitmap and both showing the top-left 64 x 64
// pixels of an off-screen master image made from XPM data. The application
// draws only by copying rectangles inside the master image (`copyXPMArea`)
// and then shows it (`RedrawWindow`); clicks are resolved against up to 8
// mouse regions. Start at `openXwindow`. Only the dock clock uses it.
//
// One display, one pair of windows and one master image per process, held in
// the globals below: `openXwindow` sets them, every other operation reads
// them, and nothing here frees them (they live until the process ends).
// This header brings in Xlib, whose macros (None, Status, ...) clash with
// GoogleTest's headers: tests include <gtest/gtest.h> first.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/xpm.h>

#include <cstdint>

#include "copyrule.h"
#include "rcfile.h"

// The master image.
struct IconImage {
    Pixmap pixmap;             // the image, on the root window, of its depth
    Pixmap mask;               // pixels of colour None; None when the data has none
    XpmAttributes attributes;  // width and height give the size of every window copy
};

// A click region; both bounds of each axis lie inside it.
struct MouseRegion {
    std::int32_t enable;  // 0 free, 1 in use
    std::int32_t top;
    std::int32_t bottom;
    std::int32_t left;
    std::int32_t right;
};

extern Display* display;             // the connection opened by openXwindow
extern int screen;                   // its default screen
extern Window Root;                  // that screen's root window
extern Window win;                   // main window; carries the window-manager properties
extern Window iconwin;               // icon window, child of win; what the dock shows
extern IconImage master_icon;        // the master image
extern Pixmap pixmask;               // 1-bit shape bitmap from the caller's bits
extern GC NormalGC;                  // the GC of every copy; graphics exposures off
extern unsigned long fore_pix;       // "black": borders, GC foreground
extern unsigned long back_pix;       // "white": window backgrounds, GC background
extern XSizeHints mysizehints;       // normal hints of win
extern XWMHints mywmhints;           // window-manager hints of win
extern MouseRegion mouse_region[8];  // all free at start
extern const char* Geometry;         // user geometry for XWMGeometry: ""

// Connects to the display named after the last "-display" of argv (argv ends
// with a null; the default display without one), makes the master image from
// `pixmap_bytes`, the colours, both windows with their properties (class and
// name argv[0], WM_COMMAND argc/argv, withdrawn with the icon window), the GC
// and the shape from the `pixmask_bits` (X bitmap layout) of
// pixmask_width x pixmask_height, and maps win. On a fatal failure it prints
// its message to standard error and ends the process with status 1.
void openXwindow(int argc, char* argv[], const char* const* pixmap_bytes,
                 const unsigned char* pixmask_bits, int pixmask_width, int pixmask_height);

// The same, for bits declared as char.
inline void openXwindow(int argc, char* argv[], const char* const* pixmap_bytes,
                        const char* pixmask_bits, int pixmask_width, int pixmask_height) {
    openXwindow(argc, argv, pixmap_bytes, reinterpret_cast<const unsigned char*>(pixmask_bits),
                pixmask_width, pixmask_height);
}

// Makes wmgen->pixmap and wmgen->mask from `pixmap_bytes` on Root; any result
// but complete success prints "Not enough free colorcells.\n" and exits 1.
void GetXPM(IconImage* wmgen, const char* const* pixmap_bytes);

// Pixel of the colour `name` in the root window's colormap; 0 (after a
// message on standard error) when it cannot be parsed or allocated.
unsigned long GetColor(const char* name);

// Takes every queued Expose event of window `w` off the queue; their number.
int flush_expose(Window w);

// Copies the master image from its origin into iconwin, then win, after
// dropping each window's queued exposures.
void RedrawWindow();

// As RedrawWindow with the copy starting at (x, y) of the master image.
void RedrawWindowXY(int x, int y);

// Puts region `index` (0..7) in use with these bounds, inclusive; any other
// index changes nothing. Adding an index again replaces its bounds.
void AddMouseRegion(int index, int left, int top, int right, int bottom);

// Index of the first region in use (0..7 in order) holding (x, y); -1 if none.
int CheckMouseRegion(int x, int y);

// Copies the rectangle (x, y) sx x sy of the master image onto (dx, dy) of the
// master image, by the rule of copyrule.h: parts outside the image are not
// copied and those destination pixels stay.
void copyXPMArea(int x, int y, int sx, int sy, int dx, int dy);

// The same copy with the master image's mask as the source.
void copyXBMArea(int x, int y, int sx, int sy, int dx, int dy);

// Sets the shape bitmap, its origin at (x, y), as the bounding shape of win,
// then of iconwin.
void setMaskXY(int x, int y);
