/*
 * Draws small scenes into a headless frame and compares single pixels with the colours they should
 * have, then feeds real and hand-built image files to the decoder, the sprite factory and the
 * texture cache. The drawing tests build nodes under the fixture's scene and probe them by design
 * point; a probe renders first, so it sees changes made since the last one. The backend has to be
 * in place before the first probe, which the fixture's setup takes care of. Tests that expect a
 * refusal swap the global log sink for one that fills a local vector, and put the old sink back
 * before that vector goes out of scope.
 */
#include "ImageFixtures.h"
#include "StageFixture.h"

#include "platform/core/Log.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/ImageSprite.h"
#include "platform/stage/Label.h"
#include "platform/stage/LineNode.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/ScrollView.h"
#include "platform/stage/SpriteBatch.h"
#include "platform/stage/TextureCache.h"
#include "platform/stage/backends/HeadlessBackend.h"

#include <fstream>

using namespace qh;
using namespace qh::test;

namespace {
// Laid out as 0xAARRGGBB, the form in which pixelAt gives its result, so the two compare directly.
// Alpha is FF in all of them.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000;

// Keeps a plain pointer to the backend whose ownership has moved to the director. The pointer is
// good only while that backend is installed, so a change of backend has to go through
// startBackend, which renews both together.
class RenderTest : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        startBackend(Size(640, 960));
    }
    // A test may call this again to get a frame of another size. The ASSERT ends only this helper,
    // not the test that called it.
    void startBackend(Size frame)
    {
        auto backend = std::make_unique<HeadlessBackend>(frame);
        headless = backend.get();
        ASSERT_TRUE(director().setBackend(std::move(backend)));
    }
    // The pixel of the frame under a design point.
    uint32_t at(Vec2 design)
    {
        // Rendering on every call lets a test change a node between two probes. It also makes a
        // probe costly, so a test that scans many points renders once and reads the frame itself.
        director().render();
        // Design points have y growing upwards, while paint and pixelAt count rows from the top;
        // the viewport converts between them.
        Vec2 p = director().viewport().designToPixel(design);
        return pixelAt(headless->frame(), static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // Four quadrants: red top left, green top right, blue bottom left, white bottom right.
    RefPtr<Texture> quadrants()
    {
        return Texture::create(paint(100, 100, [](int x, int y) { return y < 50 ? (x < 50 ? kRed : kGreen) : (x < 50 ? kBlue : kWhite); }));
    }
    HeadlessBackend* headless = nullptr;
};
} // namespace

TEST_F(RenderTest, SpritesDrawTheirRectangleWithTintAndCascadedOpacity)
{
    auto texture = quadrants();
    // Texture rectangles count from the top left of the picture, so (0, 0, 50, 50) is the red
    // quadrant and (50, 50, 50, 50) the white one.
    auto red = Sprite::createWithTexture(texture, Rect(0, 0, 50, 50));
    red->setPosition(100, 100);
    auto white = Sprite::createWithTexture(texture, Rect(50, 50, 50, 50));
    white->setPosition(300, 100);
    // The tint multiplies each channel: white times (0, 255, 0) is pure green.
    white->setColor({ 0, 255, 0 });
    auto faded = Node::create();
    // The plain node draws nothing itself, so the fading can only reach the sprite by cascading.
    // At 128 of 255, white over black gives 255 * 128 / 255 = 128, which is 0x80 in each colour
    // channel.
    faded->setOpacity(128);
    auto half = Sprite::createWithTexture(texture, Rect(50, 50, 50, 50));
    half->setPosition(500, 100);
    faded->addChild(half);
    scene->addChild(red);
    scene->addChild(white);
    scene->addChild(faded);

    EXPECT_EQ(at(Vec2(100, 100)), kRed);
    EXPECT_EQ(at(Vec2(300, 100)), kGreen);
    EXPECT_EQ(at(Vec2(500, 100)), 0xFF808080u); // half of white over the black frame
    EXPECT_EQ(at(Vec2(100, 200)), kBlack);
}

