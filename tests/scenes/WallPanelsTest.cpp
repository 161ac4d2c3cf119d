// The wall's comment button, hint chooser, option and answer panels, and the road of a typed
// answer through the mailbox to the rebuilt wall.

#include "WallFixture.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/Menu.h"
#include "platform/stage/Sprite.h"
#include "scenes/SceneArt.h"
#include "scenes/ProgressLayer.h"

namespace qh::test {
namespace {

// A printf format: %s sits inside post 0's object, right after dintime, so whatever is put there
// must be empty or start with a comma. A literal percent sign in this text would have to be
// doubled. Post 1 carries the label named by dilabel and post 2 the one named by dilabel2.
constexpr const char* kRiddle = R"([{"idx":0,"wall":1,"message":"What lights the harbour at night?","photo":"lake_night.png",
    "dinput":["lantern"],"dinputnum":2,"dilabel":"right","dilabel2":"wrong","dintime":30%s},
    {"idx":1,"label":"right","wall":1,"message":"Yes! The lantern.","wait":100000},
    {"idx":2,"label":"wrong","wall":1,"message":"It was the lantern.","wait":100000}])";

std::string riddle(const std::string& extra = "")
{
    // snprintf cuts what does not fit into 2048 bytes, which would leave broken JSON, so extra has
    // to stay short.
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, kRiddle, extra.c_str());
    return buffer;
}

class WallPanelsTest : public WallFixture {
protected:
    // Null while no option or answer panel is open. The hint chooser is separate: it is reported
    // by the wall's openPanel(), which stays null while an answer panel is up.
    Layer* panel() { return wall().panel(); }
    // Asks for the instance on every call, because some tests delete the story and start another;
    // a reference kept from before would dangle.
    const LmSenario::UpdateRequest& request() { return LmSenario::getInstance()->updateRequest(); }
    // Opens the answer panel of mira's post 0 and waits until the keyboard is up.
    void openAnswerPanel()
    {
        // Works only for a typed-answer post with no hints left, since otherwise the hint chooser
        // comes first. A failed ASSERT here leaves just this helper, and the calling test runs on.
        tapCommentButton(0);
        stepSeconds(0.3f);
        ASSERT_TRUE(wall().isEditing());
    }
    // For the answer panel only; the option panel has its Send button lower, at 372.
    void tapSend() { tapAt(568, 960 - 476); }
};

// Walks the chooser's three ways out (cancel, answer, hint) on a riddle with two hints. One hint
// is taken through the chooser and the other by calling the engine directly, after which the
// chooser must no longer appear.
TEST_F(WallPanelsTest, HintChooserComesFirstWhileHintsRemain)
{
    LmSenario& story = storyWith(riddle(R"(,"gaya":[["Priya Lind","Look at the tower.",0,101,3],["Priya Lind","It shines.",0,102,3]])"));
    deliver(story, { 0 });
    show(WallScene::scene());
    tapCommentButton(0);
    EXPECT_NE(wall().openPanel(), nullptr) << "the hint chooser";
    EXPECT_FALSE(wall().isPanelOpen());
    stepSeconds(0.3f);
    // 200 down from the top is 760 up, clear of the chooser.
    tapAt(320, 200); // outside: cancelled
    EXPECT_EQ(wall().openPanel(), nullptr);
    EXPECT_FALSE(wall().hintChooserShown());
    tapCommentButton(0);
    ASSERT_NE(wall().openPanel(), nullptr) << "offered again";
    stepSeconds(0.3f);
    tapAt(320, 960 - 160); // "I know the answer!"
    EXPECT_TRUE(wall().isPanelOpen());
    EXPECT_NE(panel(), nullptr);
    EXPECT_NE(wall().childByTag(WallScene::kTextBoxTag), nullptr);

    // "Hint please!" files a hint request; the driver carries it out and rebuilds the wall.
    show(WallScene::scene());
    tapCommentButton(0);
    stepSeconds(0.3f);
    // The request names the post by its row in _walls_, not by its idx.
    const int row = rowOf(0);
    tapAt(320, 960 - 50);
    EXPECT_TRUE(request().requestHint);
    EXPECT_EQ(request().requestAid, "mira");
    EXPECT_EQ(request().requestIndex, row);
    EXPECT_NE(wall().progressLayer(), nullptr);
    // Holding a reference keeps the old scene alive. Were it freed, the new scene could be
    // allocated at the same address and the comparison would fail by chance.
    RefPtr<Scene> before(Director::instance().runningScene());
    stepSeconds(1);
    EXPECT_NE(Director::instance().runningScene(), before.get());
    EXPECT_EQ(postOf(0).hintNum, 1);
    EXPECT_TRUE(showsText("Look at the tower.")) << "the hint arrives as a crowd comment";

    // With every hint taken the panel opens at once.
    story.updateHintFeed(postOf(0));
    show(WallScene::scene());
    tapCommentButton(0);
    EXPECT_EQ(wall().openPanel(), nullptr);
    EXPECT_TRUE(wall().isPanelOpen());
}

