/*
 * Shows a table of forty rows of differing heights and, above it, a strip of pictures that scrolls
 * sideways. The page is its own data source and delegate: the table asks it for the row count,
 * sizes and cells, and reports touches and scrolling back to it. Row heights are measured in the
 * constructor and kept in two arrays that both the sizes and the cells read, so they must be
 * filled before the table loads. The pose scrolls the table and taps a row, so that the status
 * line shows a touch.
 */
#include "GalleryArt.h"
#include "GalleryPages.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/LineNode.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/TableView.h"
#include "platform/text/TextLayout.h"

#include <cstdio>

namespace qh::gallery {

namespace {
constexpr int kRows = 40;
// Used both to measure the texts and to draw them; the two must agree, or bubbles would not fit
// their text.
constexpr float kTextWidth = 400;
// Five names, colours and texts, picked by index % 5. A change in the length of one array needs
// the same change in the others and in each % 5.
const char* const kNames[] = { "Mira", "Tobias", "Ines", "Kaito", "Ruth" };
const uint32_t kColours[] = { 0xFFC0392B, 0xFF2E86C1, 0xFF27AE60, 0xFF8E44AD, 0xFFD68910 };
const char* const kTexts[] = {
    "Did you see the lights over the harbour last night?",
    "灯台の下で待っています。",
    "The answer is hidden in the photo. Look at the clock tower.",
    "ok",
    "Someone moved the boats again. Nobody on the pier saw anything, or so they say.",
};

class TablesPage final : public Scene, public TableViewDataSource, public TableViewDelegate {
public:
    static RefPtr<TablesPage> create() { return RefPtr<TablesPage>(new TablesPage); }

    size_t numberOfCells(TableView&) override { return kRows; }
    Size cellSizeForIndex(TableView&, size_t index) override { return Size(640, m_heights[index]); }

    // Takes a cell the table no longer uses, or makes one when there is none, and fills it from
    // scratch for this row.
    RefPtr<TableViewCell> cellAtIndex(TableView& table, size_t index) override
    {
        auto cell = table.dequeueCell();
        if (!cell)
            cell = TableViewCell::create();
        // A reused cell may still carry the nodes of its earlier row, so it is cleared before new
        // ones are added.
        cell->reset();
        float h = m_heights[index];
        size_t who = index % 5;
        cell->addChild(ColorLayer::create(index % 2 ? Color4B { 246, 247, 250, 255 } : Color4B { 255, 255, 255, 255 }, Size(640, h)));
        auto icon = Sprite::createWithTexture(GalleryArt::avatar(kColours[who]));
        icon->scaleToSize(Size(80, 80));
        icon->setAnchorPoint(Vec2(0, 1));
        // y counts up from the cell's lower edge, so things that belong at the top are placed from
        // h down.
        icon->setPosition(16, h - 14);
        cell->addChild(icon);
        auto name = Label::create(std::string(kNames[who]) + "  #" + std::to_string(index), "CourierNewPS-BoldMT", 24);
        name->setColor({ 20, 20, 30 });
        name->setAnchorPoint(Vec2(0, 1));
        name->setPosition(120, h - 12);
        cell->addChild(name);
        auto bubble = NineSliceSprite::createWithTexture(GalleryArt::bubble(0xFFE8F0FE, 0xFF9DB4E0), Rect(0, 0, 48, 48),
            Rect(16, 16, 16, 16));
        float textHeight = m_textHeights[index];
        // The 28 and 20 extra are twice the text's inset: the bubble starts at (110, 12) and the
        // text at (124, 22), which is 14 and 10 further in.
        bubble->setPreferredSize(Size(kTextWidth + 28, textHeight + 20));
        bubble->setAnchorPoint(Vec2(0, 0));
        bubble->setPosition(110, 12);
        cell->addChild(bubble);
        // Font, size and width must be those given to measure in the constructor, since the height
        // is not set here.
        auto text = Label::create(kTexts[index % 5], "Courier New", 24, Size(kTextWidth, 0));
        text->setColor({ 30, 30, 30 });
        text->setAnchorPoint(Vec2(0, 0));
        text->setPosition(124, 22);
        cell->addChild(text);
        // Centred on y 0.5 with radius 0.5, so the line fills just the lowest pixel row of the
        // cell.
        cell->addChild(LineNode::create(Vec2(0, 0.5f), Vec2(640, 0.5f), 0.5f, Color4B { 200, 200, 200, 255 }));
        return cell;
    }

