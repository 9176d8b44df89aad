// The dock clock's built-in images: the master image, from which every face,
// glyph and hand colour is copied, and the shape bitmap of both faces. The
// data is generated at build time by image/make_master.cpp; the layout is
// described in face.h.
#pragma once

// XPM data: the header "160 164 20 1", 20 colour lines, then 164 rows of 160
// pixel characters, top row first.
constexpr int dorvel_master_lines = 1 + 20 + 164;
extern const char* const dorvel_master_xpm[dorvel_master_lines];

// XBM data of 128 x 64 pixels, 16 bytes a row, least significant bit
// leftmost: 1 exactly where the master image's pixel in columns 0..127, rows
// 0..63 is not blank, so the left half is the analog outline and the right
// half the digital one.
constexpr int dorvel_mask_width = 128;
constexpr int dorvel_mask_height = 64;
constexpr int dorvel_mask_bytes = dorvel_mask_width / 8 * dorvel_mask_height;
extern const unsigned char dorvel_mask_bits[dorvel_mask_bytes];
