// The fast PNG path gives the general decoder's pixels, takes only what it can read, and a fault
// in the data leaves it to the general decoder.

#include "ImageFixtures.h"

#include "BuildConfig.h"
#include "platform/core/Log.h"
#include "platform/stage/PngDecoder.h"
#include "platform/stage/TextureCache.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

using namespace qh;
using namespace qh::test;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the general decoder makes of the bytes, as ARGB.
SurfacePtr generalDecode(const std::vector<uint8_t>& bytes)
{
    SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (!decoded)
        return nullptr;
    SurfacePtr owned(decoded);
    return SurfacePtr(SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0));
}

// Pixel for pixel, as 0xAARRGGBB.
bool samePixels(SDL_Surface* a, SDL_Surface* b)
{
    if (!a || !b || a->w != b->w || a->h != b->h)
        return false;
    for (int y = 0; y < a->h; ++y) {
        const auto* rowA = static_cast<const uint8_t*>(a->pixels) + y * a->pitch;
        const auto* rowB = static_cast<const uint8_t*>(b->pixels) + y * b->pitch;
        if (std::memcmp(rowA, rowB, size_t(a->w) * 4) != 0)
            return false;
    }
    return true;
}

// Noise with runs, so the writer picks every kind of row filter.
std::vector<uint8_t> savedPng(int w, int h, uint32_t format, uint32_t seed)
{
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->pitch; ++x)
            row[x] = (x / 7 + y) % 3 == 0 ? uint8_t(random()) : uint8_t(x * 3 + y);
    }
    TempDir dir;
    EXPECT_TRUE(ImageDecoder::savePng(surface.get(), dir.file("noise.png")));
    return fileBytes(dir.file("noise.png"));
}

void appendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body)
{
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(uint8_t(v >> shift));
    };
    put32(uint32_t(body.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put32(libdeflate_crc32(0, png.data() + start, body.size() + 4));
}

// A PNG written by hand: random bytes under the row filter given for each row (any bytes are a
// valid filtered row), so every filter meets every kind of neighbour.
std::vector<uint8_t> handMadePng(uint32_t w, uint32_t h, int channels, const std::vector<uint8_t>& filters, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(filters[y % filters.size()]);
        for (uint32_t x = 0; x < w * uint32_t(channels); ++x)
            raw.push_back(random() % 4 == 0 ? uint8_t(random()) : uint8_t(x % 5)); // ties in Paeth's choice too
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    std::vector<uint8_t> stream(libdeflate_zlib_compress_bound(compressor, raw.size()));
    stream.resize(libdeflate_zlib_compress(compressor, raw.data(), raw.size(), stream.data(), stream.size()));
    libdeflate_free_compressor(compressor);
    std::vector<uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<uint8_t> header = { uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24), uint8_t(h >> 16),
        uint8_t(h >> 8), uint8_t(h), 8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0 };
    appendChunk(png, "IHDR", header);
    // The stream in two data chunks, as long images are written.
    size_t half = stream.size() / 2;
    appendChunk(png, "IDAT", std::vector<uint8_t>(stream.begin(), stream.begin() + long(half)));
    appendChunk(png, "IDAT", std::vector<uint8_t>(stream.begin() + long(half), stream.end()));
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace

TEST(PngDecoder, EveryRowFilterUndoneAsTheGeneralDecoderDoes)
{
    for (int channels : { 3, 4 }) {
        for (uint8_t filter = 0; filter <= 4; ++filter) {
            SCOPED_TRACE("filter " + std::to_string(filter) + ", channels " + std::to_string(channels));
            // The filter alone, and after each other filter (the row above matters to 2, 3 and 4).
            std::vector<uint8_t> bytes = handMadePng(37, 12, channels, { filter, 0, filter, 1, filter, 2, filter, 3, filter, 4 }, filter);
            SurfacePtr fast = decodeSimplePng(bytes.data(), bytes.size());
            ASSERT_TRUE(fast);
            SurfacePtr general = generalDecode(bytes);
            ASSERT_TRUE(general);
            EXPECT_TRUE(samePixels(fast.get(), general.get()));
        }
    }
    // A filter that does not exist: refused, as the general decoder refuses it.
    std::vector<uint8_t> bad = handMadePng(5, 3, 3, { 5 }, 1);
    EXPECT_FALSE(decodeSimplePng(bad.data(), bad.size()));
    EXPECT_FALSE(generalDecode(bad));
}

TEST(PngDecoder, GivesTheGeneralDecodersPixelsForEveryPictureOfTheArtworkAndForNoise)
{
    size_t pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(build::kSourceDir) + "/content")) {
        if (entry.path().extension() != ".png")
            continue;
        SCOPED_TRACE(entry.path().string());
        std::vector<uint8_t> bytes = fileBytes(entry.path().string());
        SurfacePtr fast = decodeSimplePng(bytes.data(), bytes.size());
        ASSERT_TRUE(fast) << "the artwork's PNGs are all of the simple kind";
        EXPECT_TRUE(samePixels(fast.get(), generalDecode(bytes).get()));
        ++pictures;
    }
    EXPECT_GT(pictures, 10u);

    // RGBA (ABGR8888 in memory is R, G, B, A) and RGB, of sizes that end rows anywhere.
    for (uint32_t format : { SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGB24 }) {
        for (auto [w, h] : { std::pair { 1, 1 }, { 3, 7 }, { 257, 5 }, { 64, 64 } }) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + SDL_GetPixelFormatName(format));
            std::vector<uint8_t> bytes = savedPng(w, h, format, uint32_t(w * h));
            SurfacePtr fast = decodeSimplePng(bytes.data(), bytes.size());
            ASSERT_TRUE(fast);
            EXPECT_TRUE(samePixels(fast.get(), generalDecode(bytes).get()));
        }
    }
}

