/*
 * Turns names from the artwork table into sprites and collects small helpers that the screens
 * share. The lookups build on each other: cutout() finds the file and rectangle, cutoutSprite()
 * makes a sprite of them, and backButton() adds a label to that. A failed lookup travels up as an
 * empty file name and then as a null sprite, so callers test the pointer before they use it.
 */
#include "scenes/SceneArt.h"

#include "art/Cutouts.h"
#include "foundation/TextUtils.h"
#include "platform/core/Log.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "platform/stage/Texture.h"
#include "platform/storage/FileUtils.h"
#include "foundation/UiText.h"

namespace qh {

Cutout cutout(std::string_view name)
{
    auto found = art::findCutout(name);
    if (!found) {
        // A string_view need not end in a zero byte, so its length is passed along with the
        // pointer.
        logLine("SceneArt: no cut-out named \"%.*s\"", static_cast<int>(name.size()), name.data());
        return {};
    }
    const art::Rect& r = found->rect;
    return { std::string(art::atlasFileName(found->atlas)), Rect(float(r.x), float(r.y), float(r.w), float(r.h)) };
}

RefPtr<Sprite> cutoutSprite(std::string_view name)
{
    Cutout c = cutout(name);
    if (c.file.empty())
        return nullptr;
    return Sprite::create(c.file, c.rect);
}

RefPtr<Sprite> cutoutSprite(std::string_view name, Vec2 anchor, Vec2 position)
{
    auto sprite = cutoutSprite(name);
    if (sprite) {
        sprite->setAnchorPoint(anchor);
        sprite->setPosition(position);
    }
    return sprite;
}

RefPtr<Sprite> batchSprite(const SpriteBatch& batch, std::string_view name, Vec2 anchor, Vec2 position)
{
    // Only the rectangle's far edges are compared with the texture; which atlas the name belongs
    // to is not checked here and stays the caller's duty.
    Cutout c = cutout(name);
    // A batch made without its image (a content folder that lacks it) holds no such part.
    if (c.file.empty() || !batch.texture() || c.rect.maxX() > batch.texture()->width() || c.rect.maxY() > batch.texture()->height())
        return nullptr;
    auto sprite = batch.makeSprite(c.rect);
    if (sprite) {
        sprite->setAnchorPoint(anchor);
        sprite->setPosition(position);
    }
    return sprite;
}

RefPtr<Sprite> backButton(std::string_view name, Vec2 position, Color3B labelColor)
{
    auto back = cutoutSprite(name, { 0, 1 }, position);
    if (!back)
        return nullptr;
    auto label = Label::create(uiText("Back"), "Courier New", 28);
    label->setColor(labelColor);
    label->setPosition(54, 34);
    // As a child, the label moves and disappears with the button.
    back->addChild(label);
    return back;
}

std::vector<std::string> missingInterfaceImages()
{
    static constexpr const char* kSingleImages[] = { "lumorasplash02.png", "name_input.png", "noface.png", "img_textbase.png",
        "red.png", "scrollbar_vertical.png", "share_unlock.png", "inplay_bg.png", "icon_facebook.png", "icon_twitter.png",
        "connecting2+_1.png", "connecting2+_2.png", "connecting2+_3.png", "connecting2+_4.png", "connecting2+_5.png" };
    std::vector<std::string> names;
    for (art::Atlas atlas : art::kAtlases)
        names.emplace_back(art::atlasFileName(atlas));
    names.insert(names.end(), std::begin(kSingleImages), std::end(kSingleImages));
    FileUtils& files = FileUtils::instance();
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        // The name is resolved through the search path first, then the resulting path is tested.
        if (!files.isFileExist(files.fullPathForFilename(name)))
            missing.push_back(name);
    }
    return missing;
}

RefPtr<Scene> sceneWithLayer(RefPtr<Node> layer, int tag)
{
    auto scene = Scene::create();
    scene->setTag(tag);
    // Both tags must match, as the router finds the screen on display by its scene's tag. The
    // layer's is set before the move below, which leaves the pointer empty.
    layer->setTag(tag);
    scene->addChild(std::move(layer));
    return scene;
}

void refuseUnsendableCharacters(EditBox& box)
{
    box.setRefusalNotices(uiText(EditBox::kEmojiNotice), uiText(EditBox::kUndrawableNotice));
    // The rule answers true for a character that may stay, hence the negation.
    box.setCharacterRule([](char32_t c) { return !isRefusedCharacter(c); }, uiText(kUnsendableNotice));
}

} // namespace qh
