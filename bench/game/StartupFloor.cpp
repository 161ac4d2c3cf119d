// The floor of a start: a minimal SDL program that loads one face and draws one text, headless as
// the game's start is (SDL's software renderer into a 640 x 960 surface), then prints one line as
// the game does at its first screen. FreeType renders the glyphs; each becomes a texture drawn in
// place. Argument: the font file.

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qh_startup_floor FONT_FILE\n");
        return 2;
    }
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = frame ? SDL_CreateSoftwareRenderer(frame) : nullptr;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (!renderer || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "qh_startup_floor: cannot start (%s)\n", SDL_GetError());
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, 26);
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    const char* text = "This application simulates a social networking website.";
    int penX = 20;
    const int baseline = 480;
    for (const char* c = text; *c; ++c) {
        if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        if (bitmap.width > 0 && bitmap.rows > 0) {
            SDL_Texture* glyph = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, int(bitmap.width), int(bitmap.rows));
            static uint32_t pixels[256 * 256];
            for (unsigned y = 0; y < bitmap.rows && y < 256; ++y) {
                for (unsigned x = 0; x < bitmap.width && x < 256; ++x)
                    pixels[y * bitmap.width + x] = uint32_t(bitmap.buffer[y * unsigned(bitmap.pitch) + x]) << 24;
            }
            SDL_UpdateTexture(glyph, nullptr, pixels, int(bitmap.width) * 4);
            SDL_SetTextureBlendMode(glyph, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(glyph, 0, 0, 0);
            SDL_Rect place { penX + face->glyph->bitmap_left, baseline - face->glyph->bitmap_top, int(bitmap.width), int(bitmap.rows) };
            SDL_RenderCopy(renderer, glyph, nullptr, &place);
            SDL_DestroyTexture(glyph);
        }
        penX += int(face->glyph->advance.x >> 6);
    }
    SDL_RenderPresent(renderer);
    std::printf("first screen 0, resident 0 kB\n");
    std::fflush(stdout);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(frame);
    return 0;
}
