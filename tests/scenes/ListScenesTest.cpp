// The list screens: chats, notices and friends, on the sample story.

#include "SceneTestSupport.h"

#include "app/NativeEntryPoints.h"
#include "app/SocialAccountManager.h"
#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "engine/LmNotification.h"
#include "host/HostNotifications.h"
#include "host/NotificationBanner.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/TableView.h"
#include "scenes/ConfigScene.h"
#include "scenes/FriendListScene.h"
#include "scenes/LmDialog.h"
#include "scenes/MessageListScene.h"
#include "scenes/NewsScene.h"
#include "scenes/PersonalScene.h"
#include "scenes/ProfileScene.h"

namespace qh::test {
namespace {

// Drives the chat, notice and friend lists by taps and checks their rows, the screens they lead to
// and the sharing that unlocks a story. The fixture starts the sample story past its tutorial; a
// test then fills the story's message list or the globals _notifications_ and _friends_ and shows
// the scene, in that order, because the scene builds its rows from them. A tap on a row leaves its
// target in _personalId_ and _prevscene_, which the next screen and the checks read. The share
// tests also play the platform's part by reporting dialog answers through the native entry point.
class ListScenesTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The dialog keeps static state, which would otherwise carry over from one test to the
        // next.
        LmDialog::resetForTesting();
        story = &startStory();
        // A fresh story begins in the tutorial, so this has to follow startStory().
        _tutorialProgress_ = kTutorialFinished;
    }
    // Entries share one time stamp, so their order in the list is the order of the calls. The
    // returned pointer shares the entry with the story.
    RefPtr<LmNewsFeed> chatEntry(const std::string& aid, int idx, bool read)
    {
        RefPtr<LmNewsFeed> entry(new LmNewsFeed(aid, idx, kSceneStart, 0, 0));
        entry->isPost = false;
        entry->isRead = read;
        story->messageList().push_back(entry);
        return entry;
    }
    void addNotice(const std::string& aid, int type, int32_t time, const std::string& dispaid = {})
    {
        // Without dispaid the shorter constructor is used; with it, the row is shown under that
        // other character while aid stays the sender.
        _notifications_.push_back(RefPtr<LmNotification>(dispaid.empty() ? new LmNotification(aid, type, false, time)
                                                                          : new LmNotification(aid, type, false, time, dispaid)));
    }
    RefPtr<TableViewCell> cell(TableView& table, size_t row) { return table.cellAtIndex(row); }
    // Looks at direct children only and returns the first match, or null. The tests read null as
    // "the dialog is closed".
    template<typename T>
    T* childOf(Node& node)
    {
        for (const auto& child : node.children()) {
            if (auto* found = dynamic_cast<T*>(child.get()))
                return found;
        }
        return nullptr;
    }

    // Set anew in SetUp and not owned here: the engine is a singleton.
    LmSenario* story = nullptr;
};

TEST_F(ListScenesTest, ChatRowsNewestOnTopUnreadHighlightedAndOneOpening)
{
    chatEntry("june", 0, true);
    chatEntry("sal", 1, false);
    show(MessageListScene::scene());
    auto* list = screen<MessageListScene>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rows().size(), 2u);
    TableView& table = *list->table();
    // y grows upwards, so the larger value is the higher row. Row 1 is the entry added last.
    EXPECT_GT(table.cellRect(1).minY(), table.cellRect(0).minY()) << "the newest row is at the top";
    auto readBackground = cell(table, 0)->childByTagAs<ColorLayer>(111);
    auto unreadBackground = cell(table, 1)->childByTagAs<ColorLayer>(111);
    ASSERT_TRUE(readBackground && unreadBackground);
    EXPECT_EQ(readBackground->color(), (Color3B { 250, 250, 250 }));
    EXPECT_EQ(unreadBackground->color(), (Color3B { 234, 227, 179 }));

    // Two taps before the chat replaces the list: the first one wins.
    auto middle = [&](size_t row) {
        // Goes through the table's container, so the scroll position is included in the touch
        // point.
        Rect r = table.cellRect(row);
        return table.container()->convertToWorldSpace(Vec2(r.midX(), r.midY()));
    };
    // The touches are sent without a frame between them, so the second tap still reaches the list.
    // Row 1 is "sal", the id expected below.
    Director::instance().touchBegan(middle(1));
    Director::instance().touchEnded(middle(1));
    Director::instance().touchBegan(middle(0));
    Director::instance().touchEnded(middle(0));
    step(2);
    EXPECT_EQ(sceneTag(), PersonalScene::kTag);
    EXPECT_EQ(_personalId_, "sal");
    EXPECT_EQ(_prevscene_, int(SceneIndexType::MessageList));
}

