// The pictures of the chat in docs/screens/: each test sets a chat up as a player meets it,
// checks what the picture must show, and writes it where SceneTest::picture says (the test's own
// folder; QH_SCREENS_OUT=docs/screens makes them anew).

#include "ChatTestSupport.h"

#include "engine/LmMessage.h"

#include <cstdlib>
#include <filesystem>

namespace qh::test {
namespace {

// Mira's chat as a player meets it halfway: a photo, two answered questions (one answer she has
// not read yet), and a riddle waiting for a typed answer.
constexpr const char* kMiraChat = R"([
    {"idx":0,"message":"Morning, {player_name}! Look what washed up by the pier.","photo":"boat_reeds.png","wait":2},
    {"idx":1,"message":"Is that the little boat everyone is talking about?","read":600,
     "select":[{"reply":"Yes, that's the one!","label":"q2"},{"reply":"No idea","label":"q2"}]},
    {"idx":2,"label":"q2","message":"Did you see anyone near it?","read":-1,
     "select":[{"reply":"Nobody at all.","label":"q3"},{"reply":"A girl in a yellow coat","label":"q3"}]},
    {"idx":3,"label":"q3","message":"Then someone has been rowing at night. Four letters, painted on the stern: what does it say?",
     "dinput":["wren"],"dilabel":"right","dilabel2":"right"},
    {"idx":4,"label":"right","message":"Wren! I knew it.","end":1}])";

class ChatScreensTest : public ChatTest {
protected:
    // Writes the frame as name.png; true when it was written.
    bool writePicture(const std::string& name)
    {
        const std::string path = picture(name + ".png");
        screenshot(path);
        return std::filesystem::exists(path);
    }
    // Robin has answered Mira's first questions with their first options.
    void playMira(int answers)
    {
        writeMira(kMiraChat);
        LmSenario& story = deliver(8);
        _savedataProfile_->setString("player_name", "Robin");
        for (int i = 0; i < answers; ++i) {
            story.selectPesonalComment("mira", 0);
            deliver(2);
        }
    }
};

TEST_F(ChatScreensTest, ChatWithReadMarksAPhotoAndTheTypedPanel)
{
    playMira(2);
    ASSERT_EQ(mira().newsfeed.size(), 4u);

    PersonalScene& shown = openChat();
    tapAt(270, 960 - 140);
    stepSeconds(0.3f);
    ASSERT_TRUE(shown.isEditing());
    Director::instance().textInput("wren");
    step(30);
    EXPECT_TRUE(showsText("Yes, that's the one!"));
    EXPECT_TRUE(writePicture("chat-typed-panel"));

    // The same chat without the panel: the rows above scrolled into view.
    Director::instance().keyDown(Key::Escape, KeyModifier::None);
    tapAt(320, 960 - 700);
    step(2);
    // The two answered questions at the bottom, the photo above them.
    TableView& table = *chat().table();
    table.setContentOffset(Vec2(0, -table.cellRect(2).minY()));
    step(2);
    EXPECT_EQ(readMarkOf(1), "Unread");
    EXPECT_EQ(readMarkOf(2), "Read");
    EXPECT_TRUE(writePicture("chat-read-marks"));

    // Up to the photo.
    table.setContentOffset(Vec2(0, -table.cellRect(1).minY() - 215));
    step(2);
    RefPtr<Node> photo = table.cellAtIndex(0)->childByTag(PersonalScene::kPhotoTag);
    ASSERT_NE(photo, nullptr);
    EXPECT_GT(photo->worldBoundingBox().minY(), 182);
    EXPECT_LT(photo->worldBoundingBox().maxY(), 814) << "below the header";
    EXPECT_TRUE(writePicture("chat-photo"));
}

TEST_F(ChatScreensTest, OptionPanel)
{
    playMira(1);
    PersonalScene& shown = openChat();
    tapAt(270, 960 - 140);
    stepSeconds(0.3f);
    ASSERT_TRUE(shown.isPanelOpen());
    tapAt(320, 960 - 160);
    step(2);
    EXPECT_TRUE(showsText("A girl in a ye…"));
    EXPECT_TRUE(writePicture("chat-option-panel"));
}

TEST_F(ChatScreensTest, GossipChooser)
{
    bridge.answer(kSceneBridge, "hasRewardVideo", "(Ljava/lang/String;)I", int32_t(1));
    bridge.answer(kSceneBridge, "hasVungleVideo", "()I", int32_t(0));
    writeGossip();
    deliver(2);
    PersonalScene& shown = openChat();
    tapAt(270, 960 - 140);
    stepSeconds(0.3f);
    EXPECT_EQ(shown.panelKind(), 1);
    EXPECT_TRUE(showsText("I'd rather not gossip."));
    EXPECT_TRUE(writePicture("chat-gossip-chooser"));
}

} // namespace
} // namespace qh::test
