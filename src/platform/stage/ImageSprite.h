#pragma once

#include "platform/stage/Sprite.h"

#include <string_view>

namespace qh {

// A sprite from an image file found on the resource search path (the download directory
// included when it is on the path). When the usual load fails, the file's bytes are read and
// decoded with the format detected from the data (a JPEG saved as .png still shows).
// Null when that fails too.
RefPtr<Sprite> createImageSprite(std::string_view path);

} // namespace qh
