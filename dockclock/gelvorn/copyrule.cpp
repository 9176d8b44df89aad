// Clipping of a copy inside one image; see copyrule.h.
#include "copyrule.h"

#include <algorithm>

CopyRect clip_copy(int image_width, int image_height, const CopyRect& copy) {
    if (copy.empty() || image_width <= 0 || image_height <= 0) return {};
    // Work in 64 bits: a far-away rectangle must not overflow on the way.
    const long long off_x = static_cast<long long>(copy.dx) - copy.x;
    const long long off_y = static_cast<long long>(copy.dy) - copy.y;
    // Source clipped to the image, then its image under the offset clipped
    // to the image too (the destination is the same image).
    long long left = std::max<long long>({copy.x, 0, -off_x});
    long long top = std::max<long long>({copy.y, 0, -off_y});
    long long right = std::min<long long>(
        {static_cast<long long>(copy.x) + copy.width, image_width, image_width - off_x});
    long long bottom = std::min<long long>(
        {static_cast<long long>(copy.y) + copy.height, image_height, image_height - off_y});
    if (right <= left || bottom <= top) return {};
    return CopyRect{static_cast<int>(left),         static_cast<int>(top),
                    static_cast<int>(right - left), static_cast<int>(bottom - top),
                    static_cast<int>(left + off_x), static_cast<int>(top + off_y)};
}
