// The in-play advert banner on the wall: what a tap on its icon, a tap on its row and a drag that
// starts on it report.

#include "WallFixture.h"

#include "app/NativeEntryPoints.h"
#include "platform/core/Random.h"
#include "platform/stage/Sprite.h"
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

TEST_F(InPlayBannerTest, AdvertDataFromThePlatformIsCopiedToItsLengthAndShowsOnTheNextWall)
{
    NativeEntryPoints::setInPlayHandler([](std::vector<uint8_t> icon, std::string name, int id) {
        LmInPlayLayer::setCache(icon.data(), icon.size(), name, id);
    });
    auto icon = FileUtils::instance().getDataFromFile(std::string(std::getenv("QH_SOURCE_DIR")) + "/content/GameImages/icon/pip_icon.png");
    ASSERT_TRUE(icon && icon->size() > 10);
    const auto* bytes = reinterpret_cast<const uint8_t*>(icon->data());
    Java_zavo_vynapp_lumora_ndkSetInPlayData(bytes, icon->size(), 10, "Cut short", 1);
    Java_zavo_vynapp_lumora_ndkSetInPlayData(bytes, icon->size(), int32_t(icon->size() + 100), "Past the end", 2);
    Java_zavo_vynapp_lumora_ndkSetInPlayData(bytes, icon->size(), int32_t(icon->size()), "Harbour Tours", 3);
    NativeEntryPoints::setInPlayHandler(nullptr);
    ASSERT_EQ(LmInPlayLayer::cacheSize(), 3u);
    struct Numbers : Random {
        uint32_t value = 0;
        uint32_t next() override { return value; }
    } numbers;
    Random::install(&numbers);
    const size_t copied[] = { 10, icon->size(), icon->size() };
    for (uint32_t i = 0; i < 3; ++i) {
        numbers.value = i;
        EXPECT_EQ(LmInPlayLayer::getCacheRandom()->iconData.size(), copied[i]) << i;
    }

    // The wall built now shows the advert, its icon decoded from the copied bytes.
    LmSenario& story = storyWith(plainPosts(4));
    deliver(story, { 0, 1, 2, 3 });
    show(WallScene::scene());
    Random::install(nullptr);
    ASSERT_NE(wall().inPlayBanner(), nullptr);
    EXPECT_EQ(wall().inPlayBanner()->name(), "Harbour Tours");
    EXPECT_EQ(wall().inPlayBanner()->id(), 3);
    EXPECT_NE(dynamic_cast<Sprite*>(wall().inPlayBanner()->iconButton()->normalImage()), nullptr) << "not the red placeholder";
}

} // namespace
} // namespace qh::test
