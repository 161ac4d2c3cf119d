// Pictures of the profile on the sample story, for people to look at (docs/screens/): written to
// QH_SCREENS_OUT when it is set, else into the test's own folder. Nothing is compared; each
// picture's moment is checked the way a player would see it.

#include "ProfileFixture.h"

#include "platform/stage/EditBox.h"

#include <cstdlib>

namespace qh::test {
namespace {

class ProfileScreenshots : public ProfileFixture {
protected:
    // The sample story in the afternoon: June's posts about Wren, the town's comments released,
    // one of them answered.
    LmSenario& sampleAfternoon()
    {
        LmSenario& story = startStory();
        _tutorialProgress_ = kTutorialFinished;
        _savedataProfile_->setString("player_name", "Robin");
        story.getAvatar("june")->isFriend = true;
        // June's riddle waits for the clues of the boat, the night photo and the letter.
        for (int flag : { 7, 11, 16 })
            _lfg_[size_t(flag)] = 1;
        struct Post {
            const char* aid;
            int idx;
        };
        for (Post post : { Post { "june", 6 }, Post { "sal", 0 }, Post { "june", 17 }, Post { "june", 21 } }) {
            clock.advance(600);
            story.applyNextScenario(post.aid, post.idx);
        }
        clock.advance(120);
        story.selectProfileFeedComment(feedIndexOf("june", 6), 0);
        clock.advance(3600);
        return story;
    }
    static int feedIndexOf(const std::string& aid, int idx)
    {
        for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
            if (_newsfeeds_[i]->aid == aid && _newsfeeds_[i]->idx == idx)
                return int(i);
        }
        return -1;
    }
};

TEST_F(ProfileScreenshots, ACharactersProfileAndThePlayersOwn)
{
    sampleAfternoon();
    openProfile("june");
    stepSeconds(1); // the scroll bar narrows away
    EXPECT_TRUE(showsText("June Okafor\n(ID:june.bakes)")) << "too long for one line beside the icon";
    EXPECT_TRUE(showsText("Message"));
    screenshot(picture("profile-header.png"));

    // Down to the answered post, its option and the town's comments under it.
    const int row = rowOf("june", 6);
    ASSERT_GE(row, 0);
    TableView& t = table();
    const Rect cell = t.cellRect(size_t(row));
    // The foot of the photo at the top, then the comment button and the comments.
    showRow(size_t(row)); // drawn, so its photo area is known
    const float top = cell.minY() + postOf("june", 6).layoutScratch().rect.minY() + 160;
    t.setContentOffset(Vec2(0, std::clamp(t.viewSize().height - top, t.minContainerOffset().y, t.maxContainerOffset().y)));
    stepSeconds(1);
    EXPECT_TRUE(showsText("I'll help look for her!")) << "the player's choice, first under the button";
    screenshot(picture("profile-posts.png"));

    _personalId_ = DEF_PLAYER_AID;
    openProfile(DEF_PLAYER_AID);
    stepSeconds(1);
    EXPECT_TRUE(showsText("Robin\n(ID:1234)"));
    screenshot(picture("profile-own.png"));
}

TEST_F(ProfileScreenshots, TheAnswerPanelOnAProfile)
{
    sampleAfternoon();
    _isProfileUpdate_ = true; // as a post notice opens it
    openProfile("june");
    tapCommentButton("june", 21);
    if (profile().openPanel())
        tapAt(320, 960 - 160); // "I know the answer!"
    stepSeconds(0.3f);
    ASSERT_TRUE(profile().panels().isEditing());
    Director::instance().textInput("The heron");
    step(2);
    screenshot(picture("profile-answer-panel.png"));
}

} // namespace
} // namespace qh::test