// Covers what the panel offers, how the chosen text is shown beside it, and the request that Send
// files from the last choice.
TEST_F(WallPanelsTest, OptionPanelShowsThreeOptionsAndTheChosenOnesLabel)
{
    // One byte over the 60 up to which an option keeps the larger font.
    const std::string sixtyOne(61, 'x');
    LmSenario& story = storyWith(R"([{"idx":0,"wall":1,"message":"Who rang the chapel bell?","select":[
        {"reply":"Call me {player_name}, please","label":"a"},{"reply":""},{"reply":")" + sixtyOne + R"("},
        {"reply":"fourth"},{"reply":"fifth"}]},
        {"idx":1,"label":"a","wall":1,"message":"Thanks!","wait":100000}])",
        "Josephine");
    deliver(story, { 0 });
    show(WallScene::scene());
    tapCommentButton(0);
    stepSeconds(0.3f);
    ASSERT_NE(panel(), nullptr);
    struct Shown {
        float y;
        std::string text;
        float size;
    };
    // Options are found as labels inside the panel's menus; other children, such as the label of
    // the chosen text, are passed over. Searching for an empty string matches every label.
    std::vector<Shown> options;
    for (const auto& child : panel()->children()) {
        auto* menu = dynamic_cast<Menu*>(child.get());
        if (!menu)
            continue;
        for (Label* label : labelsContaining(*menu, ""))
            options.push_back({ menu->position().y, label->string(), label->fontSize() });
    }
    ASSERT_EQ(options.size(), 2u) << "the empty option leaves a gap; only three are offered";
    // The first option sits at 216 and the third at 0, so the empty second one still takes up its
    // place between them.
    EXPECT_EQ(options[0].y, 216);
    // On the option itself the name is shortened to three letters and three dots, so Josephine
    // becomes Jos... before the text is drawn.
    EXPECT_EQ(options[0].text, "Call me Jos..., please");
    EXPECT_EQ(options[0].size, 28);
    EXPECT_EQ(options[1].y, 0);
    EXPECT_EQ(options[1].size, 24) << "more than 60 bytes";

    // A menu's y is its lower edge here, and 60 more lands inside the option.
    tapAt(320, 960 - (216 + 60)); // option 0
    auto chosen = panel()->childByTagAs<Label>(WallScene::kChosenLabelTag);
    ASSERT_NE(chosen, nullptr);
    // "Call me " is 8 characters, which leaves 6 of the 14 for the name: Joseph.
    EXPECT_EQ(chosen->string(), "Call me Joseph…") << "the full name, cut after 14 characters";
    tapAt(320, 960 - 60); // option 2 replaces the label's text
    EXPECT_EQ(panel()->childByTagAs<Label>(WallScene::kChosenLabelTag)->string(), std::string(14, 'x') + "…");
    // Back to option 0, so the request below also proves that the last choice counts, not the one
    // before it.
    tapAt(320, 960 - (216 + 60));

    tapAt(568, 960 - 372); // Send, on the answer bar
    // No frame has run since the tap, so the request can still be read; the driver carries it out
    // during the second stepped below.
    EXPECT_TRUE(wall().isSending());
    EXPECT_EQ(request().requestOption, 0);
    EXPECT_EQ(request().requestScene, SceneIndexType::Wall);
    EXPECT_EQ(request().requestAid, "mira");
    EXPECT_EQ(request().requestIndex, rowOf(0));
    stepSeconds(1);
    // postOf looks the post up anew, so this reads the story's current state and not a copy from
    // before the answer.
    EXPECT_TRUE(postOf(0).isAnswered);
    EXPECT_TRUE(showsText("Call me Josephine, please")) << "the choice is the player's comment";
    EXPECT_TRUE(showsText("Josephine"));
}