TEST(PngDecoder, LeavesOtherKindsAndEveryFaultToTheGeneralDecoder)
{
    const std::vector<uint8_t> good = savedPng(40, 30, SDL_PIXELFORMAT_ABGR8888, 7);
    ASSERT_TRUE(decodeSimplePng(good.data(), good.size()));

    // A palette picture: not taken, and still decoded.
    SurfacePtr indexed(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 8, SDL_PIXELFORMAT_INDEX8));
    SDL_Color colours[2] = { { 255, 0, 0, 255 }, { 0, 0, 255, 255 } };
    SDL_SetPaletteColors(indexed->format->palette, colours, 0, 2);
    for (int i = 0; i < 8 * 8; ++i)
        static_cast<uint8_t*>(indexed->pixels)[(i / 8) * indexed->pitch + i % 8] = uint8_t(i % 2);
    TempDir dir;
    ASSERT_TRUE(ImageDecoder::savePng(indexed.get(), dir.file("palette.png")));
    std::vector<uint8_t> palette = fileBytes(dir.file("palette.png"));
    EXPECT_FALSE(decodeSimplePng(palette.data(), palette.size()));
    SurfacePtr general = ImageDecoder::decodeBytes(palette.data(), palette.size(), "palette");
    ASSERT_TRUE(general);
    EXPECT_EQ(pixelAt(general.get(), 1, 0), 0xFF0000FFu);

    struct Fault {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const size_t idat = size_t(std::search(good.begin(), good.end(), std::begin("IDAT"), std::end("IDAT") - 1) - good.begin());
    const std::vector<Fault> faults = {
        { "cut in the header", [](auto& b) { b.resize(20); } },
        { "cut in the data", [&](auto& b) { b.resize(idat + 30); } },
        { "cut before the end chunk", [](auto& b) { b.resize(b.size() - 12); } },
        { "a data byte changed", [&](auto& b) { b[idat + 20] ^= 0x40; } },
        { "a header byte changed", [](auto& b) { b[20] ^= 0x01; } },
        { "not a PNG", [](auto& b) { b[1] = 'Q'; } },
        { "a chunk longer than the file", [&](auto& b) { b[idat - 3] = 0x01; } },
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        std::vector<uint8_t> bytes = good;
        fault.apply(bytes);
        EXPECT_FALSE(decodeSimplePng(bytes.data(), bytes.size()));
        // The general decoder decides, as it did before the fast path.
        SurfacePtr decoded = ImageDecoder::decodeBytes(bytes.data(), bytes.size(), fault.name);
        SurfacePtr expected = generalDecode(bytes);
        EXPECT_EQ(bool(decoded), bool(expected));
    }
}

// Pictures from files wait to be decoded until their pixels are needed; a screen that builds a
// picture it never shows (a headless run shows only its screenshots) never pays for it.
TEST(DeferredTexture, SizedAtOnceDecodedWhenFirstNeededAndTransparentWhenTheStreamIsBad)
{
    TempDir dir;
    const std::vector<uint8_t> good = handMadePng(30, 20, 4, { 0, 1, 2, 3, 4 }, 5);
    std::ofstream(dir.file("good.png"), std::ios::binary).write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    RefPtr<Texture> texture = TextureCache::instance().addImage(dir.file("good.png"));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->size(), Size(30, 20));
    EXPECT_FALSE(texture->isDecoded());
    EXPECT_TRUE(samePixels(texture->surface(), generalDecode(good).get()));
    EXPECT_TRUE(texture->isDecoded());

    // Sound chunks around a stream that does not inflate (its checksums made right again).
    std::vector<uint8_t> bad = good;
    const size_t idat = size_t(std::search(bad.begin(), bad.end(), std::begin("IDAT"), std::end("IDAT") - 1) - bad.begin());
    const uint32_t length = uint32_t(bad[idat - 4]) << 24 | uint32_t(bad[idat - 3]) << 16 | uint32_t(bad[idat - 2]) << 8 | bad[idat - 1];
    for (size_t i = 2; i < length; ++i)
        bad[idat + 4 + i] = 0xFF;
    uint32_t crc = libdeflate_crc32(0, bad.data() + idat, length + 4);
    for (int k = 0; k < 4; ++k)
        bad[idat + 4 + length + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
    std::ofstream(dir.file("bad.png"), std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), std::streamsize(bad.size()));
    std::vector<std::string> log;
    LogSink previous = setLogSink([&](std::string_view line) { log.emplace_back(line); });
    RefPtr<Texture> broken = TextureCache::instance().addImage(dir.file("bad.png"));
    ASSERT_TRUE(broken);
    SDL_Surface* shown = broken->surface();
    setLogSink(previous);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->w, 30);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(shown->pixels)[0], 0u) << "transparent";
    EXPECT_TRUE(broken->hasAlpha());
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("bad.png"), std::string::npos) << log.back();
    TextureCache::instance().removeAllTextures();
}
