// Pictures of the wall on the sample story, for people to look at (docs/screens/): written to
// QH_SCREENS_OUT when it is set, else into the test's own folder. Nothing is compared; each
// picture's moment is checked the way a player would see it.

#include "WallFixture.h"

#include "platform/stage/EditBox.h"
#include "scenes/ProgressLayer.h"

#include <cstdlib>

namespace qh::test {
namespace {

class WallScreenshots : public WallFixture {
protected:
    // The sample story an hour into the morning: the town's posts, their comments released.
    LmSenario& sampleMorning()
    {
        LmSenario& story = startStory();
        _tutorialProgress_ = kTutorialFinished;
        _savedataProfile_->setString("player_name", "Robin");
        struct Post {
            const char* aid;
            int idx;
        };
        for (Post post : { Post { "wren", 0 }, Post { "ledger", 0 }, Post { "sal", 0 }, Post { "teodor", 2 }, Post { "ledger", 1 } }) {
            clock.advance(300);
            story.applyNextScenario(post.aid, post.idx);
        }
        clock.advance(3600);
        return story;
    }
};

TEST_F(WallScreenshots, EmptyWithPostsAndPanels)
{
    startStory();
    _tutorialProgress_ = kTutorialFinished;
    show(WallScene::scene());
    ASSERT_TRUE(showsText("There are no new posts."));
    screenshot(picture("wall-empty.png"));

    sampleMorning();
    show(WallScene::scene());
    wall().refrashList(); // measured at this hour, so the comments released by now are drawn
    step(1);
    stepSeconds(1); // the scroll bar narrows away
    EXPECT_TRUE(showsText("Wren Alder"));
    screenshot(picture("wall-posts.png"));
}

TEST_F(WallScreenshots, AnswerPanelHintChooserAndProgress)
{
    LmSenario& story = startStory();
    _savedataProfile_->setString("player_name", "Robin");
    _tutorialProgress_ = kTutorialFinished;
    story.applyNextScenario("Tutorial", 4); // the wall riddle of the tutorial
    show(WallScene::scene());
    tapCommentButton(4);
    ASSERT_NE(wall().openPanel(), nullptr) << "hints remain: the chooser first";
    stepSeconds(0.3f);
    screenshot(picture("wall-hint-chooser.png"));

    tapAt(320, 960 - 160); // "I know the answer!"
    stepSeconds(0.3f);
    ASSERT_TRUE(wall().isEditing());
    typeText("Still waters");
    step(2);
    screenshot(picture("wall-answer-panel.png"));

    pressReturn();
    tapAt(568, 960 - 476); // Send
    ASSERT_NE(wall().progressLayer(), nullptr);
    step(3);
    screenshot(picture("wall-sending.png"));
}

} // namespace
} // namespace qh::test