// The order matters: Send is ignored until Return has closed the keyboard, then files one request,
// and the driver turns that into a comment on a newly built wall.
TEST_F(WallPanelsTest, TypedAnswerGoesThroughTheMailboxAndComesBackAsTheCommentOfThePlayer)
{
    LmSenario& story = storyWith(riddle());
    deliver(story, { 0 });
    show(WallScene::scene());
    openAnswerPanel();
    EXPECT_EQ(wall().textBox()->inputMode(), EditBoxInputMode::SingleLine);
    EXPECT_EQ(wall().textBox()->maxLength(), 40);
    // The spaces show the trimming, and the capital shows that the check against "lantern" ignores
    // case while the comment keeps the player's spelling.
    typeText("  Lantern ");
    tapSend();
    EXPECT_FALSE(story.isUpdateRequested()) << "Send while the keyboard is open does nothing";
    pressReturn();
    EXPECT_TRUE(wall().isTextValid());
    // Taken after Return, so the difference of two belongs to Send alone.
    const size_t eventsBefore = bridge.countOf("sendEvent");
    tapSend();
    EXPECT_EQ(request().requestText, "Lantern") << "trimmed";
    EXPECT_EQ(request().requestScene, SceneIndexType::Wall);
    EXPECT_EQ(request().requestIndex, rowOf(0));
    EXPECT_NE(wall().progressLayer(), nullptr);
    EXPECT_EQ(bridge.countOf("sendEvent"), eventsBefore + 2) << "the riddle answer is reported";

    // Keeps the first wall alive so that its address cannot be reused by the rebuilt one it is
    // compared with.
    RefPtr<WallScene> asked(&wall());
    tapSend();
    EXPECT_EQ(request().requestText, "Lantern") << "a second Send is ignored";
    stepSeconds(1);
    ASSERT_NE(screen<WallScene>(), asked.get()) << "the driver carried it out and the story rebuilt the wall";
    EXPECT_FALSE(story.isUpdateRequested());
    EXPECT_TRUE(postOf(0).isCorrect);
    TableViewCell* cell = showRow(size_t(rowOf(0)));
    ASSERT_NE(cell, nullptr);
    auto answer = labelsContaining(*cell, "Lantern");
    ASSERT_EQ(answer.size(), 1u);
    auto name = labelsContaining(*cell, "Robin");
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0]->color(), (Color3B { 0, 0, 255 })) << "the player's own comment";
}

