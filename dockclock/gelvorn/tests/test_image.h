// Test images for the dock window: a patterned XPM master image whose pixel
// colours are known, and shape bitmaps in X bitmap layout. Used by the X tests
// and by the probe program they run.
#pragma once

#include <string>
#include <vector>

namespace gelvorn_test {

// An XPM image of `width` x `height` in four colours laid out in diagonal
// stripes, so that any shifted or clipped copy shows.
class TestImage {
public:
    TestImage(int width, int height, bool with_transparent = false) : w_(width), h_(height) {
        lines_.push_back(std::to_string(width) + " " + std::to_string(height) +
                         (with_transparent ? " 5 1" : " 4 1"));
        for (int i = 0; i < 4; ++i)
            lines_.push_back(std::string(1, kChars[i]) + "\tc " + kColours[i]);
        if (with_transparent) lines_.push_back("~\tc None");
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x)
                row += with_transparent && x < 8 && y < 8 && (x + y) % 3 == 0 ? '~'
                                                                              : kChars[index(x, y)];
            lines_.push_back(row);
        }
        for (const auto& l : lines_) data_.push_back(l.c_str());
    }
    // Overrides a line of the data (header 0, colour lines 1..4).
    void set_line(std::size_t i, const std::string& text) {
        lines_[i] = text;
        data_[i] = lines_[i].c_str();
    }
    const char* const* data() const { return data_.data(); }
    int width() const { return w_; }
    int height() const { return h_; }
    // 0xRRGGBB of pixel (x, y) (opaque pixels).
    unsigned long rgb(int x, int y) const { return kRgb[index(x, y)]; }
    // The whole image or a part of it, row by row.
    std::vector<unsigned long> pixels(int x0 = 0, int y0 = 0, int w = -1, int h = -1) const {
        if (w < 0) w = w_;
        if (h < 0) h = h_;
        std::vector<unsigned long> out;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) out.push_back(rgb(x, y));
        return out;
    }

private:
    static int index(int x, int y) { return ((x * 7 + y * 3) / 5) % 4; }
    static constexpr char kChars[4] = {'.', 'a', 'b', 'c'};
    static constexpr const char* kColours[4] = {"#102030", "#FF0000", "#00FF80", "#4080C0"};
    static constexpr unsigned long kRgb[4] = {0x102030, 0xFF0000, 0x00FF80, 0x4080C0};
    int w_, h_;
    std::vector<std::string> lines_;
    std::vector<const char*> data_;
};

// A bitmap of width x height, least significant bit leftmost, rows padded to
// whole bytes; `set(x, y)` decides each bit.
template <class Set>
std::vector<unsigned char> make_bitmap(int width, int height, Set set) {
    const int stride = (width + 7) / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(stride) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (set(x, y)) bits[y * stride + x / 8] |= static_cast<unsigned char>(1u << (x % 8));
    return bits;
}

// Shape of the clock's kind: 128 x 64, two outlines side by side.
inline bool two_outlines(int x, int y) {
    if (x < 64)
        return (x >= 4 && x <= 59 && y >= 4 && y <= 45) ||
               (y >= 48 && y <= 59 && x >= 4 && x <= 59 && x != 20);
    x -= 64;
    return (x >= 4 && x <= 59 && y >= 4 && y <= 21) || (y >= 48 && y <= 59 && x >= 10 && x <= 50);
}

}  // namespace gelvorn_test
