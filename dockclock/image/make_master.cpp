// Draws the dock clock's master image and writes it, with the shape bitmap
// made from it, as C++ source: `make_master OUTPUT.cpp`. The build runs it, so
// the image is changed here, in the tables and drawing steps below, and never
// in the generated file.
//
// Start at `draw_master`: it lays out the two faces (bevelled boxes, hour
// marks, the unlit time digits), the glyph strips, the hand ramps and the
// filler. Glyphs are drawn from two readable sources: digits from the
// segments they light (`digit_segments`), letters from 5 x 7 pictures
// (`letter_art`). Both go through one renderer (`render_figure`), which shows
// every segment of the figure's frame, lit ("O") or unlit ("+"); a lit
// stroke runs through its joints in the corner colour, while unlit joints
// stay background, so the unlit segments are separate faint dashes that do
// not crowd the lit figure.
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 164;

struct PaletteEntry {
    char pixel;
    const char* colour;
};

// Pixel characters and colours, in the order the XPM header lists them.
constexpr std::array<PaletteEntry, 20> kPalette{{
    {' ', "#00000000FFFF"},  // outside the face outlines (the shape is 0 there)
    {'.', "#208120812081"},  // panel and glyph background; ramp entries 11, 12
    {'X', "#000000000000"},  // top and left bevel
    {'o', "#C71BC71BC71B"},  // bottom and right bevel
    {'O', "#2081B2CAAEBA"},  // lit segments, main hour marks, second ramp 0
    {'+', "#000049244103"},  // unlit segments, hour-mark shadows
    {'@', "#00007DF771C6"},  // small hour marks
    {'#', "#18618A288617"},  // joints of small glyph segments
    {'$', "#96589A699658"},  // hand ramp 0
    {'%', "#79E77DF779E7"},  // hand ramp 1, 2
    {'&', "#69A66DB669A6"},  // hand ramp 3, 4
    {'*', "#514459655144"},  // hand ramp 5, 6
    {'=', "#41034D344103"},  // hand ramp 7, 8
    {'-', "#30C23CF330C2"},  // hand ramp 9, 10
    {';', "#18619A699658"},  // second ramp 1, 2
    {':', "#0820861779E7"},  // second ramp 3, 4
    {'>', "#000071C66185"},  // second ramp 5, 6
    {',', "#000061855144"},  // second ramp 7, 8
    {'<', "#00004D344103"},  // second ramp 9, 10
    {'1', "#10407DF779E7"},  // joints of big digit segments
}};

// The thirteen entries of the two hand ramps, brightest first.
constexpr std::string_view kHandRamp = "$%%&&**==--..";
constexpr std::string_view kSecondRamp = "O;;::>>,,<<..";

class Image {
public:
    Image() : px_(static_cast<size_t>(kWidth) * kHeight, ' ') {}
    void set(int x, int y, char c) { px_.at(static_cast<size_t>(y) * kWidth + x) = c; }
    char get(int x, int y) const { return px_.at(static_cast<size_t>(y) * kWidth + x); }
    void fill(int x, int y, int w, int h, char c) {
        for (int r = y; r < y + h; ++r)
            for (int col = x; col < x + w; ++col) set(col, r, c);
    }
    std::string row(int y) const {
        return std::string(px_.begin() + static_cast<long>(y) * kWidth,
                           px_.begin() + static_cast<long>(y + 1) * kWidth);
    }

private:
    std::vector<char> px_;
};

// A box with a one-pixel bevel from its top-left edge pixel (x0, y0) to its
// bottom-right edge pixel (x1, y1): light from the top left, so the top row
// (with the top-right corner) and the left column are "X", the bottom row
// (with the bottom-left corner) and the right column "o".
void bevel_box(Image& img, int x0, int y0, int x1, int y1) {
    img.fill(x0, y0, x1 - x0 + 1, y1 - y0 + 1, '.');
    for (int y = y0; y <= y1; ++y) {
        img.set(x0, y, 'X');
        img.set(x1, y, 'o');
    }
    for (int x = x0; x <= x1; ++x) {
        img.set(x, y1, 'o');
        img.set(x, y0, 'X');
    }
}