    // snprintf cuts the text at the buffer's 96 bytes, end mark included, and does not write past
    // it.
    void tableCellTouched(TableView&, TableViewCell& cell, const CellTouch& where) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "row %zu touched at (%.0f, %.0f) from its top left", cell.index(), where.fromTop.x,
            where.fromTop.y);
        if (auto status = childByTagAs<Label>(kTagStatus))
            status->setString(text);
    }

    void scrollViewDidScroll(ScrollView& view) override
    {
        if (auto bar = childByTag(kTagTable + 50)) {
            // A thin indicator: where the shown part is within the whole list.
            float content = view.containerSize().height;
            float shown = view.viewSize().height;
            // The bar's share of the view equals the view's share of the list: 560 shown of 4480
            // gives 560 / 4480 * 560 = 70. It never gets shorter than 30, so it stays visible in a
            // long list.
            float length = std::max(30.0f, shown / content * shown);
            float top = -view.contentOffset().y - (view.minContainerOffset().y);
            float travel = view.minContainerOffset().y == 0 ? 0 : top / -view.minContainerOffset().y;
            bar->setContentSize(Size(6, length));
            bar->setPosition(628, 90 + (shown - length) * (1 - std::clamp(travel, 0.0f, 1.0f)));
        }
    }

private:
    TablesPage()
    {
        // Heights measured once, with the same layout the cells draw with.
        auto& layout = TextLayout::instance();
        for (int i = 0; i < kRows; ++i) {
            m_textHeights[i] = layout.measure(kTexts[i % 5], "Courier New", 24, kTextWidth).height;
            // The 72 is 12 below the bubble, 20 of padding in it and 40 above it for the name. A
            // text 60 high gives a row of 132; a short one gets 112, enough for the 80-pixel icon
            // and its 14 above.
            m_heights[i] = std::max(112.0f, m_textHeights[i] + 72);
        }
        addChild(ColorLayer::create(Color4B { 230, 233, 238, 255 }));

        auto strip = ScrollView::create(Size(640, 150));
        strip->setDirection(ScrollDirection::Horizontal);
        strip->setPosition(0, 700);
        for (int i = 0; i < 8; ++i) {
            auto card = Sprite::createWithTexture(GalleryArt::photo(200, 130, static_cast<uint32_t>(i + 1)));
            card->setAnchorPoint(Vec2(0, 0));
            card->setPosition(12 + i * 212.0f, 10);
            strip->container()->addChild(card);
        }
        // Each card takes 200 and a gap of 12. The last ends at 12 + 7 * 212 + 200 = 1696, and the
        // width of 1708 leaves the same 12 after it.
        strip->setContainerSize(Size(12 + 8 * 212.0f, 150));
        addChild(strip);

        auto status = Label::create("Tap a row; drag, fling or use the wheel", "Courier New", 22);
        status->setColor({ 38, 50, 72 });
        status->setPosition(320, 672);
        addChild(status, 0, kTagStatus);

        // The page passes itself while still under construction. Calls back into it work because
        // the heights are already filled and, the class being final, its own overrides are the
        // ones reached.
        auto table = TableView::create(this, Size(640, 560));
        table->setTableDelegate(this);
        table->setPosition(0, 90);
        addChild(table, 1, kTagTable);
        auto bar = ColorLayer::create(Color4B { 38, 50, 72, 150 }, Size(6, 60));
        addChild(bar, 2, kTagTable + 50);
        // Comes last, when the delegate is set and the bar is in the scene, so a scroll report
        // during loading would find both.
        table->reloadData();
    }

    float m_heights[kRows] {};
    float m_textHeights[kRows] {};
};
} // namespace

RefPtr<Scene> buildTablesPage()
{
    return TablesPage::create();
}

void poseTablesPage(Scene& scene)
{
    auto table = scene.childByTagAs<TableView>(kTagTable);
    if (!table)
        return;
    // 900 up from the lowest offset, reached over 0.3 seconds; frames are stepped next so that the
    // scroll runs before the tap.
    table->setContentOffsetInDuration(Vec2(0, table->minContainerOffset().y + 900), 0.3f);
    auto& director = Director::instance();
    director.stepFrames(30);
    // Inside the table, which covers y 90 to 650. The row that is hit depends on the scroll above,
    // so the order of the two matters.
    director.tap(Vec2(400, 400));
    director.stepFrames(2);
}

} // namespace qh::gallery
