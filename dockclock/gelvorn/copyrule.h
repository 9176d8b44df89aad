// The rule by which a rectangle copy inside one image treats a source that
// reaches outside the image: only the part of the source inside the image is
// copied, onto the part of the destination inside the image; every other
// destination pixel keeps its value. This is what the X server does for a copy
// from a pixmap to itself, and `copyXPMArea` (gelvorn.h) applies it before it
// asks the server. Plain code with no display, so drawing code can be tested
// on an in-memory image with `copy_area`.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

// A copy of the source rectangle (x, y) width x height onto (dx, dy).
struct CopyRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int dx = 0;
    int dy = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const CopyRect&) const = default;
};

// The part of `copy` that is actually copied inside an image of
// image_width x image_height: source and destination both clipped to the
// image, keeping their offset. A width or height of 0 or less (also given in
// `copy`) copies nothing; the result is then empty with all fields 0.
CopyRect clip_copy(int image_width, int image_height, const CopyRect& copy);

// Applies `copy` by the rule above to an image held row by row in `pixels`
// (image_width x image_height entries of any pixel type). Overlapping source
// and destination behave as if the source were read before anything is
// written.
template <class Pixel>
void copy_area(std::span<Pixel> pixels, int image_width, int image_height, const CopyRect& copy) {
    const CopyRect c = clip_copy(image_width, image_height, copy);
    if (c.empty()) return;
    std::vector<Pixel> block;
    block.reserve(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    for (int row = 0; row < c.height; ++row)
        for (int col = 0; col < c.width; ++col)
            block.push_back(
                pixels[static_cast<std::size_t>(c.y + row) * image_width + (c.x + col)]);
    std::size_t i = 0;
    for (int row = 0; row < c.height; ++row)
        for (int col = 0; col < c.width; ++col)
            pixels[static_cast<std::size_t>(c.dy + row) * image_width + (c.dx + col)] = block[i++];
}

template <class Pixel>
void copy_area(std::vector<Pixel>& pixels, int image_width, int image_height,
               const CopyRect& copy) {
    copy_area(std::span<Pixel>(pixels), image_width, image_height, copy);
}
