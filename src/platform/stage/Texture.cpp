/*
 * Keeps a picture in up to three forms: encoded bytes, decoded pixels and a texture belonging to
 * one renderer. Pixels are decoded on first need, and handleFor uploads them when the renderer
 * asks. The pixels stay after the upload, so the handle can be thrown away and made again for
 * another renderer. Each texture enters itself in a shared set on construction and leaves it on
 * destruction, which lets releaseHandlesOf reach them all.
 */
#include "platform/stage/Texture.h"

#include "platform/core/Log.h"

#include <SDL.h>

#include <unordered_set>

namespace qh {

namespace {
std::unordered_set<Texture*>& liveTextures()
{
    // Allocated once and not freed, so a texture destroyed during program exit can still erase
    // itself from the set.
    static auto* live = new std::unordered_set<Texture*>;
    return *live;
}

bool anyTranslucentPixel(SDL_Surface* surface)
{
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    bool found = false;
    for (int y = 0; y < surface->h && !found; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            // Pixels are read as 32-bit values with alpha in the top byte: 0xFF102030 is opaque,
            // 0x80102030 ends the search. Rows are stepped by pitch, which may exceed width * 4.
            if ((row[x] >> 24) != 0xFF) {
                found = true;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    return found;
}
} // namespace

RefPtr<Texture> Texture::create(SurfacePtr surface, std::string key)
{
    if (!surface)
        return nullptr;
    return RefPtr<Texture>(new Texture(std::move(surface), std::move(key)));
}

RefPtr<Texture> Texture::createBlank(int width, int height, std::string key)
{
    auto surface = ImageDecoder::createSurface(width, height); // made cleared
    if (!surface)
        return nullptr;
    return create(std::move(surface), std::move(key));
}

RefPtr<Texture> Texture::createDeferred(std::vector<uint8_t> encoded, int width, int height, std::string key)
{
    if (encoded.empty() || width <= 0 || height <= 0)
        return nullptr;
    return RefPtr<Texture>(new Texture(std::move(encoded), width, height, std::move(key)));
}

Texture::Texture(SurfacePtr surface, std::string key)
    : m_surface(std::move(surface))
    , m_width(m_surface->w)
    , m_height(m_surface->h)
    , m_key(std::move(key))
{
    m_hasAlpha = anyTranslucentPixel(m_surface.get());
    liveTextures().insert(this);
}

Texture::Texture(std::vector<uint8_t> encoded, int width, int height, std::string key)
    : m_encoded(std::move(encoded))
    , m_width(width)
    , m_height(height)
    , m_key(std::move(key))
{
    liveTextures().insert(this);
}

void Texture::decodeDeferred() const
{
    SurfacePtr decoded = ImageDecoder::decodeBytes(m_encoded.data(), m_encoded.size(), m_key.c_str());
    // The size was promised to callers before decoding, so a picture of another size is treated
    // like a failed decode and replaced by a blank one of the promised size.
    if (!decoded || decoded->w != m_width || decoded->h != m_height) {
        logLine("Texture: %s did not decode when first drawn; shown transparent", m_key.c_str());
        decoded = ImageDecoder::createSurface(m_width, m_height);
    }
    m_surface = std::move(decoded);
    m_hasAlpha = !m_surface || anyTranslucentPixel(m_surface.get());
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_encoded);
}

Texture::~Texture()
{
    liveTextures().erase(this);
    if (m_handle)
        SDL_DestroyTexture(m_handle);
}

int Texture::width() const
{
    return m_width;
}

int Texture::height() const
{
    return m_height;
}

void Texture::updateRegion(int x, int y, int w, int h, const uint32_t* pixels)
{
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width() || y + h > height())
        return;
    decode();
    if (!m_surface)
        return;
    auto* base = static_cast<uint8_t*>(m_surface->pixels);
    // The source rows are packed, the surface's rows are pitch bytes apart. With x = 2, y = 1 and
    // a pitch of 64, the first row lands at byte 64 + 8 = 72.
    for (int row = 0; row < h; ++row)
        SDL_memcpy(base + (y + row) * m_surface->pitch + x * 4, pixels + row * w, static_cast<size_t>(w) * 4);
    m_hasAlpha = true;
    if (m_handle) {
        SDL_Rect rect { x, y, w, h };
        // The surface already holds the new pixels, so after a failed upload the stale mark makes
        // the next handleFor build the handle again from it.
        if (SDL_UpdateTexture(m_handle, &rect, pixels, w * 4) != 0)
            m_handleStale = true;
    }
}

SDL_Texture* Texture::handleFor(SDL_Renderer* renderer)
{
    // A handle is valid only with the renderer that made it, so a change of renderer forces a new
    // upload just as a stale mark does.
    if (m_handle && m_handleOwner == renderer && !m_handleStale)
        return m_handle;
    if (m_handle)
        SDL_DestroyTexture(m_handle);
    m_handle = nullptr;
    m_handleStale = false;
    m_handleOwner = renderer;
    decode();
    if (!m_surface)
        return nullptr;
    m_handle = SDL_CreateTextureFromSurface(renderer, m_surface.get());
    if (!m_handle) {
        logLine("Texture: cannot upload %s (%dx%d): %s", m_key.c_str(), width(), height(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(m_handle, m_hasAlpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    return m_handle;
}

void Texture::releaseHandlesOf(SDL_Renderer* renderer)
{
    for (Texture* texture : liveTextures()) {
        if (texture->m_handle && texture->m_handleOwner == renderer) {
            // Must run while the renderer still exists: SDL frees a renderer's textures along with
            // it, which would leave these pointers dangling.
            SDL_DestroyTexture(texture->m_handle);
            texture->m_handle = nullptr;
            texture->m_handleOwner = nullptr;
        }
    }
}

size_t Texture::liveCount()
{
    return liveTextures().size();
}

} // namespace qh