// Frames of the segment figures: each pixel names the segment it belongs to
// ("a" top, "b" upper right, "c" lower right, "d" bottom, "e" lower left,
// "f" upper left, "g" middle), "#" a joint where segments meet, "." the
// inside of the figure.
// clang-format off
constexpr std::array<const char*, 7> kSmallFrame{
    "#aaa#",
    "f...b",
    "f...b",
    "#ggg#",
    "e...c",
    "e...c",
    "#ddd#",
};
constexpr std::array<const char*, 9> kBigFrame{
    "#aaaa#",
    "f....b",
    "f....b",
    "f....b",
    "#gggg#",
    "e....c",
    "e....c",
    "e....c",
    "#dddd#",
};
// clang-format on

// The segments each digit lights.
constexpr std::array<const char*, 10> digit_segments{
    "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg",
};

// Letters A..Z as 5 x 7 pictures, "O" lit. They keep to the segment frame
// where the letter allows, so they sit with the digits; diagonals and the
// centre stroke are drawn inside the frame.
constexpr std::array<std::array<const char*, 7>, 26> letter_art{{
    {"OOOOO", "O...O", "O...O", "OOOOO", "O...O", "O...O", "O...O"},  // A
    {"OOOO.", "O...O", "O...O", "OOOO.", "O...O", "O...O", "OOOO."},  // B
    {"OOOOO", "O....", "O....", "O....", "O....", "O....", "OOOOO"},  // C
    {"OOOO.", "O...O", "O...O", "O...O", "O...O", "O...O", "OOOO."},  // D
    {"OOOOO", "O....", "O....", "OOOO.", "O....", "O....", "OOOOO"},  // E
    {"OOOOO", "O....", "O....", "OOOO.", "O....", "O....", "O...."},  // F
    {"OOOOO", "O....", "O....", "O..OO", "O...O", "O...O", "OOOOO"},  // G
    {"O...O", "O...O", "O...O", "OOOOO", "O...O", "O...O", "O...O"},  // H
    {"OOOOO", "..O..", "..O..", "..O..", "..O..", "..O..", "OOOOO"},  // I
    {"....O", "....O", "....O", "....O", "O...O", "O...O", "OOOOO"},  // J
    {"O...O", "O..O.", "O.O..", "OO...", "O.O..", "O..O.", "O...O"},  // K
    {"O....", "O....", "O....", "O....", "O....", "O....", "OOOOO"},  // L
    {"O...O", "OO.OO", "O.O.O", "O...O", "O...O", "O...O", "O...O"},  // M
    {"O...O", "O...O", "OO..O", "O.O.O", "O..OO", "O...O", "O...O"},  // N
    {"OOOOO", "O...O", "O...O", "O...O", "O...O", "O...O", "OOOOO"},  // O
    {"OOOOO", "O...O", "O...O", "OOOOO", "O....", "O....", "O...."},  // P
    {"OOOOO", "O...O", "O...O", "O...O", "O.O.O", "O..OO", "OOOOO"},  // Q
    {"OOOOO", "O...O", "O...O", "OOOO.", "O.O..", "O..O.", "O...O"},  // R
    {"OOOOO", "O....", "O....", "OOOOO", "....O", "....O", "OOOOO"},  // S
    {"OOOOO", "..O..", "..O..", "..O..", "..O..", "..O..", "..O.."},  // T
    {"O...O", "O...O", "O...O", "O...O", "O...O", "O...O", "OOOOO"},  // U
    {"O...O", "O...O", "O...O", "O...O", "O...O", ".O.O.", "..O.."},  // V
    {"O...O", "O...O", "O...O", "O...O", "O.O.O", "OO.OO", "O...O"},  // W
    {"O...O", "O...O", ".O.O.", "..O..", ".O.O.", "O...O", "O...O"},  // X
    {"O...O", "O...O", ".O.O.", "..O..", "..O..", "..O..", "..O.."},  // Y
    {"OOOOO", "....O", "...O.", "..O..", ".O...", "O....", "OOOOO"},  // Z
}};

