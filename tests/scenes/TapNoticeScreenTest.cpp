// The tap notice as a player meets it: a gossip message in a chat while no rewarded video is
// available. Its picture goes where SceneTest::picture says (QH_SCREENS_OUT=docs/screens makes
// the one in docs/screens/ anew).

#include "ChatTestSupport.h"

#include <cstdlib>
#include <filesystem>

namespace qh::test {
namespace {

class TapNoticeScreenTest : public ChatTest { };

TEST_F(TapNoticeScreenTest, NoVideoForGossipSaysTryLaterAndTheFirstTouchOnlyRemovesIt)
{
    bridge.answer(kSceneBridge, "hasRewardVideo", "(Ljava/lang/String;)I", int32_t(0));
    bridge.answer(kSceneBridge, "hasVungleVideo", "()I", int32_t(0));
    writeGossip();
    deliver(2);
    PersonalScene& shown = openChat();
    tapAt(270, 960 - 140); // the answer bar
    stepSeconds(0.3f);
    const std::string notice = "数分後にもう一度お試しください";
    ASSERT_TRUE(showsText(notice));
    EXPECT_FALSE(showsText("Tell me everything!")) << "no chooser opens";

    const std::string path = picture("tap-notice.png");
    screenshot(path);
    ASSERT_TRUE(std::filesystem::exists(path));

    // A touch on the answer bar again only takes the notice away.
    tapAt(270, 960 - 140);
    stepSeconds(0.3f);
    EXPECT_FALSE(showsText(notice));
    EXPECT_EQ(shown.openPanel(), nullptr);
    EXPECT_FALSE(showsText("Tell me everything!"));
}

} // namespace
} // namespace qh::test