// Five notices make three rows: the three of june merge into one, sal appears as bea, and "nobody"
// has no character behind it.
TEST_F(ListScenesTest, NoticesOneRowPerCharacterUnderTheDisplayedCharacter)
{
    addNotice("june", LmNotification::TypeWall, kSceneStart + 10);
    addNotice("june", LmNotification::TypeMessage, kSceneStart + 20);
    addNotice("june", LmNotification::TypeWall, kSceneStart + 30);
    addNotice("sal", LmNotification::TypeWall, kSceneStart + 40, "bea");
    addNotice("nobody", LmNotification::TypeMessage, kSceneStart + 50);
    show(NewsScene::scene());
    auto* news = screen<NewsScene>();
    ASSERT_NE(news, nullptr);
    ASSERT_EQ(news->rows().size(), 3u);
    EXPECT_EQ(news->rows()[0]->time, kSceneStart + 10) << "the first notice of a character makes its row";
    LmAvatar* bea = story->getAvatar("bea");
    ASSERT_NE(bea, nullptr);
    EXPECT_EQ(NewsScene::noticeText(*news->rows()[1]), bea->name + " has posted a Feed.");
    // With no character to take a name from, the text falls back to the id.
    EXPECT_EQ(NewsScene::noticeText(*news->rows()[2]), "nobody has sent a Message.");
    EXPECT_NE(cell(*news->table(), 2)->childByTag(100), nullptr) << "an unknown character gets the default icon";
    EXPECT_TRUE(showsText("11/14")) << "the date in local time";
    EXPECT_FALSE(showsText(NewsScene::kEmptyText));
}

TEST_F(ListScenesTest, NoticeTapsLeadToTheProfileTheChatOrNowhere)
{
    struct Case {
        int type;
        int tag; // the screen that follows
    };
    // Type 2 is neither a wall nor a message notice, so its tap must leave the list on display.
    const Case cases[] = {
        { LmNotification::TypeWall, ProfileScene::kTag },
        { LmNotification::TypeMessage, PersonalScene::kTag },
        { 2, NewsScene::kTag },
    };
    for (const Case& c : cases) {
        // Both are globals that outlive a scene; left alone, the first round's notice and flag
        // would distort the later ones.
        _notifications_.clear();
        _isProfileUpdate_ = false;
        addNotice("june", c.type, kSceneStart);
        show(NewsScene::scene());
        tapRow(*screen<NewsScene>()->table(), 0);
        step(2);
        EXPECT_EQ(sceneTag(), c.tag) << "kind " << c.type;
        // When the tap leads nowhere, these two still hold the values of the round before, so they
        // prove nothing.
        if (c.tag != NewsScene::kTag) {
            EXPECT_EQ(_prevscene_, int(SceneIndexType::News));
            EXPECT_EQ(_personalId_, "june");
        }
        // A post notice sets it and the profile takes it (ProfileSceneTest); nothing else sets it.
        if (c.type != LmNotification::TypeWall) {
            EXPECT_FALSE(_isProfileUpdate_);
        }
    }
}

TEST_F(ListScenesTest, EmptyNoticesSayNothingIsNew)
{
    _notifications_.clear();
    show(NewsScene::scene());
    EXPECT_TRUE(showsText("There are no new notices."));
    // The empty text is no table row.
    EXPECT_EQ(screen<NewsScene>()->table()->numberOfCells(), 0u);
}

TEST_F(ListScenesTest, FriendsFirstThenOthersThenTypeTwoAndDisabledDropped)
{
    LmAvatar* ledger = story->getAvatar("ledger"); // type 2
    LmAvatar* june = story->getAvatar("june");
    LmAvatar* teodor = story->getAvatar("teodor"); // type 1
    LmAvatar* tutorial = story->getAvatar("Tutorial");
    ASSERT_TRUE(ledger && june && teodor && tutorial);
    // Only june and the tutorial character are friends, and the latter is hidden by the flag. That
    // leaves one friend, one other character and one of type 2.
    june->isFriend = true;
    tutorial->isFriend = true;
    story->setLabelFlag(120); // hides the tutorial character
    // Put in the wrong order on purpose, with type 2 first, so that the expected order can only
    // come from sorting.
    _friends_ = { RefPtr<LmAvatar>(ledger), RefPtr<LmAvatar>(june), RefPtr<LmAvatar>(teodor), RefPtr<LmAvatar>(tutorial) };
    _pendingNum_ = 2;
    show(FriendListScene::scene());
    // The scene sorts and filters the global list itself, not a copy, so the result is read from
    // there.
    ASSERT_EQ(_friends_.size(), 3u);
    EXPECT_EQ(_friends_[0].get(), june);
    EXPECT_EQ(_friends_[1].get(), teodor);
    EXPECT_EQ(_friends_[2].get(), ledger);
    EXPECT_EQ(_pendingNum_, 0) << "the list clears the friend badge";
    TableView& table = *screen<FriendListScene>()->table();
    auto nameOf = [&](size_t row) { return cell(table, row)->childByTagAs<Label>(12)->string(); };
    EXPECT_EQ(nameOf(0), june->name);
    // Row 1 is teodor, whose name is withheld because he is no friend yet.
    EXPECT_EQ(nameOf(1), "???");

    tapRow(table, 1); // "???" rows do nothing
    step(2);
    EXPECT_EQ(sceneTag(), FriendListScene::kTag);
    tapRow(table, 0);
    step(2);
    EXPECT_EQ(sceneTag(), ProfileScene::kTag);
    EXPECT_EQ(_personalId_, "june");
    EXPECT_EQ(_prevscene_, int(SceneIndexType::FriendList));
}