// Draws a figure at (x, y): `lit` says per pixel whether it is lit. A pixel of
// a frame segment shows "O" lit and "+" unlit; a joint shows `joint` lit and
// "." unlit; a pixel inside the frame shows "O" lit and "." unlit.
template <size_t Rows>
void render_figure(Image& img, int x, int y, const std::array<const char*, Rows>& frame,
                   const std::vector<std::string>& lit, char joint) {
    for (size_t r = 0; r < Rows; ++r) {
        for (size_t c = 0; frame[r][c]; ++c) {
            const char part = frame[r][c];
            const bool on = lit[r][c] == 'O';
            char out = on ? 'O' : '.';
            if (part == '#')
                out = on ? joint : '.';
            else if (part != '.')
                out = on ? 'O' : '+';
            img.set(x + static_cast<int>(c), y + static_cast<int>(r), out);
        }
    }
}

// The lit picture of a digit: its segments, and every joint next to a lit
// segment, so strokes run through their corners.
template <size_t Rows>
std::vector<std::string> digit_picture(const std::array<const char*, Rows>& frame,
                                       std::string_view segments) {
    const int height = static_cast<int>(Rows);
    const int width = static_cast<int>(std::strlen(frame[0]));
    auto part = [&](int c, int r) -> char {
        if (r < 0 || r >= height || c < 0 || c >= width) return '.';
        return frame[r][c];
    };
    auto segment_on = [&](char p) {
        return p != '.' && p != '#' && segments.find(p) != segments.npos;
    };
    std::vector<std::string> lit(Rows, std::string(width, '.'));
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const char p = part(c, r);
            bool on = segment_on(p);
            if (p == '#')
                on = segment_on(part(c - 1, r)) || segment_on(part(c + 1, r)) ||
                     segment_on(part(c, r - 1)) || segment_on(part(c, r + 1));
            if (on) lit[r][c] = 'O';
        }
    }
    return lit;
}

// Glyph cells: the figure sits one column in from the cell's left edge and
// one row (small) or two rows (big) down; the rest of the cell is ".".
void small_glyph(Image& img, int cell_x, int cell_y, const std::vector<std::string>& lit) {
    img.fill(cell_x, cell_y, 6, 9, '.');
    render_figure(img, cell_x + 1, cell_y + 1, kSmallFrame, lit, '#');
}

void big_glyph(Image& img, int cell_x, int cell_y, const std::vector<std::string>& lit) {
    img.fill(cell_x, cell_y, 8, 13, '.');
    render_figure(img, cell_x + 1, cell_y + 2, kBigFrame, lit, '1');
}

// The big colon: two dots of 1 x 2 in the cell's third column.
void big_colon(Image& img, int cell_x, int cell_y, char dot) {
    img.fill(cell_x, cell_y, 5, 13, '.');
    img.fill(cell_x + 2, cell_y + 3, 1, 2, dot);
    img.fill(cell_x + 2, cell_y + 8, 1, 2, dot);
}

// Hour marks of the dial: a 3 x 3 "O" square at 12, 3, 6 and 9 o'clock, a
// 2 x 2 "@" square at the other hours, each with a "+" shadow one pixel to
// the lower right. Positions are top-left pixels, in face coordinates.
struct HourMark {
    int x, y, size;
};
constexpr std::array<HourMark, 12> kHourMarks{{
    {30, 6, 3},
    {42, 8, 2},
    {51, 14, 2},
    {53, 23, 3},
    {51, 33, 2},
    {42, 39, 2},
    {30, 40, 3},
    {19, 39, 2},
    {11, 33, 2},
    {7, 23, 3},
    {11, 14, 2},
    {19, 8, 2},
}};

// The two date boxes, common to both faces, at face offset `ox`.
void date_boxes(Image& img, int ox) {
    bevel_box(img, ox + 4, 48, ox + 19, 59);   // weekday
    bevel_box(img, ox + 22, 48, ox + 59, 59);  // day and month
}

void analog_face(Image& img) {
    bevel_box(img, 4, 4, 59, 45);
    for (const HourMark& m : kHourMarks) img.fill(m.x + 1, m.y + 1, m.size, m.size, '+');
    for (const HourMark& m : kHourMarks)
        img.fill(m.x, m.y, m.size, m.size, m.size == 3 ? 'O' : '@');
    date_boxes(img, 0);
}