TEST_F(RenderTest, TurnedSpritesLayersAndLabelsDrawTurned)
{
    // A quarter turn clockwise: red, top left in the texture, comes to the top right.
    auto sprite = Sprite::createWithTexture(quadrants());
    // The 100 x 100 sprite is centred here and covers 270 to 370 by 430 to 530. The probes lie 25
    // from the centre both ways, in the middle of a quadrant and far from any edge.
    sprite->setPosition(320, 480);
    sprite->setRotation(90);
    scene->addChild(sprite);
    EXPECT_EQ(at(Vec2(345, 505)), kRed);
    EXPECT_EQ(at(Vec2(345, 455)), kGreen);
    EXPECT_EQ(at(Vec2(295, 505)), kBlue);
    EXPECT_EQ(at(Vec2(295, 455)), kWhite);

    // A square turned by 45 degrees covers its middle and leaves its old corners.
    auto diamond = ColorLayer::create(Color4B { 0, 0, 255, 255 }, Size(100, 100));
    // With the anchor in the middle, the position is the centre and the layer turns about it. Half
    // the diagonal is 50 * 1.414 = 70.7, so the top corner reaches y = 220.7 and 215 is covered.
    // The point (104, 104) is 46 + 46 = 92 away along the axes, more than 70.7, and so falls
    // outside.
    diamond->setAnchorPoint(Vec2(0.5f, 0.5f));
    diamond->setPosition(150, 150);
    diamond->setRotation(45);
    scene->addChild(diamond);
    EXPECT_EQ(at(Vec2(150, 150)), kBlue);
    EXPECT_EQ(at(Vec2(150, 215)), kBlue) << "a corner now points up";
    EXPECT_EQ(at(Vec2(104, 104)), kBlack) << "the old corner is empty";

    // Text turned upright on its side draws inside its turned box.
    auto label = Label::create("IIIIIIII", "Courier New", 40);
    label->setColor(Color3B::white());
    label->setPosition(500, 300);
    label->setRotation(90);
    scene->addChild(label);
    director().render();
    int lit = 0;
    int outside = 0;
    Rect box = label->boundingBox();
    // The scan window begins at x = 420, to the right of the sprite (up to 370) and the diamond
    // (up to about 221), so whatever is lit here belongs to the label. It holds 150 x 80 = 12000
    // points, read from the one frame rendered above.
    for (int y = 150; y < 450; y += 2) {
        for (int x = 420; x < 580; x += 2) {
            Vec2 p = director().viewport().designToPixel(Vec2(float(x), float(y)));
            if (pixelAt(headless->frame(), int(p.x), int(p.y)) == kBlack)
                continue;
            // Any pixel that is not exactly black counts, soft glyph edges included.
            box.containsPoint(Vec2(float(x), float(y))) ? ++lit : ++outside;
        }
    }
    // Without this check, a label that drew nothing would pass the next one.
    EXPECT_GT(lit, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(box.size.height, box.size.width) << "the line runs down the screen";
}

TEST_F(RenderTest, ColourLayersFillWithoutFadingTheirChildrenAndLinesDraw)
{
    // Alpha 0 belongs to the layer's own fill. The child must still come out at full blue, and
    // (100, 100), inside the layer but beyond the 50 x 50 child, must stay black.
    auto clear = ColorLayer::create(Color4B { 0, 0, 0, 0 }, Size(200, 200));
    auto child = ColorLayer::create(Color4B { 0, 0, 255, 255 }, Size(50, 50));
    clear->addChild(child);
    scene->addChild(clear);
    scene->addChild(LineNode::create(Vec2(0, 300), Vec2(640, 300), 1, Color4B { 255, 0, 0, 255 }));
    scene->addChild(LineNode::create(Vec2(100, 400), Vec2(200, 500), 4, Color4B { 0, 255, 0, 255 }));
    EXPECT_EQ(at(Vec2(25, 25)), kBlue);
    EXPECT_EQ(at(Vec2(100, 100)), kBlack);
    EXPECT_EQ(at(Vec2(320, 300.5f)), kRed);
    EXPECT_EQ(at(Vec2(320, 303)), kBlack);
    // The middle of the slanting line from (100, 400) to (200, 500).
    EXPECT_EQ(at(Vec2(150, 450)), kGreen);
}

TEST_F(RenderTest, NineSliceKeepsCornersAndStretchesTheMiddle)
{
    // 30 x 30: red corners of 10, green edges, blue centre.
    auto texture = Texture::create(paint(30, 30, [](int x, int y) {
        bool edgeX = x < 10 || x >= 20;
        bool edgeY = y < 10 || y >= 20;
        return edgeX && edgeY ? kRed : (edgeX || edgeY ? kGreen : kBlue);
    }));
    auto box = NineSliceSprite::createWithTexture(texture, Rect(0, 0, 30, 30), Rect(10, 10, 10, 10));
    // Puts the box's lower left corner at the scene's origin, so the points probed below are also
    // box coordinates. With corners of 10 in a 200 x 100 box, the far one covers 190 to 200 by 90
    // to 100, where (195, 95) lies; (100, 105) is just above the box.
    box->setAnchorPoint(Vec2(0, 0));
    box->setPreferredSize(Size(200, 100));
    scene->addChild(box);
    EXPECT_EQ(at(Vec2(5, 5)), kRed);
    EXPECT_EQ(at(Vec2(195, 95)), kRed);
    EXPECT_EQ(at(Vec2(100, 5)), kGreen);
    EXPECT_EQ(at(Vec2(5, 50)), kGreen);
    EXPECT_EQ(at(Vec2(100, 50)), kBlue);
    EXPECT_EQ(at(Vec2(100, 105)), kBlack);
}

TEST_F(RenderTest, ScrollViewsClipTheirContent)
{
    auto view = ScrollView::create(Size(200, 200));
    // The window covers 100 to 300 both ways, while the 400 x 400 content runs on to 500. The
    // point (350, 150) therefore lies on the content but outside the window, and shows only once
    // clipping is off.
    view->setPosition(100, 100);
    auto content = ColorLayer::create(Color4B { 255, 255, 255, 255 }, Size(400, 400));
    view->container()->addChild(content);
    view->setContainerSize(Size(400, 400));
    scene->addChild(view);
    EXPECT_EQ(at(Vec2(150, 150)), kWhite);
    EXPECT_EQ(at(Vec2(350, 150)), kBlack);
    view->setClipping(Clipping::Off);
    EXPECT_EQ(at(Vec2(350, 150)), kWhite);
}

TEST_F(RenderTest, ShowAllLetterboxesAnyFrameAndWritesScreenshots)
{
    // Replaces the 640 x 960 backend from the setup with a frame twice as wide. The borders lie
    // outside the design area, so this test reads frame pixels directly instead of design points.
    startBackend(Size(1280, 960));
    scene->addChild(ColorLayer::create(Color4B { 255, 255, 255, 255 }));
    director().render();
    SDL_Surface* frame = headless->frame();
    EXPECT_EQ(pixelAt(frame, 100, 480), kBlack); // left border
    EXPECT_EQ(pixelAt(frame, 640, 480), kWhite);
    EXPECT_EQ(pixelAt(frame, 1200, 480), kBlack);

    TempDir dir;
    ASSERT_TRUE(director().saveScreenshot(dir.file("shot.png")));
    auto saved = ImageDecoder::decodeFile(dir.file("shot.png"));
    ASSERT_TRUE(saved);
    // The screenshot holds the whole frame, borders included.
    EXPECT_EQ(saved->w, 1280);
    EXPECT_EQ(pixelAt(saved.get(), 640, 480), kWhite);
}

TEST_F(RenderTest, SpriteBatchTakesOnlySpritesOfItsTexture)
{
    std::vector<std::string> lines;
    auto previous = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    auto batch = SpriteBatch::createWithTexture(quadrants(), 2);
    batch->addChild(batch->makeSprite(Rect(0, 0, 10, 10)));
    // A second call to quadrants() makes another texture with equal pixels. The batch must refuse
    // its sprite, so what counts is the texture object, not its content.
    batch->addChild(Sprite::createWithTexture(quadrants()));
    batch->addChild(Node::create());
    setLogSink(previous);
    EXPECT_EQ(batch->children().size(), 1u);
    // One line for each refused child: the sprite of the other texture and the plain node.
    EXPECT_EQ(lines.size(), 2u);
}

namespace {
// The texture cache is shared by the whole process, so it is emptied after each test to keep one
// test's keys from being found by the next.
class ImageLoadingTest : public StageFixture {
protected:
    void TearDown() override
    {
        TextureCache::instance().removeAllTextures();
        StageFixture::TearDown();
    }
};
} // namespace

TEST_F(ImageLoadingTest, DecodesByContentNotByNameAndRefusesGarbage)
{
    TempDir dir;
    auto picture = paint(8, 4, [](int x, int) { return x < 4 ? kRed : kBlue; });
    ASSERT_EQ(IMG_SavePNG(picture.get(), dir.file("really-png.jpg").c_str()), 0);
    ASSERT_EQ(IMG_SaveJPG(picture.get(), dir.file("really-jpeg.png").c_str(), 95), 0);
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(dir.file("broken.png")) << "not an image at all";

    for (const char* name : { "really-png.jpg", "really-jpeg.png" }) {
        auto sprite = createImageSprite(dir.file(name));
        ASSERT_TRUE(sprite) << name;
        // Only the size is compared, since JPEG is lossy and need not give back the exact colours.
        EXPECT_EQ(sprite->contentSize(), Size(8, 4)) << name;
    }
    std::vector<std::string> lines;
    auto previous = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(createImageSprite(dir.file("broken.png")), nullptr);
    EXPECT_EQ(createImageSprite(dir.file("missing.png")), nullptr);
    EXPECT_EQ(createImageSprite(""), nullptr);
    setLogSink(previous);
    EXPECT_FALSE(lines.empty());
    for (auto& line : lines)
        EXPECT_NE(line.find("Image"), std::string::npos) << line;
}

namespace {
// The CRC-32 that PNG chunks carry, worked out bit by bit without a table.
uint32_t crc32Of(const std::string& bytes)
{
    uint32_t crc = 0xffffffffu;
    // Unsigned, so that bytes from 0x80 up are not sign-extended into the upper bits of the sum.
    for (unsigned char c : bytes) {
        crc ^= c;
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers highest byte first: 200 becomes 00 00 00 C8.
std::string bigEndian32(uint32_t value)
{
    return { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    // The length counts the data alone, while the checksum covers type and data.
    return bigEndian32(uint32_t(data.size())) + type + data + bigEndian32(crc32Of(type + data));
}

// A well-formed PNG a few hundred bytes long whose header claims width x height RGBA pixels.
std::string claimingPng(uint32_t width, uint32_t height)
{
    // The length 5 is given because the literal holds zero bytes, at which the string would
    // otherwise end. The header comes to 4 + 4 + 5 = 13 bytes.
    std::string header = bigEndian32(width) + bigEndian32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // A stored deflate block of zeros: the first rows, then the data runs out.
    std::string zeros(200, '\0');
    // A stored block gives its length low byte first, then the complement: 200 is C8 00, followed
    // by 37 FF. The length field has 16 bits, so the zeros may not grow past 65535.
    std::string idat = std::string("\x78\x01\x01", 3) + char(zeros.size() & 0xff) + char(zeros.size() >> 8)
        + char(~zeros.size() & 0xff) + char((~zeros.size() >> 8) & 0xff) + zeros;
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat) + pngChunk("IEND", "");
}

// A JPEG's first segments, an application segment before the frame header claiming the size.
std::string claimingJpeg(uint16_t width, uint16_t height)
{
    // The segment length counts its own two bytes: 2 + 14 = 16, or 0x0010. A reader has to step
    // over this segment to reach the size.
    std::string app = std::string("\xff\xe1\x00\x10", 4) + std::string(14, 'x');
    // Height comes before width here, the reverse of PNG. The length 0x0011 is 17: 2 for itself, 1
    // for precision, 4 for the size and the 10 bytes at the end.
    std::string frame = std::string("\xff\xc0\x00\x11\x08", 5) + char(height >> 8) + char(height & 0xff) + char(width >> 8)
        + char(width & 0xff) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return std::string("\xff\xd8", 2) + app + frame + std::string(64, '\0');
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST_F(ImageLoadingTest, APictureIsRefusedByTheSizeItsHeaderClaimsBeforeItIsDecoded)
{
    TempDir dir;
    // The limit is inclusive: a side of kMaxSide decodes and one more is refused. The logged
    // 8193x1 below ties kMaxSide to 8192, so changing the constant means changing that text.
    ASSERT_EQ(IMG_SavePNG(paint(ImageDecoder::kMaxSide, 1, [](int, int) { return kRed; }).get(), dir.file("widest.png").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(paint(ImageDecoder::kMaxSide + 1, 1, [](int, int) { return kRed; }).get(), dir.file("too-wide.png").c_str()), 0);
    ASSERT_EQ(IMG_SaveJPG(paint(5, 3, [](int, int) { return kBlue; }).get(), dir.file("small.jpg").c_str(), 90), 0);
    ASSERT_EQ(SDL_SaveBMP(paint(4, 4, [](int, int) { return kBlue; }).get(), dir.file("other-format.bmp").c_str()), 0);
    // A null logged text goes with a picture that decodes and must log nothing. The cut PNG keeps
    // 20 bytes: 8 of signature, 4 of length, 4 of type and the width, so its height is gone. The
    // 4294967295 rows show that the size is read as unsigned.
    const struct {
        const char* what;
        std::string bytes;
        bool decodes;
        const char* logged;
    } cases[] = {
        { "a PNG claiming 60000 x 60000", claimingPng(60000, 60000), false, "a PNG of 60000x60000" },
        { "a PNG claiming 4 billion rows", claimingPng(1, 0xffffffffu), false, "a PNG of 1x4294967295" },
        { "a JPEG claiming 60000 x 60000", claimingJpeg(60000, 60000), false, "a JPEG of 60000x60000" },
        { "a PNG one pixel too wide", fileBytes(dir.file("too-wide.png")), false, "a PNG of 8193x1" },
        { "a PNG of zero width", claimingPng(0, 10), false, "a PNG of 0x10" },
        { "a PNG cut inside its header", claimingPng(10, 10).substr(0, 20), false, "not a PNG or JPEG" },
        { "another format", fileBytes(dir.file("other-format.bmp")), false, "not a PNG or JPEG" },
        { "the widest PNG", fileBytes(dir.file("widest.png")), true, nullptr },
        { "a small JPEG", fileBytes(dir.file("small.jpg")), true, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        auto previous = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
        // Both ways in: a downloaded banner's bytes and a file of the content.
        auto fromBytes = ImageDecoder::decodeBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.what);
        // Every case reuses this one file, so it is truncated first; a longer earlier case would
        // otherwise leave its tail behind.
        std::ofstream(dir.file("case.png"), std::ios::binary | std::ios::trunc) << c.bytes;
        auto fromFile = ImageDecoder::decodeFile(dir.file("case.png"));
        setLogSink(previous);
        EXPECT_EQ(fromBytes != nullptr, c.decodes);
        EXPECT_EQ(fromFile != nullptr, c.decodes);
        if (c.logged) {
            // One line from each way in. The first comes from decodeBytes, which ran first.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(ImageLoadingTest, CacheHoldsTexturesByKeyUntilRemoved)
{
    TempDir dir;
    auto picture = paint(2, 2, [](int, int) { return kGreen; });
    ASSERT_EQ(IMG_SavePNG(picture.get(), dir.file("g.png").c_str()), 0);
    std::ifstream in(dir.file("g.png"), std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    auto& cache = TextureCache::instance();
    auto fromFile = cache.addImage(dir.file("g.png"));
    // The second request gives back the very same texture object.
    EXPECT_EQ(cache.addImage(dir.file("g.png")), fromFile);
    auto fromBytes = cache.addImageData("banner/1", bytes.data(), bytes.size());
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(cache.textureForKey("banner/1"), fromBytes);
    EXPECT_FALSE(fromBytes->hasAlpha());
    cache.removeTextureForKey("banner/1");
    // The cache has let go of the texture, though fromBytes still holds a reference to it.
    EXPECT_EQ(cache.textureForKey("banner/1"), nullptr);
    // Ten bytes are the 8 of the signature and 2 more, too few for a header.
    EXPECT_EQ(cache.addImageData("junk", bytes.data(), 10), nullptr);
    auto sprite = Sprite::createWithImageData(bytes.data(), bytes.size());
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->contentSize(), Size(2, 2));
}
