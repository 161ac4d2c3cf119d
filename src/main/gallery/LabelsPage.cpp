/*
 * Shows how labels lay out text: a grid of fixed boxes for the alignments, a paragraph wrapped at
 * a set width, and samples of fonts and sizes. The page is static and needs no pose. Everything
 * below the grid is placed by measured height, so the samples move down when the paragraph takes
 * more lines.
 */
#include "GalleryPages.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"

namespace qh::gallery {

RefPtr<Scene> buildLabelsPage()
{
    auto scene = Scene::create();
    scene->addChild(ColorLayer::create(Color4B { 250, 250, 247, 255 }));

    // Fixed boxes: each horizontal alignment with each vertical one.
    const TextAlignment horizontal[] = { TextAlignment::Left, TextAlignment::Center, TextAlignment::Right };
    // Indexed by row, as vNames is; horizontal and hNames go by column. Each name array has to
    // keep the order of its alignments.
    const VerticalAlignment vertical[] = { VerticalAlignment::Top, VerticalAlignment::Center, VerticalAlignment::Bottom };
    const char* hNames[] = { "left", "centre", "right" };
    const char* vNames[] = { "top", "middle", "bottom" };
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Columns start at x 20, 225 and 430, rows at y 740, 635 and 530. Boxes of 190 x 95
            // leave gaps of 15 and 10.
            Vec2 at(20 + col * 205.0f, 740 - row * 105.0f);
            auto box = ColorLayer::create(Color4B { 222, 230, 244, 255 }, Size(190, 95));
            box->setPosition(at);
            scene->addChild(box);
            auto label = Label::create(std::string(hNames[col]) + "\n" + vNames[row], "Courier New", 22, Size(190, 95),
                horizontal[col], vertical[row]);
            label->setColor({ 30, 40, 70 });
            // Anchored at its lower left, so the label's box lies exactly on the coloured one and
            // the alignment can be judged against its edges.
            label->setAnchorPoint(Vec2(0, 0));
            label->setPosition(at);
            scene->addChild(label);
        }
    }

    // Height 0 leaves the height to the text; the real one is read back from contentSize below.
    auto wrapped = Label::create(
        "A wall post wraps at its width, breaking lines where the text allows. "
        "日本語の文章も一文字ずつ折り返されます。謎を解いてください。",
        "Courier New", 26, Size(600, 0));
    wrapped->setColor(Color3B::black());
    wrapped->setAnchorPoint(Vec2(0, 1));
    wrapped->setPosition(20, 420);
    scene->addChild(wrapped);

    // The paragraph's top is at 420. If it came out 120 high, the first sample would start at 420
    // - 120 - 20 = 280.
    float y = 420 - wrapped->contentSize().height - 20;
    struct Sample {
        const char* font;
        float size;
        Color3B colour;
    } samples[] = {
        { "CourierNewPS-BoldMT", 32, { 0, 0, 0 } },
        { "Courier New", 24, { 0, 0, 255 } },
        { "CourierNewPS-BoldMT", 26, { 100, 100, 100 } },
        { "Courier New", 40, { 190, 40, 40 } },
    };
    for (const auto& s : samples) {
        auto label = Label::create(std::string(s.font) + " " + std::to_string(static_cast<int>(s.size)), s.font, s.size);
        label->setColor(s.colour);
        label->setAnchorPoint(Vec2(0, 1));
        label->setPosition(20, y);
        scene->addChild(label);
        // Steps by the label's own height, since the sizes differ from 24 to 40.
        y -= label->contentSize().height + 8;
    }
    return scene;
}

} // namespace qh::gallery