// One story serves all three cases: as nothing is sent, the post stays unanswered and the next
// wall offers the same panel again.
TEST_F(WallPanelsTest, RefusedTextsSendNothing)
{
    struct Case {
        const char* typed;
        const char* why;
    };
    const Case cases[] = {
        { "", "empty" },
        { "\xF0\x9F\x98\x80", "an emoji, refused as it is typed: nothing is left" },
        { "   ", "only spaces: nothing would be left to check" },
    };
    LmSenario& story = storyWith(riddle());
    deliver(story, { 0 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        show(WallScene::scene());
        openAnswerPanel();
        typeText(c.typed);
        // Return first, so that the refusal comes from the text and not from the keyboard still
        // being open.
        pressReturn();
        tapSend();
        EXPECT_FALSE(story.isUpdateRequested());
        EXPECT_EQ(wall().progressLayer(), nullptr);
        EXPECT_FALSE(wall().isSending());
        EXPECT_TRUE(wall().isPanelOpen()) << "the panel stays open";
    }
}

TEST_F(WallPanelsTest, LettersAnAnswerCannotBeSentWithAreRefusedAsTheyAreTypedAndTheRestIsSent)
{
    struct Case {
        const char* typed;
        const char* shown;
        const char* sent;
    };
    // The second case separates the two steps: typing drops the accented letter but keeps the
    // space, so the box shows "Zo ", and only sending trims it to "Zo".
    const Case cases[] = {
        { "caf\u00E9", "caf", "caf" }, // accented Latin
        { "Zo\u00EB ", "Zo ", "Zo" },
        { "\u306F\u3044\u3002", "\u306F\u3044", "\u306F\u3044" }, // the Japanese full stop after kana
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case files an answer, so each needs a story of its own.
        LmSenario::deleteInstance();
        resetStoryState();
        LmSenario& story = storyWith(riddle());
        deliver(story, { 0 });
        show(WallScene::scene());
        openAnswerPanel();
        typeText(c.typed);
        EXPECT_EQ(wall().textBox()->text(), c.shown);
        EXPECT_EQ(wall().textBox()->notice(), kUnsendableNotice) << "the box says why";
        pressReturn();
        EXPECT_TRUE(wall().isTextValid());
        tapSend();
        // Checked before any frame runs, while the request is still waiting.
        ASSERT_TRUE(story.isUpdateRequested()) << "Send goes ahead with what is shown";
        EXPECT_EQ(request().requestText, c.sent);
    }
}

TEST_F(WallPanelsTest, KeyboardFollowsTheAnswerKind)
{
    struct Case {
        const char* kind;
        const char* typed;
        EditBoxInputMode mode;
        const char* kept;
    };
    // Each kind is spliced into the riddle, hence the leading comma. Kind 1 drops the letter from
    // a decimal number, kind 2 accepts letters and a space, and kind 3 stops after four digits.
    const Case cases[] = {
        { R"(,"dinputcon":1)", "3.14a", EditBoxInputMode::Decimal, "3.14" },
        { R"(,"dinputcon":2)", "little auk", EditBoxInputMode::EmailAddress, "little auk" },
        { R"(,"dinputcon":3)", "12345", EditBoxInputMode::Decimal, "1234" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        LmSenario::deleteInstance();
        resetStoryState();
        LmSenario& story = storyWith(riddle(c.kind));
        deliver(story, { 0 });
        show(WallScene::scene());
        openAnswerPanel();
        EXPECT_EQ(wall().textBox()->inputMode(), c.mode);
        typeText(c.typed);
        EXPECT_EQ(wall().textBox()->text(), c.kept);
    }
}

// Uses a post with options: its panel closes on a touch more than 12 points above the middle of
// the screen, at 480. The answer panel has a higher limit, tested separately below.
TEST_F(WallPanelsTest, UpperHalfTouchClosesThePanel)
{
    LmSenario& story = storyWith(R"([{"idx":0,"wall":1,"message":"Pick one","select":[{"reply":"this"},{"reply":"that"}]}])");
    deliver(story, { 0 });
    show(WallScene::scene());
    tapCommentButton(0);
    stepSeconds(0.3f);
    ASSERT_TRUE(wall().isPanelOpen());
    // Design y = cy + 12 stays with the panel; one point higher closes it.
    tapAt(40, 960 - (480 + 12));
    EXPECT_TRUE(wall().isPanelOpen());
    tapAt(40, 960 - (480 + 13));
    EXPECT_FALSE(wall().isPanelOpen());
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(wall().openPanel(), nullptr);

    // An answered post shows the inactive button, which does nothing.
    story.selectComment(postOf(0), 1, 0);
    show(WallScene::scene());
    showRow(size_t(rowOf(0)));
    TableViewCell* cell = table().cellAtIndex(size_t(rowOf(0))).get();
    ASSERT_NE(cell, nullptr);
    Node* button = nullptr;
    for (const auto& child : cell->children()) {
        auto* sprite = dynamic_cast<Sprite*>(child.get());
        // The button is recognised by the part of the art it draws, since that is what tells the
        // answered form from the active one.
        if (sprite && sprite->textureRect() == cutout("comment_button_answered").rect)
            button = sprite;
    }
    ASSERT_NE(button, nullptr);
    // boundingBox is in cell coordinates, which is what tapInRow expects.
    tapInRow(size_t(rowOf(0)), Vec2(320, button->boundingBox().midY()));
    EXPECT_FALSE(wall().isPanelOpen());
    EXPECT_EQ(wall().openPanel(), nullptr);
}

// The answer panel reaches above the middle of the screen: a touch anywhere on it, the top of
// the text box included, keeps it and what was typed; only a touch above it closes it.
TEST_F(WallPanelsTest, TheAnswerPanelClosesOnlyAboveItself)
{
    LmSenario& story = storyWith(riddle());
    deliver(story, { 0 });
    show(WallScene::scene());
    openAnswerPanel();
    typeText("lantern");
    pressReturn();
    // Both heights would close an option panel, whose limit is 492.
    for (float y : { 505.0f, 520.0f }) {
        tapAt(200, 960 - y);
        step(2);
        ASSERT_TRUE(wall().isPanelOpen()) << "closed by a touch at design y " << y;
        EXPECT_EQ(wall().textBox()->text(), "lantern");
    }
    tapAt(200, 960 - 530);
    EXPECT_FALSE(wall().isPanelOpen());
}

// A post low on the screen is lifted until its question is above the panel that answers it.
TEST_F(WallPanelsTest, APanelLeavesItsPostInView)
{
    // Run once with options and once with a text box, as the two panels differ in height.
    for (const char* answer : { R"("select":[{"reply":"Left"},{"reply":"Right"}])", R"("dinput":["left"])" }) {
        SCOPED_TRACE(answer);
        LmSenario::deleteInstance();
        resetStoryState();
        _tutorialProgress_ = kTutorialFinished;
        // Post 0 is the oldest and rows count upwards from the bottom, so the four plain posts lie
        // above it and give the list room to scroll.
        std::string body = std::string(R"([{"idx":0,"wall":1,"message":"Which way to the harbour?",)") + answer + "}";
        for (int i = 1; i <= 4; ++i)
            body += R"(,{"idx":)" + std::to_string(i) + R"(,"wall":1,"wait":100000,"message":"post )" + std::to_string(i) + "\"}";
        LmSenario& story = storyWith(body + "]");
        deliver(story, { 0, 1, 2, 3, 4 });
        show(WallScene::scene());
        // Scrolled so that the post's comment button is just above the footer.
        const int row = rowOf(0);
        showRow(size_t(row));
        const Rect button = postOf(0).layoutScratch().buttons[0];
        ASSERT_FALSE(button.isEmpty());
        TableView& t = table();
        // The button's lower edge in the coordinates of the scrolled content: the row's bottom
        // plus the button's place in the row.
        const float buttonInList = t.cellRect(size_t(row)).minY() + button.minY();
        // On screen that edge is at list position + offset + buttonInList, solved here for 110.
        // With the list at 90 and the edge at 150 in the content, the offset is -130, and 90 - 130
        // + 150 = 110. The clamp keeps to what the list can scroll.
        t.setContentOffset(Vec2(0, std::clamp(110 - t.position().y - buttonInList, t.minContainerOffset().y, t.maxContainerOffset().y)));
        TableViewCell* before = t.cellAtIndex(size_t(row)).get();
        ASSERT_NE(before, nullptr);
        // Guards the premise: a post already high up would pass the check below without being
        // lifted.
        ASSERT_LT(before->convertToWorldSpace(Vec2(0, button.maxY())).y, 300) << "low on the screen";
        // tapCommentButton cannot be used here: it calls showRow, which would scroll the post away
        // from the position just set.
        const Vec2 at = before->convertToWorldSpace(Vec2(button.midX(), button.midY()));
        tapAt(at.x, 960 - at.y);
        stepSeconds(0.4f);
        ASSERT_TRUE(wall().isPanelOpen());
        // The panel stands on the bottom edge of the screen, so its height is also the y of its
        // top.
        const float panelTop = panel()->contentSize().height;
        TableViewCell* cell = t.cellAtIndex(size_t(row)).get();
        ASSERT_NE(cell, nullptr);
        auto question = labelsContaining(*cell, "Which way to the harbour?");
        ASSERT_EQ(question.size(), 1u);
        // Half a point of tolerance for rounding.
        EXPECT_GE(question[0]->worldBoundingBox().minY() + 0.5f, panelTop) << "the question";

        // Closed, the list is back in its place.
        const float listY = 90;
        // Return closes the keyboard of the text variant before the tap above the panel.
        pressReturn();
        step(1);
        tapAt(320, 960 - 800);
        EXPECT_FALSE(wall().isPanelOpen());
        EXPECT_FLOAT_EQ(t.position().y, listY);
    }
}

// A panel's tag is 46 plus its row, so it can equal a tag the wall uses for something else.
// Looking a panel up or removing it by tag alone could then hit the arrow or the text box.
TEST_F(WallPanelsTest, APanelWhoseTagIsAFixedTagOfTheScreenStillComesAndGoesAlone)
{
    // Four posts and the banner row under them: post 2 is row 3 (panel tag 49, the tutorial
    // arrow's) and post 0 is row 1 (panel tag 47, the text box's).
    LmSenario& story = storyWith(R"([{"idx":0,"wall":1,"message":"Type it","dinput":["x"]},
        {"idx":1,"wall":1,"wait":100000,"message":"plain"},
        {"idx":2,"wall":1,"message":"Pick one","select":[{"reply":"this"},{"reply":"that"}]},
        {"idx":3,"wall":1,"wait":100000,"message":"plain"}])");
    deliver(story, { 0, 1, 2, 3 });
    // Set after storyWith, which marks the tutorial as finished; at this step the wall shows the
    // arrow.
    _tutorialProgress_ = 8;
    show(WallScene::scene());
    // The collisions depend on these rows: 46 + 3 = 49 and 46 + 1 = 47.
    ASSERT_EQ(rowOf(2), 3);
    ASSERT_EQ(rowOf(0), 1);
    ASSERT_NE(wall().childByTag(BaseTag::kArrow), nullptr);

    tapCommentButton(2);
    stepSeconds(0.3f);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->tag(), 49);
    // Closing it reloads the wall, which during the tutorial builds a new one: look at this one.
    RefPtr<WallScene> asked(&wall());
    tapAt(40, 100);
    EXPECT_EQ(asked->panel(), nullptr);
    EXPECT_NE(asked->childByTag(BaseTag::kArrow), nullptr) << "the arrow stays";
    // The arrow has tag 49 too and must remain, so the type is checked as well: only a ColorLayer
    // with that tag would be the panel.
    for (const auto& child : asked->children())
        EXPECT_FALSE(child->tag() == 49 && dynamic_cast<ColorLayer*>(child.get())) << "the panel went";

    _tutorialProgress_ = kTutorialFinished;
    show(WallScene::scene());
    openAnswerPanel();
    ASSERT_NE(panel(), nullptr) << "the text box, added with the same tag, leaves the panel alone";
    // The panel must still be a child of the wall after the text box joined it under the same tag,
    // not merely be remembered by it.
    EXPECT_EQ(panel()->parent(), &wall());
    EXPECT_EQ(panel()->tag(), WallScene::kTextBoxTag);
}

} // namespace
} // namespace qh::test
