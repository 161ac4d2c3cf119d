/*
 * Shows four edit boxes with different input modes and, below them, a picture that can be zoomed
 * and moved. The page is the delegate of its own boxes: each text change or end of editing comes
 * back to it and is written to one status label, which is found by tag. The pose function drives
 * the same boxes through the Director's keyboard input, so a screenshot shows text that went the
 * way typed text goes.
 */
#include "GalleryArt.h"
#include "GalleryPages.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/Label.h"
#include "platform/stage/ScrollView.h"
#include "platform/stage/Sprite.h"

namespace qh::gallery {

namespace {
// The constructor is private, so a page can only be made through create and is held by a RefPtr
// from the start.
class InputPage final : public Scene, public EditBoxDelegate {
public:
    static RefPtr<InputPage> create() { return RefPtr<InputPage>(new InputPage); }

    void textChanged(EditBox& box, const std::string& text) override { report(box, "typed: " + text); }
    void editingEnded(EditBox& box) override { report(box, "done: " + box.text()); }

private:
    InputPage()
    {
        addChild(ColorLayer::create(Color4B { 244, 241, 236, 255 }));
        struct Field {
            const char* caption;
            const char* placeholder;
            EditBoxInputMode mode;
            int maxLength;
        } fields[] = {
            { "any text, 40 characters", "Comment", EditBoxInputMode::Any, 40 },
            { "single line, 15 characters", "Nickname", EditBoxInputMode::SingleLine, 15 },
            { "e-mail address", "name@example.org", EditBoxInputMode::EmailAddress, 0 },
            { "decimal number, 4 characters", "0.00", EditBoxInputMode::Decimal, 4 },
        };
        float y = 830;
        // Boxes take consecutive tags from kTagCommentBox in the order of the fields array;
        // poseInputPage counts on that order.
        int tag = kTagCommentBox;
        for (const auto& field : fields) {
            auto caption = Label::create(field.caption, "Courier New", 20);
            caption->setColor({ 70, 70, 80 });
            caption->setAnchorPoint(Vec2(0, 1));
            caption->setPosition(51, y);
            addChild(caption);
            // Made inside the loop because each box needs a background node of its own. The middle
            // 16 x 16 of the 48 x 48 image stretches, and the 16-pixel corners keep their shape.
            auto background = NineSliceSprite::createWithTexture(GalleryArt::bubble(0xFFFFFFFF, 0xFF8A8F9C), Rect(0, 0, 48, 48),
                Rect(16, 16, 16, 16));
            auto box = EditBox::create(Size(442, 64), background);
            box->setAnchorPoint(Vec2(0, 1));
            box->setPosition(51, y - 26);
            box->setPlaceholder(field.placeholder);
            box->setInputMode(field.mode);
            box->setMaxLength(field.maxLength);
            box->setFontColor(Color3B::black());
            box->setDelegate(this);
            addChild(box, 1, tag++);
            // The caption hangs from y and the box from 26 below it. The first box spans 804 down
            // to 740 and the next caption starts at 718; the last box ends at 404, above the
            // status line at 372.
            y -= 112;
        }
        auto status = Label::create("Click a box and type (an input method works too)", "Courier New", 20);
        status->setColor({ 38, 50, 72 });
        status->setPosition(320, 372);
        addChild(status, 0, kTagStatus);

        auto zoom = ScrollView::create(Size(600, 260));
        zoom->setDirection(ScrollDirection::Both);
        zoom->setPosition(20, 95);
        auto photo = Sprite::createWithTexture(GalleryArt::photo(600, 260, 5));
        photo->setAnchorPoint(Vec2(0, 0));
        zoom->container()->addChild(photo);
        // The same size as the view, so the picture just fills it at scale 1 and there is
        // something to move only once it is enlarged.
        zoom->setContainerSize(Size(600, 260));
        zoom->setZoomLimits(1, 3);
        addChild(zoom, 1, kTagZoom);
        auto hint = Label::create("zoom 1.0 - 3.0: pinch or Ctrl + wheel", "Courier New", 20);
        hint->setColor(Color3B::white());
        hint->setAnchorPoint(Vec2(0, 0));
        hint->setPosition(30, 100);
        addChild(hint, 2);
    }

    // Does not look at which box reported, so the status line shows the latest event from
    // whichever box it was.
    void report(EditBox&, const std::string& text)
    {
        if (auto status = childByTagAs<Label>(kTagStatus))
            status->setString(text);
    }
};
} // namespace

RefPtr<Scene> buildInputPage()
{
    return InputPage::create();
}

void poseInputPage(Scene& scene)
{
    auto& director = Director::instance();
    // The fourth field, the decimal one with a limit of 4 characters; the text sent is longer than
    // that limit.
    if (auto email = scene.childByTagAs<EditBox>(kTagCommentBox + 3)) {
        email->openKeyboard();
        director.textInput("3.14159");
        email->closeKeyboard();
    }
    // Done after the other box has closed its keyboard, because this one stays open: the picture
    // then shows committed text with a composition still running behind it.
    if (auto box = scene.childByTagAs<EditBox>(kTagCommentBox)) {
        box->openKeyboard();
        director.textInput("The lighthouse keeper ");
        director.textEditing("なぞ", 2); // still being composed
    }
    if (auto zoom = scene.childByTagAs<ScrollView>(kTagZoom)) {
        zoom->setZoomScale(1.8f);
        zoom->setContentOffset(Vec2(-420, -60));
    }
    director.stepFrames(2);
}

} // namespace qh::gallery