TEST_F(ListScenesTest, NewMarksStayForTheVisitAndGoWhenTheListIsLeft)
{
    LmAvatar* june = story->getAvatar("june");
    june->isFriend = true;
    june->isNew = true;
    _friends_ = { RefPtr<LmAvatar>(june) };
    show(FriendListScene::scene());
    EXPECT_NE(cell(*screen<FriendListScene>()->table(), 0)->childByTag(18), nullptr);
    // Left through its own transition, as a player leaves it; the mark was still there until then.
    screen<FriendListScene>()->makeTransitionNewsScene(TransitionStyle::kPlain);
    step(2);
    show(FriendListScene::scene());
    EXPECT_EQ(cell(*screen<FriendListScene>()->table(), 0)->childByTag(18), nullptr);
}

// Follows one lock through its whole life: flag 112 is unset and the row shows a banner, the
// dialog posts, the platform confirms, the flag is set and the row turns ordinary.
TEST_F(ListScenesTest, ShareUnlockFromTheBannerToTheOpenedStory)
{
    LmAvatar* wren = story->getAvatar("wren");
    ASSERT_NE(wren, nullptr);
    // Makes sure that this character depends on flag 112, as the later checks on that flag would
    // otherwise say nothing about the row.
    ASSERT_TRUE(wren->isExistFlag(112));
    _friends_ = { RefPtr<LmAvatar>(wren) };
    bridge.answer(kSceneBridge, "facebookPost3", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    show(FriendListScene::scene());
    auto* friends = screen<FriendListScene>();
    TableView& table = *friends->table();
    EXPECT_EQ(cell(table, 0)->childByTag(12), nullptr) << "a locked story shows only the share banner";

    tapRow(table, 0);
    ASSERT_NE(childOf<LmDialog>(*friends), nullptr);
    // The dialog is still open, so this tap closes it and must not open a new one through the row.
    tapRow(table, 0); // outside the icons: closes, and the row under it takes nothing
    EXPECT_EQ(childOf<LmDialog>(*friends), nullptr);

    // A message count gives the scene a badge to compare with the dialog's drawing order.
    _msgNum_ = 2;
    friends->reloadTableView();
    tapRow(table, 0);
    LmDialog* dialog = childOf<LmDialog>(*friends);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(LmDialog::isShareUnlockRequest());
    ASSERT_NE(friends->childByTag(30), nullptr);
    EXPECT_GT(dialog->localZOrder(), friends->childByTag(31)->localZOrder()) << "the veil dims the badges too";
    Rect facebook = dialog->facebookArea();
    // Areas are measured from the bottom and tapAt from the top, hence 960 minus y.
    tapAt(facebook.midX(), 960 - facebook.midY());
    stepSeconds(0.3f);
    ASSERT_EQ(bridge.countOf("facebookPost3"), 1u);
    EXPECT_EQ(std::get<std::string>(bridge.callsTo("facebookPost3")[0].args[0]), LmDialog::kInvitation);
    EXPECT_NE(friends->progressLayer(), nullptr) << "\"Please wait...\" while posting";

    // The platform reports the end of the share.
    Java_zavo_vynapp_lumora_ndkSelectDialog(100004, 1);
    EXPECT_TRUE(story->checkLabelFlag(112));
    EXPECT_EQ(friends->progressLayer(), nullptr);
    EXPECT_EQ(childOf<LmDialog>(*friends), nullptr);
    EXPECT_NE(cell(table, 0)->childByTag(12), nullptr) << "the row is an ordinary row now";
    // Its story starts: its first entry is armed.
    EXPECT_TRUE(wren->nextwallid != -1 || wren->nextmsgid != -1);
}

// The host's banners are drawn above the whole scene: one falling due while the share dialog is
// open waits, hidden and deaf to touches, and shows its whole time once the dialog has gone.
TEST_F(ListScenesTest, ANotificationBannerWaitsBehindTheShareDialog)
{
    LmAvatar* wren = story->getAvatar("wren");
    ASSERT_NE(wren, nullptr);
    // wren is locked, so a tap on the only row opens the share dialog.
    _friends_ = { RefPtr<LmAvatar>(wren) };
    std::vector<std::string> launched;
    // The callback refers to launched, which is declared first and so outlives notes.
    HostNotifications notes(data + "notifications.json", 5, [&](const std::string& scenario) { launched.push_back(scenario); });
    notes.deliverLaunchNotifications();
    show(FriendListScene::scene());
    auto* friends = screen<FriendListScene>();
    tapRow(*friends->table(), 0);
    ASSERT_NE(childOf<LmDialog>(*friends), nullptr);

    // Due at once, while the dialog is open.
    notes.schedule("Mara sent you a new Message", 0, "mara", 3);
    stepSeconds(1);
    NotificationBanner* banner = notes.banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisibleOnDisplay()) << "not drawn above the dialog's veil";
    const Rect area = NotificationBanner::area();
    tapAt(area.midX(), 960 - area.midY()); // outside the dialog's icons: the dialog takes it and goes
    stepSeconds(0.1f);
    EXPECT_TRUE(launched.empty()) << "the hidden banner took the tap";
    EXPECT_EQ(childOf<LmDialog>(*friends), nullptr);
    // The same object as before: the waiting banner is revealed, not replaced by a new one.
    ASSERT_EQ(notes.banner(), banner);
    EXPECT_TRUE(banner->isVisibleOnDisplay());

    // The banner has been in view for about 4.6 seconds here but has existed for about 5.6. Had
    // its 5 seconds run while it was hidden, it would be gone by now.
    stepSeconds(4.5f);
    EXPECT_EQ(notes.banner(), banner) << "its time started when it could be seen";
    // About 5.6 seconds in view, so its time is over.
    stepSeconds(1);
    EXPECT_EQ(notes.banner(), nullptr);
}

