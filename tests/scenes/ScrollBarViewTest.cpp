// The scroll indicator on a plain scroll view: its size, its place, its fading.

#include "SceneTestSupport.h"

#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/ScrollView.h"
#include "scenes/ScrollBarView.h"

namespace qh::test {
namespace {

class ScrollBarViewTest : public SceneTest, public ScrollViewDelegate {
protected:
    static constexpr float kView = 700;

    // A list of the given content height, shown from its top, with a bar that follows it.
    void showList(float contentHeight)
    {
        auto scene = Scene::create();
        list = ScrollView::create(Size(600, kView));
        list->setPosition(20, 90.7f);
        list->setContainerSize(Size(600, contentHeight));
        list->setContentOffset(Vec2(0, kView - contentHeight));
        list->setDelegate(this);
        scene->addChild(list);
        bar = ScrollBarView::create(list.get(), ScrollBarView::kVertical);
        show(scene);
    }
    void scrollViewDidScroll(ScrollView& view) override
    {
        if (bar)
            bar->refresh(view);
    }
    void TearDown() override
    {
        if (list)
            list->setDelegate(nullptr);
        bar = nullptr;
        list = nullptr;
        SceneTest::TearDown();
    }
    float barBottom() const { return bar->bar()->position().y; }

    RefPtr<ScrollView> list;
    RefPtr<ScrollBarView> bar;
};

TEST_F(ScrollBarViewTest, SitsAtTheRightEdgeOfItsListAndShowsOnlyWhenThereIsMoreToSee)
{
    showList(kView);
    EXPECT_EQ(bar->parent(), list->parent());
    EXPECT_EQ(bar->tag(), ScrollBarView::kTag);
    EXPECT_EQ(bar->localZOrder(), ScrollBarView::kZOrder);
    EXPECT_EQ(bar->position(), Vec2(20 + 600 - 10, 90));
    EXPECT_FALSE(bar->isVisible());
    list->setContentOffset(Vec2(0, 10));
    EXPECT_FALSE(bar->isVisible()) << "as tall as the view: never shown";
}

TEST_F(ScrollBarViewTest, LengthIsTheVisiblePartUntilTooShortToSee)
{
    showList(10 * kView);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FLOAT_EQ(bar->barLength(), kView / 10);
    EXPECT_FLOAT_EQ(bar->bar()->preferredSize().height, kView / 10);
    EXPECT_FLOAT_EQ(barBottom(), kView - kView / 10) << "the top of the content is shown";

    // A hundred times the view: a bar of 7 points would be lost; it keeps its size.
    list->setContainerSize(Size(600, 100 * kView));
    EXPECT_FLOAT_EQ(bar->bar()->preferredSize().height, kView / 10);
    EXPECT_FLOAT_EQ(bar->contentLength(), 100 * kView);
}

TEST_F(ScrollBarViewTest, StaysAtItsEndWhileTheListIsPulledBeyondIt)
{
    showList(10 * kView);
    const float length = kView / 10;
    list->setContentOffset(Vec2(0, 0)); // the bottom of the content
    EXPECT_FLOAT_EQ(barBottom(), 0);
    list->setContentOffset(Vec2(0, 120)); // pulled up past the bottom
    EXPECT_FLOAT_EQ(barBottom(), 0);
    list->setContentOffset(Vec2(0, kView - 10 * kView)); // the top
    EXPECT_FLOAT_EQ(barBottom(), kView - length);
    list->setContentOffset(Vec2(0, kView - 10 * kView - 150)); // pulled down past the top
    EXPECT_FLOAT_EQ(barBottom(), kView - length);
    list->setContentOffset(Vec2(0, -4.5f * kView));
    EXPECT_NEAR(barBottom(), (4.5f * kView - kView) / (10 * kView) * kView + length, 0.01f);
}

TEST_F(ScrollBarViewTest, NarrowsAwayHalfASecondAfterTheLastScroll)
{
    showList(10 * kView);
    stepSeconds(0.7f);
    EXPECT_EQ(bar->bar()->scaleX(), 0) << "gone after the fade delay";
    list->setContentOffset(Vec2(0, -5000));
    stepSeconds(0.1f);
    EXPECT_EQ(bar->bar()->scaleX(), 1) << "back while the list moves";
    stepSeconds(0.2f);
    list->setContentOffset(Vec2(0, -4900)); // 0.3 s after the first scroll
    stepSeconds(0.45f);
    EXPECT_EQ(bar->bar()->scaleX(), 1) << "still shown: 0.45 s after the second scroll";
    stepSeconds(0.2f);
    EXPECT_EQ(bar->bar()->scaleX(), 0);
    EXPECT_EQ(bar->bar()->scaleY(), 1) << "it narrows, it does not shrink in length";
}

} // namespace
} // namespace qh::test
