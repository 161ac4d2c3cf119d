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

    LmSenario& story = sampleMorning();
    show(WallScene::scene());
    wall().refrashList(); // measured at this hour, so the comments released by now are drawn
    step(1);
    stepSeconds(1); // the scroll bar narrows away
    EXPECT_TRUE(showsText("Wren Alder"));
    screenshot(picture("wall-posts.png"));

    // The Ledger's post answered with a choice, and the neighbours' answers an hour later.
    for (const auto& post : _newsfeeds_) {
        if (post->aid == "ledger" && post->idx == 0)
            story.selectComment(*post, 0, 0);
    }
    clock.advance(3600);
    show(WallScene::scene());
    wall().refrashList();
    step(1);
    int row = -1;
    for (size_t i = 0; i < _walls_.size(); ++i) {
        if (_walls_[i]->aid == "ledger" && _walls_[i]->idx == 0)
            row = int(i);
    }
    ASSERT_GE(row, 0);
    TableView& list = table();
    Rect rect = list.cellRect(size_t(row));
    list.setContentOffset(Vec2(0, std::clamp(40 - rect.minY(), list.minContainerOffset().y, 0.0f)));
    stepSeconds(1);
    EXPECT_TRUE(showsText("Wouldn't miss it!"));
    EXPECT_TRUE(showsText("Wonderful! See you all there."));
    screenshot(picture("wall-comments.png"));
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
