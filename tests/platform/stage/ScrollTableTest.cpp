/*
 * Sends touches, wheel turns and frames through the director and checks where scroll views and
 * tables end up. World y grows upward, so the offset is negative at the top of long content and 0
 * at its bottom. Table tests use one object as data source and delegate, which counts created
 * cells and records touched rows. Motion such as flings, springs and timed scrolling advances only
 * when a test steps frames.
 */
#include "StageFixture.h"

#include "platform/stage/TableView.h"

#include <cmath>

using namespace qh;
using namespace qh::test;

namespace {
class ScrollViewTest : public StageFixture {
protected:
    // A 300-high view over 1000 points of content, at (0, 100) on the screen.
    RefPtr<ScrollView> makeView(Bounce bounce)
    {
        auto view = ScrollView::create(Size(640, 300));
        view->setContainerSize(Size(640, 1000));
        view->setBounce(bounce);
        view->setPosition(0, 100);
        view->setContentOffset(Vec2(0, -700)); // top of the content
        scene->addChild(view);
        return view;
    }
    // A slow drag: one small move per frame, so no fling follows. The first move, of the
    // drag threshold, only turns the touch into a drag; the content follows from there.
    void drag(Vec2 from, Vec2 to, int steps)
    {
        director().touchBegan(from);
        Vec2 direction = (to - from) / (to - from).length();
        director().touchMoved(from + direction * ScrollView::kDragThreshold);
        // Moving the start past the threshold spreads the steps over the rest of the way, and the
        // last step lands exactly on the end point.
        from = from + direction * ScrollView::kDragThreshold;
        for (int i = 1; i <= steps; ++i) {
            director().touchMoved(from + (to - from) * (static_cast<float>(i) / steps));
            frames(1);
        }
        // These frames pass without movement, so the touch has no speed left when it ends.
        frames(10); // hold still
        director().touchEnded(to);
    }
};
} // namespace

TEST_F(ScrollViewTest, OffsetLimitsFollowContentAndView)
{
    struct Case {
        Size content;
        Vec2 min;
        Vec2 max;
    };
    // The lower limit is view size minus content size on each axis: 300 - 1000 = -700 and 640 -
    // 1000 = -360. Content 100 high gives 300 - 100 = 200 for both limits, which leaves it no room
    // to scroll.
    const Case cases[] = {
        { { 640, 1000 }, { 0, -700 }, { 0, 0 } },
        { { 640, 100 }, { 0, 200 }, { 0, 200 } }, // short content rests at the top
        { { 1000, 300 }, { -360, 0 }, { 0, 0 } },
    };
    auto view = ScrollView::create(Size(640, 300));
    for (const auto& c : cases) {
        view->setContainerSize(c.content);
        EXPECT_EQ(view->minContainerOffset(), c.min);
        EXPECT_EQ(view->maxContainerOffset(), c.max);
    }
}

TEST_F(ScrollViewTest, DraggingMovesTheContentAndBounceDecidesWhatHappensPastTheEnds)
{
    auto bouncy = makeView(Bounce::On);
    int scrolls = 0;
    struct Counter : ScrollViewDelegate {
        int& n;
        explicit Counter(int& c)
            : n(c)
        {
        }
        void scrollViewDidScroll(ScrollView&) override { ++n; }
    } counter(scrolls);
    bouncy->setDelegate(&counter);

    drag(Vec2(320, 200), Vec2(320, 308), 20);
    // The finger travels 108 points and the first 8 are used up by the drag threshold, so the
    // content moves 100.
    EXPECT_FLOAT_EQ(bouncy->contentOffset().y, -700 + 100);
    EXPECT_GT(scrolls, 10);

    // Pulled 150 past the top: stays there while held, springs back after release.
    director().touchBegan(Vec2(320, 300));
    // This 10 point move is past the threshold and makes the touch a drag; the loop then pulls a
    // further 240 points down.
    director().touchMoved(Vec2(320, 290));
    for (int i = 1; i <= 30; ++i) {
        director().touchMoved(Vec2(320, 290 - i * 8.0f));
        frames(1);
    }
    frames(10);
    EXPECT_LT(bouncy->contentOffset().y, -700);
    director().touchEnded(Vec2(320, 50));
    // Half a second is enough for the spring to bring the content back to its limit.
    frames(30);
    EXPECT_FLOAT_EQ(bouncy->contentOffset().y, -700);
    // The counter is declared after the view and is destroyed before it, so the view must let go
    // of the pointer first.
    bouncy->setDelegate(nullptr);

    auto stiff = makeView(Bounce::Off);
    // Both views cover the same area; with the bouncy one gone, the next drag can only reach the
    // stiff one.
    scene->removeChild(bouncy.get());
    drag(Vec2(320, 300), Vec2(320, 100), 20);
    // The content already rests at the top, so without bounce a downward pull leaves it where it
    // is.
    EXPECT_FLOAT_EQ(stiff->contentOffset().y, -700);
}

