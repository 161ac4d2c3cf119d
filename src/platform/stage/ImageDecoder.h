#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct SDL_Surface;

namespace qh {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// PNG and JPEG decoding (SDL2_image); the format is read from the data, never from the name.
// Results are 32-bit ARGB, the software renderer's own format, so drawing needs no conversion.
class ImageDecoder {
public:
    // Largest width or height accepted; bigger images are refused as bad input.
    static constexpr int kMaxSide = 8192;

    // Largest file or buffer decoded.
    static constexpr size_t kMaxFileBytes = 64u << 20;

    // What a PNG's or JPEG's header says, read without decoding it.
    struct Header {
        const char* format;
        uint32_t width;
        uint32_t height;
    };
    // Null when the bytes are neither, or the header is cut short or damaged.
    static std::optional<Header> readHeader(const uint8_t* data, size_t size);

    // Null, with one log line naming the file, when the file is missing or does not decode.
    // Only PNG and JPEG are decoded, and only once their header's size is within kMaxSide.
    static SurfacePtr decodeFile(const std::string& path);
    static SurfacePtr decodeBytes(const uint8_t* data, size_t size, const char* what = "bytes");
    static SurfacePtr createSurface(int width, int height);
    static bool savePng(SDL_Surface* surface, const std::string& path);

private:
    static SurfacePtr normalise(SDL_Surface* decoded, const char* what);
};

} // namespace qh
