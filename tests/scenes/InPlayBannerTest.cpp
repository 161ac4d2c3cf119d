// The in-play advert banner on the wall: what a tap on its icon, a tap on its row and a drag that
// starts on it report.

#include "WallFixture.h"

#include "platform/storage/FileUtils.h"
#include "scenes/LmInPlayLayer.h"

namespace qh::test {
namespace {

class InPlayBannerTest : public WallFixture {
protected:
    void SetUp() override
    {
        WallFixture::SetUp();
        LmInPlayLayer::clearCacheForTesting();
        bridge.answer(kSceneBridge, "clickInPlay", "(I)V");
        bridge.answer(kSceneBridge, "showInPlay", "(I)V");
    }
    void TearDown() override
    {
        LmInPlayLayer::clearCacheForTesting();
        WallFixture::TearDown();
    }
    // The banner drawn in the row's cell, or null.
    LmInPlayLayer* bannerIn(size_t row)
    {
        TableViewCell* cell = showRow(row);
        if (!cell)
            return nullptr;
        for (const auto& child : cell->children()) {
            if (auto* banner = dynamic_cast<LmInPlayLayer*>(child.get()))
                return banner;
        }
        return nullptr;
    }
    static Vec2 iconCentre(LmInPlayLayer& banner)
    {
        MenuItem& icon = *banner.iconButton();
        return icon.convertToWorldSpace(Vec2(icon.contentSize().width / 2, icon.contentSize().height / 2));
    }
};

TEST_F(InPlayBannerTest, IconTapsClickRowTapsReportAndDragsOnTheIconScroll)
{
    LmSenario& story = storyWith(plainPosts(10));
    deliver(story, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    auto icon = FileUtils::instance().getDataFromFile(std::string(std::getenv("QH_SOURCE_DIR")) + "/content/GameImages/icon/pip_icon.png");
    ASSERT_TRUE(icon);
    LmInPlayLayer::setCache(icon->data(), icon->size(), "Harbour Tours", 7);
    show(WallScene::scene());
    size_t row = 0;
    while (row < _walls_.size() && (_walls_[row]->isPost || _walls_[row]->idx != LmNewsFeed::kRowCodeBanner))
        ++row;
    ASSERT_LT(row, _walls_.size());
    LmInPlayLayer* banner = bannerIn(row);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->name(), "Harbour Tours");
    EXPECT_GE(bridge.countOf("showInPlay"), 1u);

    // The icon: only the click goes to the platform; the log hears of no banner tap.
    KPIManager& log = KPIManager::sharedInstance();
    size_t queued = log.queuedCount();
    Vec2 centre = iconCentre(*banner);
    tapAt(centre.x, 960 - centre.y);
    EXPECT_EQ(bridge.countOf("clickInPlay"), 1u);
    EXPECT_EQ(log.queuedCount(), queued);

    // The rest of the row: the banner tap is logged, then the click.
    tapInRow(row, Vec2(500, 40));
    EXPECT_EQ(bridge.countOf("clickInPlay"), 2u);
    EXPECT_EQ(log.queuedCount(), queued + 1);

    // A drag that starts on the icon scrolls the wall and presses nothing.
    banner = bannerIn(row);
    ASSERT_NE(banner, nullptr);
    centre = iconCentre(*banner);
    const float before = table().contentOffset().y;
    auto& director = Director::instance();
    director.touchBegan(centre);
    for (int dy = 10; dy <= 120; dy += 10) {
        step(1);
        director.touchMoved(centre + Vec2(0, float(dy)));
    }
    step(10);
    director.touchEnded(centre + Vec2(0, 120));
    step(2);
    EXPECT_GT(table().contentOffset().y, before + 80);
    EXPECT_EQ(bridge.countOf("clickInPlay"), 2u);
}

} // namespace
} // namespace qh::test