// The digital face: the time box shows the unlit figures at the very cells
// the time is drawn into (row 6; digits at x 6, 13, 24, 31, 42, 49 and
// colons at 20 and 38 of the visible face), so any drawn time covers them.
void digital_face(Image& img) {
    constexpr int ox = 64;
    bevel_box(img, ox + 4, 4, ox + 59, 21);
    const std::vector<std::string> unlit = digit_picture(kBigFrame, "");
    for (int x : {6, 13, 24, 31, 42, 49}) big_glyph(img, ox + x, 6, unlit);
    for (int x : {20, 38}) big_colon(img, ox + x, 6, '+');
    date_boxes(img, ox);
}

// Rows 64..72: small digits, dash, a small colon and slash, and the ramps.
void small_strip(Image& img) {
    img.fill(0, 64, kWidth, 9, '.');
    for (int d = 0; d < 10; ++d)
        small_glyph(img, 6 * d, 64, digit_picture(kSmallFrame, digit_segments[d]));
    img.fill(62, 68, 3, 1, 'O');  // the dash, in the 4 x 9 cell at (61, 64)
    // Small colon and slash (not read by the clock).
    img.fill(68, 66, 1, 2, 'O');
    img.fill(68, 69, 1, 2, 'O');
    for (int i = 0; i < 5; ++i) img.set(76 - i, 66 + i, 'O');
    // The ramps, each doubled by the row above it and led by column 78.
    for (int k = 0; k < 13; ++k) {
        img.fill(79 + k, 66, 1, 2, kHandRamp[k]);
        img.fill(79 + k, 69, 1, 2, kSecondRamp[k]);
    }
    img.fill(78, 66, 1, 2, kHandRamp[0]);
    img.fill(78, 69, 1, 2, kSecondRamp[0]);
}

void letter_strip(Image& img) {
    img.fill(0, 74, kWidth, 9, '.');
    for (int l = 0; l < 26; ++l) {
        const auto& art = letter_art[l];
        small_glyph(img, 6 * l, 74, std::vector<std::string>(art.begin(), art.end()));
    }
}

void big_strip(Image& img) {
    img.fill(0, 84, 77, 13, '.');
    for (int d = 0; d < 10; ++d)
        big_glyph(img, 7 * d + 1, 84, digit_picture(kBigFrame, digit_segments[d]));
    big_colon(img, 71, 84, 'O');
}

// The whole master image. Rows 73, 83, 97 and 98..163 stay blank (the face
// store is filled by the clock at start-up).
Image draw_master() {
    Image img;
    img.fill(128, 0, 32, 64, '.');
    analog_face(img);
    digital_face(img);
    small_strip(img);
    letter_strip(img);
    big_strip(img);
    return img;
}

bool write_source(const Image& img, const char* path) {
    std::ofstream out(path);
    out << "// Generated by make_master from its glyph and layout tables; change those, not\n"
           "// this file.\n"
           "#include \"master_image.h\"\n\n"
           "const char* const dorvel_master_xpm[dorvel_master_lines] = {\n";
    out << "    \"" << kWidth << ' ' << kHeight << ' ' << kPalette.size() << " 1\",\n";
    for (const PaletteEntry& e : kPalette)
        out << "    \"" << e.pixel << "\\tc " << e.colour << "\",\n";
    for (int y = 0; y < kHeight; ++y) out << "    \"" << img.row(y) << "\",\n";
    out << "};\n\n";
    // The shape: one bit per pixel of columns 0..127, rows 0..63, least
    // significant bit leftmost, set where the image is not blank.
    out << "const unsigned char dorvel_mask_bits[dorvel_mask_bytes] = {";
    int n = 0;
    for (int y = 0; y < 64; ++y) {
        for (int byte = 0; byte < 16; ++byte) {
            unsigned bits = 0;
            for (int b = 0; b < 8; ++b)
                if (img.get(byte * 8 + b, y) != ' ') bits |= 1u << b;
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x,", bits);
            out << (n++ % 12 == 0 ? "\n    " : " ") << hex;
        }
    }
    out << "\n};\n";
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_master OUTPUT.cpp\n";
        return 1;
    }
    if (!write_source(draw_master(), argv[1])) {
        std::cerr << argv[1] << ": cannot write the master image\n";
        return 1;
    }
    return 0;
}
