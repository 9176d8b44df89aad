// The in-memory master image and glyph readers; see memory_image.h.
#include "memory_image.h"

#include <span>
#include <sstream>
#include <stdexcept>

#include "copyrule.h"
#include "master_image.h"

namespace dorvel_test {

MemoryImage::MemoryImage() {
    for (int y = 0; y < kImageHeight; ++y) {
        std::string row = dorvel_master_xpm[1 + 20 + y];
        if (row.size() != static_cast<size_t>(kImageWidth)) throw std::runtime_error("bad row");
        pixels_.insert(pixels_.end(), row.begin(), row.end());
    }
}

size_t MemoryImage::index(int x, int y) {
    if (x < 0 || y < 0 || x >= kImageWidth || y >= kImageHeight) throw std::out_of_range("pixel");
    return static_cast<size_t>(y) * kImageWidth + x;
}

void MemoryImage::copy(int x, int y, int width, int height, int dx, int dy) {
    copy_area(std::span<char>(pixels_), kImageWidth, kImageHeight,
              CopyRect{x, y, width, height, dx, dy});
}

std::string MemoryImage::area(int x, int y, int width, int height) const {
    std::string out;
    for (int r = y; r < y + height; ++r)
        for (int c = x; c < x + width; ++c) out += at(c, r);
    return out;
}

std::map<unsigned long, char> palette_by_colour() {
    std::map<unsigned long, char> out;
    for (int i = 1; i <= 20; ++i) {
        const std::string line = dorvel_master_xpm[i];
        const std::string hex = line.substr(line.rfind('#') + 1);  // RRRRGGGGBBBB
        unsigned long rgb = 0;
        for (int comp = 0; comp < 3; ++comp)
            rgb = rgb << 8 | std::stoul(hex.substr(static_cast<size_t>(comp) * 4, 2), nullptr, 16);
        out[rgb] = line[0];
    }
    return out;
}

namespace {

// Which of `count` source cells (x0 + step * i, y) the area at (dx, dy)
// shows, compared over width x height; -1 if none.
int match_cell(const MemoryImage& image, int dx, int dy, int x0, int step, int y, int count,
               int width, int height) {
    // Glyphs are compared on a clean copy, so earlier drawing cannot alter them.
    static const MemoryImage clean;
    const std::string shown = image.area(dx, dy, width, height);
    for (int i = 0; i < count; ++i)
        if (clean.area(x0 + step * i, y, width, height) == shown) return i;
    return -1;
}

char as_char(int index, char first) { return index < 0 ? '?' : static_cast<char>(first + index); }

}  // namespace

std::string read_time(const MemoryImage& image) {
    std::string out;
    const int digit_x[] = {6, 13, 24, 31, 42, 49};
    for (int i = 0; i < 6; ++i) {
        // The last column of a cell is covered by the next glyph: compare 7.
        out += as_char(match_cell(image, digit_x[i], 6, 1, 7, 84, 10, 7, 13), '0');
        if (i == 1 || i == 3)
            out += match_cell(image, digit_x[i] + 7, 6, 71, 0, 84, 1, 4, 13) == 0 ? ':' : '?';
    }
    return out;
}

std::string read_date(const MemoryImage& image) {
    std::string out;
    auto letter = [&](int x) { out += as_char(match_cell(image, x, 49, 0, 6, 74, 26, 6, 9), 'A'); };
    auto digit = [&](int x) { out += as_char(match_cell(image, x, 49, 0, 6, 64, 10, 6, 9), '0'); };
    letter(5);
    letter(11);
    digit(23);
    digit(29);
    letter(39);
    letter(45);
    letter(51);
    return out;
}

}  // namespace dorvel_test
