#include "platform/stage/ImageDecoder.h"

#include "platform/core/Log.h"
#include "platform/stage/PngDecoder.h"
#include "platform/storage/FileUtils.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <climits>
#include <cstring>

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
uint32_t bigEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

std::optional<ImageDecoder::Header> ImageDecoder::readHeader(const uint8_t* data, size_t size)
{
    static constexpr uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (size >= 24 && std::memcmp(data, kPngSignature, 8) == 0) {
        // The first chunk is IHDR: width and height, 4 bytes each.
        if (std::memcmp(data + 12, "IHDR", 4) != 0)
            return std::nullopt;
        return Header { "PNG", bigEndian(data + 16, 4), bigEndian(data + 20, 4) };
    }
    if (size >= 4 && data[0] == 0xff && data[1] == 0xd8) {
        // Segments up to the frame header (SOF0 to SOF15, which are not DHT, JPG or DAC).
        size_t at = 2;
        while (at + 4 <= size) {
            if (data[at] != 0xff)
                return std::nullopt;
            uint8_t marker = data[at + 1];
            if (marker == 0xff) {
                ++at; // fill byte
                continue;
            }
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
                at += 2; // no length
                continue;
            }
            if (marker == 0xd9 || marker == 0xda)
                return std::nullopt; // the end, or the scan, before any frame
            size_t length = bigEndian(data + at + 2, 2);
            if (length < 2)
                return std::nullopt;
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
                if (at + 9 > size || length < 7)
                    return std::nullopt;
                return Header { "JPEG", bigEndian(data + at + 7, 2), bigEndian(data + at + 5, 2) };
            }
            at += 2 + length;
        }
    }
    return std::nullopt;
}

SurfacePtr ImageDecoder::normalise(SDL_Surface* decoded, const char* what)
{
    if (!decoded) {
        logLine("ImageDecoder: cannot decode %s: %s", what, IMG_GetError());
        return nullptr;
    }
    // Takes ownership at once, so each later return frees the decoded surface unless it is the one
    // handed back.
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
    auto bytes = readWholeFile(path, kMaxFileBytes);
    if (!bytes) {
        logLine("ImageDecoder: cannot open %s: %s", path.c_str(), fileProblem(path, errno).c_str());
        return nullptr;
    }
    return decodeBytes(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), path.c_str());
}

SurfacePtr ImageDecoder::decodeBytes(const uint8_t* data, size_t size, const char* what)
{
    if (!data || size == 0 || size > kMaxFileBytes) {
        logLine("ImageDecoder: no usable data for %s (%zu bytes)", what, size);
        return nullptr;
    }
    // The size a picture claims is checked before a byte of it is decoded: a few hundred bytes
    // can claim gigabytes of pixels. Only the formats whose size can be read so are decoded.
    auto header = readHeader(data, size);
    if (!header) {
        logLine("ImageDecoder: cannot decode %s: not a PNG or JPEG picture", what);
        return nullptr;
    }
    if (header->width == 0 || header->height == 0 || header->width > kMaxSide || header->height > kMaxSide) {
        logLine("ImageDecoder: refused %s: a %s of %ux%u (at most %dx%d)", what, header->format, header->width, header->height, kMaxSide,
            kMaxSide);
        return nullptr;
    }
    // The artwork's own kind of PNG at once; anything else (and any fault) by the general decoder,
    // which chooses by the data's first bytes (no type hint).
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
    // A null surface stops the test before the save call, which returns 0 on success.
    if (!surface || IMG_SavePNG(surface, path.c_str()) != 0) {
        logLine("ImageDecoder: cannot write %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

} // namespace qh
