#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qh::art {

class Canvas;

// Encodes a canvas as PNG with fixed settings and no time or text chunks, so the same
// picture always gives the same bytes. Opaque pictures are stored without alpha.
std::vector<uint8_t> encodePng(const Canvas& canvas);

// Writes bytes to path, creating parent folders; leaves an identical file untouched.
// False (with one log line) when the file cannot be written.
bool writeFileIfChanged(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace qh::art
