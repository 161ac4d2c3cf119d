#pragma once

#include "platform/stage/ImageDecoder.h"

#include <cstddef>
#include <cstdint>

namespace qh {

// The PNGs the game's own artwork is made of (8-bit RGB or RGBA, not interlaced, no
// transparency chunk) decoded straight into a 32-bit ARGB surface, the whole stream inflated at
// once with libdeflate: several times faster than the general decoder, and the same pixels.
// Null, silently, for any other PNG and for any fault (a bad checksum, a short or long stream, a
// bad filter): the general decoder then reads the data and reports what it finds.
SurfacePtr decodeSimplePng(const uint8_t* data, size_t size);
// Whether the data is a PNG of that kind whose chunks are whole and sound (the image stream
// itself is not inflated), and its size.
bool readSimplePngSize(const uint8_t* data, size_t size, int& width, int& height);

} // namespace qh
