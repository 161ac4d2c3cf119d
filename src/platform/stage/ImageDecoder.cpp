#include "platform/stage/ImageDecoder.h"

#include "platform/core/Log.h"
#include "platform/stage/PngDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>

namespace qh {

void SurfaceDeleter::operator()(SDL_Surface* surface) const
{
    SDL_FreeSurface(surface);
}

namespace {
void ensureInitialised()
{
    static bool done = [] {
        int wanted = IMG_INIT_PNG | IMG_INIT_JPG;
        if ((IMG_Init(wanted) & wanted) != wanted)
            logLine("ImageDecoder: PNG or JPEG support missing: %s", IMG_GetError());
        return true;
    }();
    (void)done;
}
} // namespace

SurfacePtr ImageDecoder::normalise(SDL_Surface* decoded, const char* what)
{
    if (!decoded) {
        logLine("ImageDecoder: cannot decode %s: %s", what, IMG_GetError());
        return nullptr;
    }
    SurfacePtr owned(decoded);
    if (decoded->w <= 0 || decoded->h <= 0 || decoded->w > kMaxSide || decoded->h > kMaxSide) {
        logLine("ImageDecoder: refused %s of %dx%d", what, decoded->w, decoded->h);
        return nullptr;
    }
    if (decoded->format->format == SDL_PIXELFORMAT_ARGB8888)
        return owned;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!converted) {
        logLine("ImageDecoder: cannot convert %s: %s", what, SDL_GetError());
        return nullptr;
    }
    return SurfacePtr(converted);
}

SurfacePtr ImageDecoder::decodeFile(const std::string& path)
{
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) {
        logLine("ImageDecoder: cannot open %s", path.c_str());
        return nullptr;
    }
    size_t size = 0;
    void* bytes = SDL_LoadFile_RW(file, &size, 1);
    if (!bytes) {
        logLine("ImageDecoder: cannot read %s: %s", path.c_str(), SDL_GetError());
        return nullptr;
    }
    SurfacePtr decoded = decodeBytes(static_cast<const uint8_t*>(bytes), size, path.c_str());
    SDL_free(bytes);
    return decoded;
}

SurfacePtr ImageDecoder::decodeBytes(const uint8_t* data, size_t size, const char* what)
{
    if (!data || size == 0 || size > 256u * 1024 * 1024) {
        logLine("ImageDecoder: no usable data for %s (%zu bytes)", what, size);
        return nullptr;
    }
    // The artwork's own kind of PNG at once; anything else (and any fault) by the general decoder.
    if (SurfacePtr simple = decodeSimplePng(data, size))
        return simple;
    ensureInitialised();
    SDL_RWops* memory = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!memory) {
        logLine("ImageDecoder: cannot read %s: %s", what, SDL_GetError());
        return nullptr;
    }
    return normalise(IMG_Load_RW(memory, 1), what);
}

SurfacePtr ImageDecoder::createSurface(int width, int height)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        logLine("ImageDecoder: cannot make a %dx%d surface: %s", width, height, SDL_GetError());
    return SurfacePtr(surface);
}

bool ImageDecoder::savePng(SDL_Surface* surface, const std::string& path)
{
    ensureInitialised();
    if (!surface || IMG_SavePNG(surface, path.c_str()) != 0) {
        logLine("ImageDecoder: cannot write %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

} // namespace qh
