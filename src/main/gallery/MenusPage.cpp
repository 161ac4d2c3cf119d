/*
 * Shows menu items, looping actions and scheduled timers on one page. The menu's items share one
 * callback, which writes the tapped item's tag to the status label; the sprites below run
 * sequences that restart themselves, and two timers rewrite their labels. The callbacks keep plain
 * pointers to labels, so those labels must stay in the scene as long as the menu and the timers
 * do. The pose taps one button and holds another, to show both the result and the pressed look.
 */
#include "GalleryArt.h"
#include "GalleryPages.h"

#include "platform/stage/CallFunc.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/DelayTime.h"
#include "platform/stage/Director.h"
#include "platform/stage/FadeTo.h"
#include "platform/stage/Label.h"
#include "platform/stage/Menu.h"
#include "platform/stage/MoveTo.h"
#include "platform/stage/ScaleTo.h"
#include "platform/stage/Sequence.h"
#include "platform/stage/Sprite.h"

namespace qh::gallery {

namespace {
// Gives a new node on each call, as every state of every item needs its own face. The disabled
// look is the normal face tinted grey.
RefPtr<Node> buttonFace(const std::string& text, bool pressed, bool disabled)
{
    auto face = Sprite::createWithTexture(GalleryArt::button(pressed));
    if (disabled)
        face->setColor({ 150, 150, 150 });
    auto label = Label::create(text, "CourierNewPS-BoldMT", 28);
    label->setColor(pressed ? Color3B { 200, 200, 200 } : Color3B::white());
    label->setPosition(120, 36);
    face->addChild(label);
    return face;
}

// Runs the steps again and again: a sequence that ends by starting itself anew.
void loop(Node* node, std::function<std::vector<RefPtr<Action>>()> steps)
{
    // Asked for anew each round, so every sequence gets fresh actions and none that has already
    // run.
    auto list = steps();
    // Runs as the last step, when the others are done, so a round starts from the end of the one
    // before and calls do not nest without limit. The node is a plain pointer because the action
    // belongs to that node; a RefPtr here would make the two hold each other.
    list.push_back(CallFunc::create([node, steps] { loop(node, steps); }));
    node->runAction(Sequence::create(std::move(list)));
}

// Anchored at the middle of the left edge, so the text starts at the given x and is centred on its
// y.
RefPtr<Label> note(const std::string& text, Vec2 at)
{
    auto label = Label::create(text, "Courier New", 22);
    label->setColor({ 50, 50, 60 });
    label->setAnchorPoint(Vec2(0, 0.5f));
    label->setPosition(at);
    return label;
}
} // namespace

RefPtr<Scene> buildMenusPage()
{
    auto scene = Scene::create();
    scene->addChild(ColorLayer::create(Color4B { 240, 242, 236, 255 }));
    auto status = Label::create("Tap a button", "CourierNewPS-BoldMT", 26);
    status->setColor({ 38, 50, 72 });
    status->setPosition(320, 820);
    scene->addChild(status, 0, kTagStatus);

    Label* statusLabel = status.get();
    auto tapped = [statusLabel](MenuItem& item) {
        statusLabel->setString("Tapped item with tag " + std::to_string(item.tag()));
    };
    auto send = MenuItem::create(buttonFace("Send", false, false), buttonFace("Send", true, false), tapped);
    send->setTag(1);
    send->setPosition(170, 730);
    auto hint = MenuItem::create(buttonFace("Hint please!", false, false), buttonFace("Hint please!", true, false), tapped);
    hint->setTag(2);
    hint->setPosition(470, 730);
    // There is no pressed face, because the item is disabled right away and shows the grey one set
    // next.
    auto off = MenuItem::create(buttonFace("Disabled", false, false), nullptr, tapped);
    off->setDisabledImage(buttonFace("Disabled", false, true));
    off->setEnabled(false);
    off->setTag(3);
    off->setPosition(170, 630);
    // An item with a size but no picture. The outline below makes it visible: placed by its lower
    // left corner at (350, 594), its centre is (350 + 120, 594 + 36) = (470, 630), the item's
    // position.
    auto area = MenuItem::createArea(Size(240, 72), tapped);
    area->setTag(4);
    area->setPosition(470, 630);
    auto outline = ColorLayer::create(Color4B { 38, 50, 72, 40 }, Size(240, 72));
    outline->setPosition(350, 594);
    scene->addChild(outline);
    scene->addChild(note("an area item", Vec2(395, 630)), 1);
    auto menu = Menu::create({ send, hint, off, area });
    scene->addChild(menu, 2, kTagMenu);

    // Actions, each looping through a sequence.
    auto mover = Sprite::createWithTexture(GalleryArt::shapes(), Rect(0, 0, 64, 64));
    mover->setPosition(80, 500);
    scene->addChild(mover);
    Node* m = mover.get();
    // Ends at x 80, where the sprite started, so the restart shows no jump. One round lasts 1.2 +
    // 0.3 + 1.2 = 2.7 seconds.
    loop(m, [] { return std::vector<RefPtr<Action>> { MoveTo::create(1.2f, Vec2(560, 500)), DelayTime::create(0.3f), MoveTo::create(1.2f, Vec2(80, 500)) }; });
    scene->addChild(note("MoveTo, DelayTime, MoveTo, CallFunc", Vec2(20, 450)));

    // x 256 is 4 * 64, the fifth of the six shapes on the texture.
    auto pulse = Sprite::createWithTexture(GalleryArt::shapes(), Rect(256, 0, 64, 64));
    pulse->setPosition(110, 360);
    scene->addChild(pulse);
    Node* p = pulse.get();
    // The middle step scales x and y apart, to 1.0 and 0.6, and the last one brings back the even
    // scale the next round begins with.
    loop(p, [] { return std::vector<RefPtr<Action>> { ScaleTo::create(0.5f, 1.6f), ScaleTo::create(0.5f, 1.0f, 0.6f), ScaleTo::create(0.4f, 1.0f) }; });
    scene->addChild(note("ScaleTo", Vec2(200, 360)));

    auto fader = Sprite::createWithTexture(GalleryArt::avatar(0xFF2E86C1));
    fader->setPosition(110, 230);
    scene->addChild(fader);
    Node* f = fader.get();
    // A round ends at opacity 160, so from the second round on the fade-out starts there and not
    // from full.
    loop(f, [] { return std::vector<RefPtr<Action>> { fadeOut(0.8f), fadeIn(0.8f), FadeTo::create(0.4f, 160), DelayTime::create(0.2f) }; });
    scene->addChild(note("fadeOut, fadeIn, FadeTo 160", Vec2(200, 230)));

    // Timers from the scheduler, driven by the frame time.
    auto ticks = note("every 0.5 s: 0", Vec2(20, 130));
    scene->addChild(ticks);
    auto once = note("once after 1.5 s: waiting", Vec2(330, 130));
    scene->addChild(once);
    Label* ticksLabel = ticks.get();
    Label* onceLabel = once.get();
    // Held through a shared pointer so that the count lives on after this function returns and
    // copies of the callback all add to the same number.
    auto count = std::make_shared<int>(0);
    scene->schedule("ticks", [ticksLabel, count](float) { ticksLabel->setString("every 0.5 s: " + std::to_string(++*count)); }, 0.5f);
    scene->scheduleOnce("once", [onceLabel](float) { onceLabel->setString("once after 1.5 s: done"); }, 1.5f);
    return scene;
}

// Works on the running scene through the Director, so the page must already be shown. The
// positions are those buildMenusPage gives to the items with tags 2 and 1.
void poseMenusPage(Scene&)
{
    auto& director = Director::instance();
    director.tap(Vec2(470, 730)); // "Hint please!" fires
    // Runs before the second touch, so the tap is finished and the actions and timers have moved
    // on by the time the button is held.
    director.stepFrames(100);
    director.touchBegan(Vec2(170, 730)); // "Send" held down: its pressed image shows
}

} // namespace qh::gallery
