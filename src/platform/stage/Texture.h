#pragma once

#include "platform/core/Ref.h"
#include "platform/core/RefPtr.h"
#include "platform/stage/Geometry.h"
#include "platform/stage/ImageDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace qh {

// Decoded pixels (kept, so the picture survives a new renderer) and the renderer's copy of
// them, made on first draw. Main thread only, like everything that draws.
class Texture final : public Ref {
public:
    // Null when the surface is null.
    static RefPtr<Texture> create(SurfacePtr surface, std::string key = {});
    // A picture decoded only when its pixels are first needed (drawn, read, updated): the
    // encoded bytes, whose size is already known, are kept until then. Pictures a screen builds
    // but never shows (a headless run draws only its screenshots) are never decoded. Bytes that
    // then fail to decode give a transparent picture of that size, with one log line.
    static RefPtr<Texture> createDeferred(std::vector<uint8_t> encoded, int width, int height, std::string key);
    // Transparent pixels to be filled with updateRegion (glyph atlases).
    static RefPtr<Texture> createBlank(int width, int height, std::string key = {});
    ~Texture() override;

    int width() const;
    int height() const;
    Size size() const { return Size(static_cast<float>(width()), static_cast<float>(height())); }
    const std::string& key() const { return m_key; }
    // False when every pixel is opaque: such textures are copied without blending.
    bool hasAlpha() const
    {
        decode();
        return m_hasAlpha;
    }
    SDL_Surface* surface() const
    {
        decode();
        return m_surface.get();
    }
    bool isDecoded() const { return m_surface != nullptr; }

    // Replaces a rectangle of pixels (32-bit ARGB rows of width w).
    void updateRegion(int x, int y, int w, int h, const uint32_t* pixels);

    // The renderer's texture, made or remade for this renderer as needed; null on failure.
    SDL_Texture* handleFor(SDL_Renderer* renderer);
    // Forgets every texture made for a renderer that is going away.
    static void releaseHandlesOf(SDL_Renderer* renderer);
    // Live textures (leak checks in tests).
    static size_t liveCount();

private:
    Texture(SurfacePtr surface, std::string key);
    Texture(std::vector<uint8_t> encoded, int width, int height, std::string key);
    void decode() const
    {
        if (!m_surface)
            decodeDeferred();
    }
    void decodeDeferred() const;

    mutable SurfacePtr m_surface;
    mutable std::vector<uint8_t> m_encoded;
    int m_width = 0;
    int m_height = 0;
    std::string m_key;
    mutable bool m_hasAlpha = true;
    SDL_Texture* m_handle = nullptr;
    SDL_Renderer* m_handleOwner = nullptr;
    bool m_handleStale = false;
};

} // namespace qh
