/*
 * Gives image tests a scratch folder and a way to paint surfaces and read their pixels back as
 * 0xAARRGGBB.
 */
#pragma once

#include "platform/stage/ImageDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace qh::test {

// A folder of its own under the system's temporary directory, removed afterwards.
struct TempDir {
    TempDir()
    {
        // The process id separates test programs running at once, and the counter separates
        // folders within one.
        path = std::filesystem::temp_directory_path() / ("qh-stage-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path path;
};

// A surface painted pixel by pixel: colour(x, y) returns 0xAARRGGBB.
inline SurfacePtr paint(int w, int h, const std::function<uint32_t(int, int)>& colour)
{
    auto surface = ImageDecoder::createSurface(w, h);
    for (int y = 0; y < h; ++y) {
        // Rows are found by the pitch, in bytes, because a row may be longer than its pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < w; ++x)
            row[x] = colour(x, y);
    }
    return surface;
}

inline uint32_t pixelAt(SDL_Surface* surface, int x, int y)
{
    // Reads 32-bit pixels and checks no bounds, so the caller keeps x and y inside the surface.
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
    // Forces full alpha, so comparisons with opaque colours depend on the colour channels alone.
    return row[x] | 0xFF000000u;
}

} // namespace qh::test