// Twitter is the account type but its credential file was set aside: the share posts nothing,
// the story stays locked, and the settings do not show Twitter as connected.
TEST_F(ListScenesTest, ARefusedTweetIsNoShare)
{
    LmAvatar* wren = story->getAvatar("wren");
    ASSERT_NE(wren, nullptr);
    _friends_ = { RefPtr<LmAvatar>(wren) };
    SettingsStore::instance().setIntegerForKey(SocialAccountManager::kSocialTypeKey, 1);
    bridge.answer(kSceneBridge, "tweetRequest2", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    bridge.answer(kSceneBridge, "showDialogOK", "(Ljava/lang/String;I)V");
    show(FriendListScene::scene());
    auto* friends = screen<FriendListScene>();
    tapRow(*friends->table(), 0);
    LmDialog* dialog = childOf<LmDialog>(*friends);
    ASSERT_NE(dialog, nullptr);
    // The baseline: a share that went through would be reported here and raise the count.
    const size_t queued = KPIManager::sharedInstance().queuedCount();
    Rect twitter = dialog->twitterArea();
    tapAt(twitter.midX(), 960 - twitter.midY());
    stepSeconds(0.3f);
    EXPECT_EQ(bridge.countOf("tweetRequest2"), 0u) << "nothing to post with";
    auto hint = bridge.callsTo("showDialogOK");
    // Instead of posting, the player gets one hint, recognised by its tag.
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(hint[0].args[1]), LmDialog::kTwitterLoginTag);

    // The hint's answer, and a refusal from the platform side, are no end of a share.
    for (int tag : { LmDialog::kTwitterLoginTag, 100100 }) {
        // Answer 1 ends a share only with the right tag: 100004 does so in the unlock test, while
        // these two must change nothing.
        Java_zavo_vynapp_lumora_ndkSelectDialog(tag, 1);
        EXPECT_EQ(friends->progressLayer(), nullptr);
        EXPECT_FALSE(story->checkLabelFlag(112));
        EXPECT_EQ(KPIManager::sharedInstance().queuedCount(), queued) << "no share reported";
    }

    show(ConfigScene::scene());
    // The stored account type still says Twitter, so the mark has to depend on the credentials as
    // well.
    EXPECT_FALSE(screen<ConfigScene>()->twitterMarked());
}

} // namespace
} // namespace qh::test
