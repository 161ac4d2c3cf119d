// The chat's rows: the character's bubble on the left with icon and photo, the player's answer
// on the right with its read mark, all placed from the row's layout record.

#include "scenes/PersonalScene.h"

#include "app/AppGlobals.h"
#include "engine/LmNewsFeed.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/Sprite.h"
#include "platform/storage/FileUtils.h"
#include "scenes/SceneArt.h"
#include "scenes/SceneGlobals.h"
#include "foundation/UiText.h"

#include <algorithm>

namespace qh {

namespace {

// Turns the chat's layout records into table rows. The table asks for the row count, row heights
// and cells; cellAtIndex empties a reused cell or creates one, and fillCell adds the parts that
// the record calls for. Records in m_params are indexed from the start of the shown window, while
// heights come from the entries at _personal_list_first_index_ plus the row, so both must describe
// the same window. Text heights and positions are taken from the record and are not measured here.
constexpr const char* kTextFont = "Courier New";
constexpr const char* kMarkFont = "CourierNewPS-BoldMT";
constexpr float kAnswerX = 182;
constexpr float kAnswerTailX = 610;
constexpr float kAnswerTextX = 202;
constexpr float kMarkX = 168;
constexpr float kMessageX = 108;
constexpr float kMessageTailX = 88;
constexpr float kMessageTextX = 130;
constexpr float kIconX = 6;
constexpr float kBubbleWidth = 432;
constexpr float kEdgeHeight = 22;
constexpr int kTextZ = 10;
constexpr int kTailZ = 1;
constexpr int kPhotoZ = 1;
constexpr int kIconZ = 10;
const Rect kBubbleInsets { 2, 2, 428, 6 };

// The bubble's middle, stretched; its sizes follow the artwork's pixel density.
RefPtr<NineSliceSprite> bubbleBody(const char* name, float textHeight, Vec2 position)
{
    const Cutout piece = cutout(name);
    const float scale = Director::instance().contentScaleFactor();
    // Only the sizes are divided by the scale; the origins of the piece and of the insets are
    // passed on unchanged. At scale 2 a piece 432 wide is described as 216 wide, and the preferred
    // size below brings it to kBubbleWidth.
    Rect rect(piece.rect.origin, Size(piece.rect.size.width / scale, piece.rect.size.height / scale));
    Rect insets(kBubbleInsets.origin, Size(kBubbleInsets.size.width / scale, kBubbleInsets.size.height / scale));
    auto body = NineSliceSprite::create(piece.file, rect, insets);
    if (!body)
        return nullptr;
    body->setAnchorPoint(Vec2(0, 0));
    // The callers place the body 8 below the text, so the extra 16 makes it reach 8 past the text
    // at both ends: text 40 high at y 30 gets a body from 22 to 78.
    body->setPreferredSize(Size(kBubbleWidth, textHeight + 16));
    body->setPosition(position);
    return body;
}

void addPiece(TableViewCell& cell, const char* name, Vec2 anchor, Vec2 position, int z = 0)
{
    if (auto sprite = cutoutSprite(name, anchor, position))
        cell.addChild(sprite, z);
}

// The bottom left anchor puts the text's lower edge on the record's y, the same base from which
// fillCell places the bubble's pieces.
RefPtr<Label> bubbleText(const std::string& text, Vec2 position)
{
    auto label = Label::create(text, kTextFont, LmPersonalCellParam::kTextFontSize, Size(LmPersonalCellParam::kTextWidth, 0));
    label->setColor(Color3B::black());
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(position);
    return label;
}

// Never enlarged; at most 450 along the long side and 300 along the short one.
float photoScale(Size image)
{
    // The smaller of the two limits wins. For 800 x 400 the long side gives 450 / 800 = 0.5625 and
    // the short side 0.75, so 0.5625 is kept; for 600 x 600 the short side's 0.5 replaces 0.75.
    const bool portrait = image.height >= image.width;
    const float longSide = portrait ? image.height : image.width;
    const float shortSide = portrait ? image.width : image.height;
    float scale = longSide > 450 ? 450 / longSide : 1;
    if (shortSide > 300 && 300 / shortSide < scale)
        scale = 300 / shortSide;
    return scale;
}

} // namespace

size_t PersonalScene::numberOfCells(TableView&)
{
    return m_params.size();
}

// A row without an entry, or with a negative stored height, gets height 0 instead of upsetting the
// table's layout.
Size PersonalScene::cellSizeForIndex(TableView&, size_t index)
{
    const LmNewsFeed* entry = entryAt(size_t(_personal_list_first_index_) + index);
    return Size(2 * WIN_CENTER_X, entry ? std::max(0.0f, entry->cellSize().height) : 0);
}

// The reset matters because fillCell only adds children: without it a reused cell would show the
// former row's bubbles under the new ones. An index past the records yields an empty cell.
RefPtr<TableViewCell> PersonalScene::cellAtIndex(TableView& table, size_t index)
{
    RefPtr<TableViewCell> cell = table.dequeueCell();
    if (cell)
        cell->reset();
    else
        cell = TableViewCell::create();
    if (index < m_params.size())
        fillCell(*cell, *m_params[index]);
    return cell;
}

// A name that is not found, or whose sprite cannot be created, goes into m_missingImages, so later
// rows asking for it skip the file check. Callers must accept null.
RefPtr<Sprite> PersonalScene::imageOrNull(const std::string& name)
{
    if (name.empty() || m_missingImages.contains(name))
        return nullptr;
    RefPtr<Sprite> sprite;
    if (FileUtils::instance().isFileExist(name))
        sprite = Sprite::create(name);
    if (!sprite)
        m_missingImages.insert(name);
    return sprite;
}

void PersonalScene::fillCell(TableViewCell& cell, const LmPersonalCellParam& p)
{
    // A value of -1 means the row lacks that part, while 0 is a real value. The four parts are
    // tested separately, so a row may hold any mix of them.
    if (p.replyHeight != -1) {
        if (auto body = bubbleBody("answer_bubble_body", p.replyHeight, Vec2(kAnswerX, p.replyY - 8)))
            cell.addChild(body);
        addPiece(cell, "answer_bubble_bottom", { 0, 1 }, { kAnswerX, p.replyY });
        // The top piece hangs from its upper edge: with text 40 high at y 30 that edge is at 40 +
        // 30 + 22 = 92.
        addPiece(cell, "answer_bubble_top", { 0, 1 }, { kAnswerX, p.replyHeight + p.replyY + kEdgeHeight });
        addPiece(cell, "answer_bubble_tail", { 0, 0 }, { kAnswerTailX, p.replyHeight / 2 + p.replyY - 10 });
        cell.addChild(bubbleText(p.replyText, Vec2(kAnswerTextX, p.replyY)), kTextZ);
        auto mark = Label::create(uiText(p.isUnread() ? "Unread" : "Read"), kMarkFont, LmPersonalCellParam::kTextFontSize);
        mark->setColor(Color3B::black());
        // Anchored at its right middle, the mark ends 14 left of the answer bubble whatever the
        // length of its word, level with the middle of the text.
        mark->setAnchorPoint(Vec2(1, 0.5f));
        mark->setPosition(kMarkX, p.replyHeight / 2 + p.replyY);
        cell.addChild(mark);
    }
    if (p.messageHeight != -1) {
        if (auto body = bubbleBody("message_bubble_body", p.messageHeight, Vec2(kMessageX, p.messageY - 8)))
            cell.addChild(body);
        addPiece(cell, "message_bubble_bottom", { 0, 1 }, { kMessageX, p.messageY });
        addPiece(cell, "message_bubble_top", { 0, 1 }, { kMessageX, p.messageHeight + p.messageY + kEdgeHeight });
        addPiece(cell, "message_bubble_tail", { 0, 0 }, { kMessageTailX, p.messageHeight / 2 + p.messageY - 10 }, kTailZ);
        cell.addChild(bubbleText(p.messageText, Vec2(kMessageTextX, p.messageY)), kTextZ);
    }
    if (p.iconY != -1) {
        // A missing icon is replaced by the silhouette, whereas a missing photo below is simply
        // left out.
        RefPtr<Sprite> icon = imageOrNull(p.iconImage);
        if (!icon)
            icon = cutoutSprite("silhouette");
        if (icon) {
            icon->setAnchorPoint(Vec2(0, 0));
            icon->setPosition(kIconX, p.iconY);
            icon->scaleToSize(Size(LmPersonalCellParam::kIconSize, LmPersonalCellParam::kIconSize));
            cell.addChild(icon, kIconZ);
        }
    }
    if (p.photoY != -1) {
        if (auto photo = imageOrNull(p.photoImage)) {
            photo->setAnchorPoint(Vec2(0.5f, 0));
            photo->setPosition(WIN_CENTER_X, p.photoY);
            photo->setScale(photoScale(photo->contentSize()));
            cell.addChild(photo, kPhotoZ, kPhotoTag);
        }
    }
}

} // namespace qh
