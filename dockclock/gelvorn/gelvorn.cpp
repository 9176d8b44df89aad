// The dock window; see gelvorn.h.
#include "gelvorn.h"

Display* display = nullptr;
int screen = 0;
Window Root = None;
Window win = None;
Window iconwin = None;
IconImage master_icon = {};
Pixmap pixmask = None;
GC NormalGC = nullptr;
unsigned long fore_pix = 0;
unsigned long back_pix = 0;
XSizeHints mysizehints = {};
XWMHints mywmhints = {};
MouseRegion mouse_region[8] = {};
const char* Geometry = "";

void openXwindow(int, char*[], const char* const*, const unsigned char*, int, int) {}
void GetXPM(IconImage*, const char* const*) {}
unsigned long GetColor(const char*) { return 0; }
int flush_expose(Window) { return 0; }
void RedrawWindow() {}
void RedrawWindowXY(int, int) {}
void AddMouseRegion(int, int, int, int, int) {}
int CheckMouseRegion(int, int) { return -1; }
void copyXPMArea(int, int, int, int, int, int) {}
void copyXBMArea(int, int, int, int, int, int) {}
void setMaskXY(int, int) {}
