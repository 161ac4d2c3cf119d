/*
 * Composes a sample chat screen from slices of the parts images. The frame pieces go into one
 * sprite batch, while the bubbles, icon, buttons and spinners are added to the scene as separate
 * nodes. Explicit child orders put the overlapping pieces in front of one another.
 * artworkAvailable tells whether the three images exist.
 */
#include "GalleryPages.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/SpriteBatch.h"
#include "platform/storage/FileUtils.h"
#include "platform/text/TextLayout.h"

namespace qh::gallery {

bool artworkAvailable()
{
    auto& files = FileUtils::instance();
    return files.isFileExist("parts1.png") && files.isFileExist("parts2.png") && files.isFileExist("parts4.png");
}

namespace {
// A speech bubble from the chat's slices: body, top and bottom edges and the tail.
void addBubble(Node& parent, float x, float y, const std::string& text, bool answer)
{
    // The answer slices lie 90 pixels below the others in the image: 472 + 90 = 562, 504 + 90 =
    // 594, 524 + 90 = 614.
    float top = answer ? 562 : 472;
    float body = answer ? 594 : 504;
    float bottom = answer ? 614 : 524;
    // Font, size and width must match the label made below, or the bubble will not fit its text.
    float height = TextLayout::instance().measure(text, "Courier New", 26, 380).height;
    // The inner rectangle leaves a border of 2 pixels that keeps its size while the middle
    // stretches.
    auto fill = NineSliceSprite::create("parts2.png", Rect(10, body, 432, 10), Rect(2, 2, 428, 6));
    if (!fill)
        return;
    fill->setAnchorPoint(Vec2(0, 0));
    fill->setPreferredSize(Size(432, height + 16));
    // The body reaches 8 units into both edges, so no gap shows. With y 490 and height 30 it spans
    // 482 to 528, the lower edge 468 to 490 and the upper edge 520 to 542.
    fill->setPosition(x, y - 8);
    parent.addChild(fill);
    auto lower = Sprite::create("parts2.png", Rect(10, bottom, 432, 22));
    lower->setAnchorPoint(Vec2(0, 1));
    lower->setPosition(x, y);
    parent.addChild(lower);
    auto upper = Sprite::create("parts2.png", Rect(10, top, 432, 22));
    upper->setAnchorPoint(Vec2(0, 1));
    upper->setPosition(x, y + height + 22);
    parent.addChild(upper);
    auto tail = Sprite::create("parts2.png", Rect(450, top, 24, 22));
    tail->setAnchorPoint(Vec2(0, 0));
    // The tail is 24 wide and overlaps the body by 4 on either side: from x + 428 for an answer,
    // or ending at x + 4 otherwise.
    tail->setPosition(answer ? x + 428 : x - 20, y + height / 2 - 10);
    parent.addChild(tail, 1);
    auto label = Label::create(text, "Courier New", 26, Size(380, 0));
    label->setColor(Color3B::black());
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(x + 22, y);
    parent.addChild(label, 10);
}
} // namespace

RefPtr<Scene> buildArtworkPage()
{
    auto scene = Scene::create();
    scene->addChild(ColorLayer::create(Color4B { 217, 217, 217, 255 }));
    auto frame = SpriteBatch::create("parts1.png", 29);
    // Without the image the page is just the grey background.
    if (!frame)
        return scene;
    scene->addChild(frame, 2);
    auto header = frame->makeSprite(Rect(10, 10, 640, 146));
    header->setAnchorPoint(Vec2(0.5f, 1));
    header->setPosition(320, 864);
    frame->addChild(header, 2);
    auto footer = frame->makeSprite(Rect(10, 920, 640, 94));
    footer->setAnchorPoint(Vec2(0.5f, 0));
    footer->setPosition(320, 80);
    frame->addChild(footer, 2);
    for (int i = 0; i < 5; ++i) {
        // Tabs are 112 wide with a gap of 12, hence the step of 124. The middle one, i = 2, takes
        // its picture from another row: source x 273, placed at x 263.
        auto tab = frame->makeSprite(Rect(25 + 124.0f * i, i == 2 ? 276 : 171, 112, 87));
        tab->setAnchorPoint(Vec2(0, 0));
        tab->setPosition(15 + 124.0f * i, 82);
        frame->addChild(tab, 2);
    }
    auto disc = Sprite::create("parts1.png", Rect(10, 380, 50, 46));
    disc->setAnchorPoint(Vec2(0, 0));
    disc->setPosition(327, 110);
    scene->addChild(disc, 6);
    auto count = Label::create("3", "Courier New", 32);
    count->setColor(Color3B::white());
    // Close to the middle of the disc, which spans 327 to 377 across and 110 to 156 up; order 7
    // puts the number above it.
    count->setPosition(353, 134);
    scene->addChild(count, 7);
    auto back = Sprite::create("parts1.png", Rect(394, 630, 108, 68));
    back->setAnchorPoint(Vec2(0, 1));
    back->setPosition(10, 812);
    auto backLabel = Label::create("Back", "Courier New", 28);
    // Relative to the button it is a child of: half of 108 x 68.
    backLabel->setPosition(54, 34);
    back->addChild(backLabel);
    scene->addChild(back, 5);
    auto title = Label::create("Mira", "Courier New", 48);
    title->setPosition(320, 772);
    scene->addChild(title, 3);

    auto icon = Sprite::create("parts1.png", Rect(10, 640, 138, 138));
    icon->setAnchorPoint(Vec2(0, 0));
    icon->scaleToSize(Size(80, 80));
    icon->setPosition(6, 560);
    scene->addChild(icon, 10);
    addBubble(*scene, 108, 600, "The clock on the tower stopped at a quarter past three.", false);
    addBubble(*scene, 160, 490, "3:15", true);
    addBubble(*scene, 108, 400, "灯台の鍵はどこ？", false);

    auto active = Sprite::create("parts1.png", Rect(220, 530, 200, 60));
    active->setPosition(170, 200);
    scene->addChild(active);
    auto inactive = Sprite::create("parts1.png", Rect(220, 440, 200, 60));
    inactive->setPosition(470, 200);
    scene->addChild(inactive);
    for (int k = 0; k < 5; ++k) {
        auto spinner = Sprite::create("parts4.png", Rect(12 + 130.0f * k, 720, 118, 118));
        // Scaled to about 71 wide and set 120 apart, the spinners do not touch.
        spinner->setScale(0.6f);
        spinner->setPosition(80 + 120.0f * k, 300);
        scene->addChild(spinner);
    }
    return scene;
}

} // namespace qh::gallery