TEST_F(ScrollViewTest, AFlingCoastsSlowsDownAndStopsInsideTheLimits)
{
    auto view = makeView(Bounce::On);
    director().touchBegan(Vec2(320, 150));
    // Thirty points per frame is 1800 points a second. Nothing holds the finger still before the
    // release, so the speed carries over into a fling.
    for (int i = 1; i <= 5; ++i) {
        director().touchMoved(Vec2(320, 150 + i * 30.0f));
        frames(1);
    }
    director().touchEnded(Vec2(320, 300));
    // Read before another frame runs, so any later change comes from coasting and not from the
    // finger.
    float released = view->contentOffset().y;
    frames(1);
    EXPECT_TRUE(view->isDecelerating());
    float coasted = view->contentOffset().y;
    EXPECT_GT(coasted, released);
    // Ten seconds, long enough for the fling to die down. The final offset must lie beyond the
    // first coasted frame but not past the end at 0.
    frames(600);
    EXPECT_FALSE(view->isDecelerating());
    EXPECT_FALSE(view->isAnimating());
    EXPECT_GT(view->contentOffset().y, coasted);
    EXPECT_LE(view->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, TimedOffsetChangesArriveOnTimeAndTheWheelStopsAtTheEnds)
{
    auto view = makeView(Bounce::On);
    view->setContentOffsetInDuration(Vec2(0, -100), 0.2f);
    frames(6); // 0.1 s
    float midway = view->contentOffset().y;
    EXPECT_GT(midway, -700);
    EXPECT_LT(midway, -100);
    // Twelve frames of 1/60 s make the 0.2 s asked for, so the offset must be exact by now and the
    // animation over.
    frames(6);
    EXPECT_FLOAT_EQ(view->contentOffset().y, -100);
    EXPECT_FALSE(view->isAnimating());

    director().wheelAt(Vec2(320, 200), Vec2(0, 60));
    EXPECT_FLOAT_EQ(view->contentOffset().y, -40);
    // -40 + 60 would be 20, but the wheel stops at 0 even though this view bounces for drags.
    director().wheelAt(Vec2(320, 200), Vec2(0, 60));
    EXPECT_FLOAT_EQ(view->contentOffset().y, 0);
    director().wheelAt(Vec2(320, 50), Vec2(0, -60)); // below the view: nothing
    EXPECT_FLOAT_EQ(view->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, ZoomStaysWithinItsLimits)
{
    auto view = ScrollView::create(Size(600, 600));
    view->setDirection(ScrollDirection::Both);
    view->setContainerSize(Size(600, 600));
    view->setZoomLimits(1, 3);
    scene->addChild(view);
    view->setZoomScale(5);
    EXPECT_FLOAT_EQ(view->zoomScale(), 3);
    // Zoomed about the centre: the middle of the content stays in the middle.
    Vec2 middle = view->container()->convertToWorldSpace(Vec2(300, 300));
    // At scale 3 the point (300, 300) lies 900 from the container's origin, so the origin has to
    // move to -600 on both axes to keep it at 300.
    EXPECT_FLOAT_EQ(middle.x, 300);
    EXPECT_FLOAT_EQ(middle.y, 300);
    // With true as the last argument the wheel zooms instead of scrolling. The turn is large
    // enough to pass the lower limit, so the scale stops at 1.
    director().wheelAt(Vec2(300, 300), Vec2(0, -1200), true);
    EXPECT_FLOAT_EQ(view->zoomScale(), 1);
}

namespace {
// Ten rows of 100 points; counts the cells it had to make.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    size_t numberOfCells(TableView&) override { return count; }
    Size cellSizeForIndex(TableView&, size_t) override { return Size(640, 100); }
    RefPtr<TableViewCell> cellAtIndex(TableView& table, size_t) override
    {
        // The table hands back a cell that scrolled out, or null when it has none to spare. Only
        // the null case raises the count, so the count shows how well cells are reused.
        auto cell = table.dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            ++made;
        }
        return cell;
    }
    void tableCellTouched(TableView&, TableViewCell& cell, const CellTouch& where) override
    {
        // Keeps the index as it was at the time of the touch, because the cell itself may later
        // serve another row.
        touched.push_back({ cell.index(), where });
    }
    size_t count = 10;
    int made = 0;
    std::vector<std::pair<size_t, CellTouch>> touched;
};

class TableViewTest : public StageFixture {
protected:
    RefPtr<TableView> makeTable(FillOrder order)
    {
        auto table = TableView::create(&rows, Size(640, 300));
        table->setTableDelegate(&rows);
        table->setFillOrder(order);
        table->setPosition(0, 100);
        scene->addChild(table);
        // Loading comes last, when the delegate, fill order and position are already set.
        table->reloadData();
        return table;
    }
    Rows rows;
};
} // namespace

