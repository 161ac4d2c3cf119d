#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Texture.h"

#include <string_view>

namespace qh::gallery {

// Every picture the gallery shows is drawn here, in code, once, and kept in the texture cache.
class GalleryArt {
public:
    // A landscape: sky, sun, two hills and a lake (width x height pixels).
    static RefPtr<Texture> photo(int width, int height, uint32_t seed);
    // A round face icon in a colour, 128 x 128.
    static RefPtr<Texture> avatar(uint32_t colour);
    // A rounded box with a border, for nine-slice: 48 x 48, corners of 16.
    static RefPtr<Texture> bubble(uint32_t fill, uint32_t border);
    // A button face, 240 x 72; pressed is darker.
    static RefPtr<Texture> button(bool pressed);
    // Six small shapes in a row on one texture (sprite batch): 6 x 64 by 64.
    static RefPtr<Texture> shapes();
};

} // namespace qh::gallery
