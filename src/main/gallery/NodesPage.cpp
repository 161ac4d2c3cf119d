/*
 * Shows the basic drawing nodes in bands from top to bottom: sprites, a sprite batch, nine-slice
 * boxes, overlapping layers and lines. All of it is built once with fixed coordinates, and the
 * scene keeps the nodes; nothing changes afterwards. Pictures come from GalleryArt, and one
 * texture may serve many sprites. Positions are worked out by hand to fit a stage 640 wide, so a
 * change of size in one band can run into the next.
 */
#include "GalleryArt.h"
#include "GalleryPages.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"
#include "platform/stage/LineNode.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/SpriteBatch.h"

namespace qh::gallery {

namespace {
// Hangs from the middle of its top edge, so the text is centred under the point given.
RefPtr<Label> caption(const std::string& text, Vec2 at)
{
    auto label = Label::create(text, "Courier New", 20);
    label->setColor({ 60, 60, 70 });
    label->setAnchorPoint(Vec2(0.5f, 1));
    label->setPosition(at);
    return label;
}

// Sits on y with its lower left corner, so the band's content belongs below that y.
RefPtr<Label> heading(const std::string& text, float y)
{
    auto label = Label::create(text, "CourierNewPS-BoldMT", 24);
    label->setColor({ 38, 50, 72 });
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(20, y);
    return label;
}
} // namespace

RefPtr<Scene> buildNodesPage()
{
    auto scene = Scene::create();
    scene->addChild(ColorLayer::create(Color4B { 236, 238, 242, 255 }));

    // Sprites: whole texture scaled to a size, tinted, faded, mirrored.
    scene->addChild(heading("Sprites: size, tint, opacity, mirror", 820));
    // One texture for all four sprites; the size, tint, opacity and mirroring are set on each
    // sprite and leave the shared picture as it is.
    auto photo = GalleryArt::photo(300, 200, 3);
    const char* names[] = { "scaled", "tinted", "opacity 110", "scale x -1" };
    for (int i = 0; i < 4; ++i) {
        auto sprite = Sprite::createWithTexture(photo);
        sprite->scaleToSize(Size(140, 93));
        // Centres at x 90, 243, 396 and 549. With a width of 140 the last one ends at 619.
        sprite->setPosition(90 + i * 153.0f, 755);
        if (i == 1)
            sprite->setColor({ 255, 120, 120 });
        if (i == 2)
            sprite->setOpacity(110);
        // Negates the scale that scaleToSize worked out. Setting -1 outright would mirror the
        // picture at its full width of 300.
        if (i == 3)
            sprite->setScaleX(-sprite->scaleX());
        scene->addChild(sprite);
        scene->addChild(caption(names[i], Vec2(90 + i * 153.0f, 703)));
    }

    // A batch: one texture, many rectangles of it.
    scene->addChild(heading("Sprite batch over one texture", 645));
    // Room for 12 sprites, the number the loop adds.
    auto batch = SpriteBatch::createWithTexture(GalleryArt::shapes(), 12);
    for (int i = 0; i < 12; ++i) {
        // i % 6 runs through the six shapes twice: i = 7 takes the rectangle at x 64, the second
        // shape. makeSprite gives a sprite on the batch's own texture, which is what lets the
        // batch draw them together.
        auto shape = batch->makeSprite(Rect(static_cast<float>((i % 6) * 64), 0, 64, 64));
        shape->setPosition(45 + i * 50.0f, 605 + (i % 2) * 10.0f);
        shape->setScale(i < 6 ? 0.75f : 0.6f);
        batch->addChild(shape);
    }
    scene->addChild(batch);

    // Nine-slice: one small image at three sizes.
    scene->addChild(heading("Nine-slice: corners keep their size", 535));
    // Each side is longer than 32, so the two 16-pixel corners fit and there is a middle left to
    // stretch.
    Size sizes[] = { { 120, 60 }, { 200, 110 }, { 260, 150 } };
    float x = 20;
    for (Size size : sizes) {
        auto box = NineSliceSprite::createWithTexture(GalleryArt::bubble(0xFFFFFFFF, 0xFF4A78C8), Rect(0, 0, 48, 48),
            Rect(16, 16, 16, 16));
        box->setAnchorPoint(Vec2(0, 1));
        box->setPreferredSize(size);
        box->setPosition(x, 525);
        scene->addChild(box);
        auto text = Label::create(std::to_string(static_cast<int>(size.width)) + " x " + std::to_string(static_cast<int>(size.height)),
            "Courier New", 22);
        text->setColor({ 40, 40, 40 });
        // In the box's own coordinates, counted from its lower left corner, so this is its centre
        // whatever the anchor is.
        text->setPosition(size.width / 2, size.height / 2);
        box->addChild(text);
        // Boxes start at x 20, 160 and 380; the last ends at 380 + 260 = 640, the right edge of
        // the stage, so there is no room for a wider one.
        x += size.width + 20;
    }

    // Z-order, colour layers and cascading opacity.
    scene->addChild(heading("Z-order, colour layers, cascading opacity", 330));
    Color4B cards[] = { { 231, 76, 60, 255 }, { 46, 204, 113, 255 }, { 52, 152, 219, 255 } };
    // Not the order of adding: the green card is added second but has the lowest z, so it lies
    // under both neighbours.
    int zs[] = { 2, 1, 3 };
    for (int i = 0; i < 3; ++i) {
        auto card = ColorLayer::create(cards[i], Size(120, 90));
        // Each step of 60 and 25 is smaller than the 120 x 90 card, so neighbours overlap and the
        // z-order can be seen.
        card->setPosition(30 + i * 60.0f, 200 + i * 25.0f);
        auto label = Label::create("z " + std::to_string(zs[i]), "CourierNewPS-BoldMT", 26);
        label->setColor(Color3B::white());
        label->setPosition(90, 20);
        card->addChild(label);
        scene->addChild(card, zs[i]);
    }
    auto faded = Node::create();
    // Set on the parent alone; the avatar and the text have no opacity of their own, so any fading
    // they show comes from here.
    faded->setOpacity(120);
    faded->setPosition(360, 200);
    auto a = Sprite::createWithTexture(GalleryArt::avatar(0xFF7A4FC1));
    a->setPosition(60, 60);
    faded->addChild(a);
    auto t = Label::create("parent\nopacity 120", "Courier New", 20);
    t->setColor(Color3B::black());
    t->setPosition(130, 60);
    t->setAnchorPoint(Vec2(0, 0.5f));
    faded->addChild(t);
    auto tinted = Node::create();
    tinted->setColor({ 255, 200, 80 });
    tinted->setPosition(360, 100);
    // White, so that the parent's tint shows as it is and does not mix with a colour in the
    // picture.
    auto b = Sprite::createWithTexture(GalleryArt::avatar(0xFFFFFFFF));
    b->setPosition(60, 50);
    b->setScale(0.7f);
    tinted->addChild(b);
    auto u = Label::create("parent tint", "Courier New", 20);
    u->setPosition(120, 50);
    u->setAnchorPoint(Vec2(0, 0.5f));
    tinted->addChild(u);
    scene->addChild(faded);
    scene->addChild(tinted);
    // z 4 puts the half-clear white layer over all three cards. It covers x 200 to 310 and y 160
    // to 310, and so the lower right part of the blue card.
    auto veil = ColorLayer::create(Color4B { 255, 255, 255, 140 }, Size(110, 150));
    veil->setPosition(200, 160);
    scene->addChild(veil, 4);

    // Lines: dividers and a slanted segment.
    scene->addChild(LineNode::create(Vec2(20, 366), Vec2(620, 366), 1, Color4B { 166, 166, 166, 255 }));
    scene->addChild(LineNode::create(Vec2(20, 568), Vec2(620, 568), 1, Color4B { 166, 166, 166, 255 }));
    scene->addChild(LineNode::create(Vec2(30, 160), Vec2(300, 110), 3, Color4B { 38, 50, 72, 255 }));
    // x 165 is half way between the line's ends, 30 and 300.
    scene->addChild(caption("line radius 3", Vec2(165, 104)));
    return scene;
}

} // namespace qh::gallery
