// Arbitrary bytes as a PNG for the fast path. It must never crash; whatever it decodes, the
// general decoder decodes too, to the same pixels.
#include "FuzzCheck.h"
#include "platform/stage/PngDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qh::SurfacePtr fast = qh::decodeSimplePng(data, size);
    if (!fast)
        return 0;
    SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromConstMem(data, int(size)), 1);
    check(decoded != nullptr);
    qh::SurfacePtr owned(decoded);
    qh::SurfacePtr general(SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0));
    check(general && general->w == fast->w && general->h == fast->h);
    for (int y = 0; y < fast->h; ++y) {
        const auto* a = static_cast<const uint8_t*>(fast->pixels) + y * fast->pitch;
        const auto* b = static_cast<const uint8_t*>(general->pixels) + y * general->pitch;
        check(std::memcmp(a, b, size_t(fast->w) * 4) == 0);
    }
    return 0;
}