TEST_F(TableViewTest, TouchedCellAndItsCoordinatesForBothFillOrders)
{
    struct Case {
        FillOrder order;
        size_t topIndex;
        size_t bottomIndex;
    };
    // Three rows of 100 fit in the 300 high view. Top down, they are 0 to 2; bottom up, the last
    // row is on top, so 9 to 7 show.
    for (const auto& c : { Case { FillOrder::TopDown, 0, 2 }, Case { FillOrder::BottomUp, 9, 7 } }) {
        director().reset();
        scene = Scene::create();
        director().runWithScene(scene);
        // The rows object outlives each case, so the touches of the first would otherwise count in
        // the second.
        rows.touched.clear();
        auto table = makeTable(c.order);
        EXPECT_FLOAT_EQ(table->contentOffset().y, -700); // the first load shows the top
        EXPECT_EQ(table->visibleCells().size(), 3u);

        director().tap(Vec2(40, 390)); // 10 below the top of the view
        director().tap(Vec2(50, 130)); // 30 above its bottom
        ASSERT_EQ(rows.touched.size(), 2u);
        EXPECT_EQ(rows.touched[0].first, c.topIndex);
        // The same point measured from both edges of a 100 high row: 10 below the top edge is 90
        // above the bottom one.
        EXPECT_EQ(rows.touched[0].second.inCell, Vec2(40, 90));
        EXPECT_EQ(rows.touched[0].second.fromTop, Vec2(40, 10));
        EXPECT_EQ(rows.touched[1].first, c.bottomIndex);
        EXPECT_EQ(rows.touched[1].second.fromTop, Vec2(50, 70));
    }
}

TEST_F(TableViewTest, DragsAreNotTapsAndScrolledOutCellsAreReused)
{
    auto table = makeTable(FillOrder::TopDown);
    director().touchBegan(Vec2(320, 150));
    // A pull of 750 points, more than the 700 the list can scroll, so the end of the list is
    // passed while the finger is down.
    for (int i = 1; i <= 75; ++i) {
        director().touchMoved(Vec2(320, 150 + i * 10.0f));
        frames(1);
    }
    frames(10);
    EXPECT_GT(table->contentOffset().y, 0); // pulled past the bottom
    director().touchEnded(Vec2(320, 900));
    frames(60);
    EXPECT_TRUE(rows.touched.empty());
    EXPECT_FLOAT_EQ(table->contentOffset().y, 0); // sprang back to the bottom of the list
    ASSERT_NE(table->cellAtIndex(9), nullptr);
    // Only rows on display have a cell, so row 0 gives null once the list is at its bottom.
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
    EXPECT_LE(rows.made, 4); // three in view, one more while a row was half in

    // A tap that stops a fling only stops it; the next tap touches the row.
    director().touchBegan(Vec2(320, 350));
    // Forty points per frame downward, released at once, sends the list flinging back toward its
    // top.
    for (int i = 1; i <= 4; ++i) {
        director().touchMoved(Vec2(320, 350 - i * 40.0f));
        frames(1);
    }
    director().touchEnded(Vec2(320, 190));
    frames(2);
    // The fling must still be running here, or the next tap would be an ordinary one and prove
    // nothing.
    ASSERT_TRUE(table->isDecelerating());
    director().tap(Vec2(320, 200));
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_TRUE(rows.touched.empty());
    director().tap(Vec2(320, 200));
    EXPECT_EQ(rows.touched.size(), 1u);
}

TEST_F(TableViewTest, ReloadKeepsOrResetsTheOffsetAsAsked)
{
    auto table = makeTable(FillOrder::TopDown);
    table->setContentOffset(Vec2(0, -300));
    rows.count = 20;
    table->reloadData(ReloadOffset::Keep);
    EXPECT_FLOAT_EQ(table->contentOffset().y, -300);
    // With 20 rows the content is 2000 high, and row 14 spans 500 to 600 from its bottom. Offset
    // -300 shows 300 to 600, so row 14 is the highest in view.
    EXPECT_NE(table->cellAtIndex(14), nullptr); // rows 14-16 are now in that window
    table->reloadData(ReloadOffset::Reset);
    // The top of the longer list: 300 - 2000 = -1700.
    EXPECT_FLOAT_EQ(table->contentOffset().y, -1700);
    EXPECT_NE(table->cellAtIndex(0), nullptr);
    rows.count = 0;
    table->reloadData();
    EXPECT_TRUE(table->visibleCells().empty());
}
