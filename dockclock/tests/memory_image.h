// Test helpers for the dock clock: the master image held in memory as its
// pixel characters, copied by the same rule as the X server's pixmap, and
// readers that turn the glyphs of the visible area back into text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "face.h"

namespace dorvel_test {

constexpr int kImageWidth = 160;
constexpr int kImageHeight = 164;

// The master image as parsed from dorvel_master_xpm, one character a pixel.
class MemoryImage : public ImageCopier {
public:
    MemoryImage();
    void copy(int x, int y, int width, int height, int dx, int dy) override;

    char at(int x, int y) const { return pixels_.at(index(x, y)); }
    void set(int x, int y, char c) { pixels_.at(index(x, y)) = c; }
    // The characters of the rectangle, row by row.
    std::string area(int x, int y, int width, int height) const;
    bool operator==(const MemoryImage& other) const { return pixels_ == other.pixels_; }

private:
    static size_t index(int x, int y);
    std::vector<char> pixels_;
};

// Pixel character by colour (0xRRGGBB, the top 8 bits of each component),
// from the palette lines of dorvel_master_xpm.
std::map<unsigned long, char> palette_by_colour();

// The time shown by the big digits of the visible area, as "HH:MM:SS"; a cell
// that matches no glyph reads as "?".
std::string read_time(const MemoryImage& image);

// The date shown in the visible area as weekday letters, day digits and
// month letters, e.g. "TU05NOW"; unknown cells read as "?".
std::string read_date(const MemoryImage& image);

}  // namespace dorvel_test
