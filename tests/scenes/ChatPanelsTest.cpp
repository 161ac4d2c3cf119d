// The chat's answer panels: typed answers, options, the hint and gossip choosers, and what each
// sends through the story's mailbox.

#include "ChatTestSupport.h"

#include "analytics/KPIManager.h"
#include "engine/LmMessage.h"
#include "platform/storage/SettingsStore.h"

#include <fstream>
#include "platform/stage/MenuItem.h"
#include "platform/stage/SpriteBatch.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"

#include <filesystem>

namespace qh::test {
namespace {

// Screenshot coordinates of the chat's Comment bar and of the panels' Send buttons.
constexpr float kCommentX = 270;
// The tests' taps count y from the top of a screen 960 high, while the layout counts from the
// bottom, so a design height is written as 960 minus itself: the bar at design height 140 is
// tapped at 820.
constexpr float kCommentY = 960 - 140;
constexpr float kTypedSendY = 960 - 476;
constexpr float kOptionsSendY = 960 - 372;
constexpr float kSendX = 568;

// Sending an answer or closing a panel replaces the running scene, so these helpers ask chat()
// again at each call instead of keeping a scene or panel pointer that a rebuild would leave stale.
class ChatPanelsTest : public ChatTest {
protected:
    // Typed panel, options, hint chooser and gossip chooser are all found under this one tag, so a
    // non-null result says that something is open but not which kind. The raw pointer owns nothing
    // and must not be kept across a rebuild.
    Node* panel() { return chat().childByTag(BaseTag::kChooser).get(); }
    Node* panelSend()
    {
        // Null both when no panel is open and when the open one has no Send yet, as with options
        // before the first choice. Tests that dereference the result directly need an open typed
        // panel.
        Node* open = panel();
        return open ? open->childByTag(PersonalScene::kPanelSendTag).get() : nullptr;
    }
    // Taps the bar and waits for the panel's slide and the keyboard.
    void openPanel()
    {
        tapAt(kCommentX, kCommentY);
        stepSeconds(0.3f);
    }
    // The request the driver carries out within a second, and the chat built anew.
    void sendAndLetTheDriverRun(float x, float y)
    {
        // Holding a reference keeps the old scene allocated until the comparison at the end.
        // Without it the new scene could be created at the freed address and the two pointers
        // would look equal.
        RefPtr<Scene> before(Director::instance().runningScene());
        tapAt(x, y);
        // Checked before time is stepped: the sending state and its indicator belong to the old
        // scene, which is gone once the driver has run.
        EXPECT_TRUE(chat().isSending());
        EXPECT_NE(chat().progressLayer(), nullptr) << "the corner indicator";
        stepSeconds(1.1f);
        EXPECT_NE(Director::instance().runningScene(), before.get()) << "the chat was built anew";
    }
    void setPlayerName(const std::string& name) { _savedataProfile_->setString("player_name", name); }
};

// A match leads to the message labelled "right", anything else to "wrong". The two replies have
// different texts, so a test can tell from the screen which branch the story took.
constexpr const char* kRiddle = R"([
    {"idx":0,"message":"What lights the harbour at night?","dinput":["lantern"],"dinputnum":3,
     "dilabel":"right","dilabel2":"wrong","dintime":2},
    {"idx":1,"label":"right","message":"Yes! The lantern.","end":1},
    {"idx":2,"label":"wrong","message":"Not that.","end":1}])";

TEST_F(ChatPanelsTest, ATypedAnswerIsCarriedOutByTheDriverAndShownInTheRebuiltChat)
{
    writeMira(kRiddle);
    deliver(2);
    PersonalScene& shown = openChat();
    ASSERT_TRUE(shown.isBarActive());
    openPanel();
    ASSERT_TRUE(shown.isPanelOpen());
    EXPECT_FALSE(shown.frameBatch()->isVisible()) << "the tabs hide behind the panel";
    ASSERT_NE(shown.textBox(), nullptr);
    EXPECT_TRUE(shown.isEditing()) << "the keyboard opened by itself";
    EXPECT_EQ(shown.textBox()->position(), Vec2(51, 514));

    // The spaces and the capital are deliberate. The platform's trim takes the spaces off on
    // sending, the stored input keeps its capital, and the story still matches it with "lantern"
    // and follows "right".
    typeAndReturn("  Lantern ");
    EXPECT_TRUE(panelSend()->isVisible());
    sendAndLetTheDriverRun(kSendX, kTypedSendY);
    EXPECT_EQ(bridge.callsTo("trim").size(), 1u);
    EXPECT_EQ(mira().newsfeed[0]->inputs(), (std::vector<std::string> { "Lantern" })) << "sent trimmed";
    EXPECT_TRUE(showsText("Lantern"));
    EXPECT_FALSE(chat().isBarActive());

    // Longer than the riddle's dintime of 2, so the reply is due by the end of this wait.
    stepSeconds(3);
    EXPECT_TRUE(showsText("Yes! The lantern.")) << "the story answered after its delay";
}

TEST_F(ChatPanelsTest, SendShowsOnlyForValidText)
{
    // One row: the keyboard setting, what is typed, what the box keeps of it, and whether that may
    // be sent. Kept and valid are separate because text can stay in the box and still be
    // unsendable, as the three spaces do.
    struct Case {
        int dinputcon;
        const char* typed;
        const char* kept;
        bool valid;
        // Rows that leave this out expect the box to show no notice, so a refusal without a
        // message, such as the fifth digit of "12345", is checked too.
        const char* notice = "";
    };
    const Case cases[] = {
        { 0, "", "", false },
        { 0, "lantern", "lantern", true },
        { 0, "lan😀", "lan", true, EditBox::kEmojiNotice }, // refused as it is typed, and the box says so
        { 0, "   ", "   ", false }, // nothing would be left to send
        { 0, "灯台", "灯台", true },
        { 0, "caf\u00E9", "caf", true, kUnsendableNotice }, // letters the answer could not be sent with
        { 0, "\u306F\u3044\u3002", "\u306F\u3044", true, kUnsendableNotice },
        { 3, "12345", "1234", true }, // four digits on a number keyboard
        { 3, "ab", "", false },
        { 1, "3.5", "3.5", true },
        { 2, "little auk", "little auk", true }, // two words on the e-mail keyboard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dinputcon) + " \"" + c.typed + "\"");
        // Gives each row a fresh fixture. The calls stay balanced: the first TearDown undoes the
        // framework's own SetUp, and the framework's final TearDown undoes the last SetUp made
        // here.
        TearDown();
        SetUp();
        writeMira(std::string(R"([{"idx":0,"message":"Your answer?","dinput":["1234"],"dinputcon":)") + std::to_string(c.dinputcon)
            + R"(},{"idx":1,"message":"Thanks.","end":1}])");
        deliver(2);
        PersonalScene& shown = openChat();
        openPanel();
        ASSERT_TRUE(shown.isEditing());
        EXPECT_FALSE(panelSend()->isVisible()) << "hidden while typing";
        typeAndReturn(c.typed);
        EXPECT_EQ(shown.textBox()->text(), c.kept);
        EXPECT_EQ(shown.textBox()->notice(), c.notice);
        EXPECT_EQ(shown.isInputValid(), c.valid);
        EXPECT_EQ(panelSend()->isVisible(), c.valid);
        // Tapped in the invalid rows as well, to prove that a hidden Send does not react to a
        // touch at its place.
        tapAt(kSendX, kTypedSendY);
        EXPECT_EQ(shown.isSending(), c.valid);
        // Both halves are needed, because a request counts as an answer here only if it carries
        // text. It is read before the driver gets its second to carry it out.
        EXPECT_EQ(LmSenario::getInstance()->isUpdateRequested() && !LmSenario::getInstance()->updateRequest().requestText.empty(), c.valid);
        if (c.valid) {
            EXPECT_EQ(LmSenario::getInstance()->updateRequest().requestText, c.kept) << "what is shown is sent";
        }
    }
}

TEST_F(ChatPanelsTest, AnAnswerThatTrimsToNothingIsNotSent)
{
    // A platform side that answers the trim with nothing: sending "" would leave "Sending" up.
    bridge.onCall(kSceneBridge, "trim", "(Ljava/lang/String;)Ljava/lang/String;",
        [](const std::vector<BridgeValue>&) -> BridgeValue { return std::string(); });
    writeMira(kRiddle);
    deliver(2);
    PersonalScene& shown = openChat();
    openPanel();
    typeAndReturn("lantern");
    ASSERT_TRUE(panelSend()->isVisible());
    // "lantern" passes the panel's own check, so Send is visible and the tap reaches the trim.
    // Only then does the empty result stop the sending, which also hides Send again and leaves no
    // progress indicator behind.
    tapAt(kSendX, kTypedSendY);
    EXPECT_FALSE(shown.isSending());
    EXPECT_EQ(shown.progressLayer(), nullptr);
    EXPECT_FALSE(panelSend()->isVisible());
    EXPECT_FALSE(LmSenario::getInstance()->isUpdateRequested() && !LmSenario::getInstance()->updateRequest().requestText.empty());
}

TEST_F(ChatPanelsTest, ATapAboveThePanelClosesItByRebuildingTheChat)
{
    writeMira(kRiddle);
    deliver(2);
    PersonalScene& shown = openChat();
    openPanel();
    typeAndReturn("lantern");
    // On the panel, beside the box and on the top of the box: nothing.
    for (Vec2 at : { Vec2(20, 490), Vec2(200, 505), Vec2(200, 520) }) {
        // The points are design heights, turned into screen ones for the tap: 490 becomes 470. The
        // steps after it give a wrongly started rebuild time to happen before the scene is
        // compared.
        tapAt(at.x, 960 - at.y);
        step(2);
        ASSERT_EQ(screen<PersonalScene>(), &shown) << "closed by a touch at design y " << at.y;
    }
    // One tap is enough because typeAndReturn has already closed the keyboard. After the rebuild
    // "shown" refers to the replaced scene, so just its address is compared and all state is read
    // through chat().
    tapAt(320, 960 - 600);
    step(2);
    ASSERT_NE(screen<PersonalScene>(), &shown);
    EXPECT_FALSE(chat().isPanelOpen());
    EXPECT_TRUE(chat().isBarActive()) << "nothing was sent";
    EXPECT_TRUE(mira().newsfeed[0]->inputs().empty());
}

// Whatever the length of the chat, the panel leaves the question it answers in view above it.
TEST_F(ChatPanelsTest, APanelNeverCoversTheQuestion)
{
    // Each row pairs a way of answering with the number of messages before the question, from a
    // chat holding nothing else to one with twelve above it, because the room the question has
    // above the panel depends on both.
    const struct {
        const char* question;
        int before;
    } cases[] = {
        { R"("select":[{"reply":"Left"},{"reply":"Right"}])", 0 },
        { R"("select":[{"reply":"Left"},{"reply":"Right"}])", 2 },
        { R"("select":[{"reply":"Left"},{"reply":"Right"}])", 3 },
        { R"("select":[{"reply":"Left"},{"reply":"Right"}])", 12 },
        { R"("dinput":["left"])", 1 },
        { R"("dinput":["left"])", 2 },
        { R"("dinput":["left"])", 12 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.question) + " after " + std::to_string(c.before) + " messages");
        // The story object goes before its files, and both go before the next chat is written.
        // Otherwise messages and progress of the previous row would carry over into this one.
        LmSenario::deleteInstance();
        resetStoryState();
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        // The question is the last message and takes the idx after the fillers: with two before
        // it, it gets idx 2. Being last, it is the row the open panel could cover.
        writeMira("[" + fillers(0, c.before) + R"({"idx":)" + std::to_string(c.before) + R"(,"message":"Which way now?",)" + c.question
            + "}]");
        deliver(c.before + 5);
        PersonalScene& shown = openChat();
        ASSERT_TRUE(shown.isBarActive());
        openPanel();
        stepSeconds(0.3f);
        ASSERT_NE(panel(), nullptr);
        TableView& table = *shown.table();
        // The question's row, found by position. The subtraction needs at least one row, since an
        // unsigned zero minus one would wrap to a huge index.
        const size_t last = shown.cellParams().size() - 1;
        const Rect row = table.cellRect(last);
        // The row's rectangle is in the table container's coordinates, so it is converted to world
        // space to take the current scroll position into account.
        const float bottom = table.container()->convertToWorldSpace(Vec2(0, row.minY())).y;
        // The panel's height serves as the world y of its top edge, which holds while it stands on
        // the bottom of the screen. The half unit allows for rounding: under a panel 400 high, a
        // row ending at 399.6 passes and one at 399.4 fails.
        EXPECT_GE(bottom + 0.5f, panel()->contentSize().height) << "the question's row ends under the panel's top, content " << shown.contentHeight();
        EXPECT_TRUE(showsText("Which way now?"));
    }
}

TEST_F(ChatPanelsTest, OptionsShowShortNamesAndTheChosenTextAndSendTheLastTapped)
{
    writeMira(R"([{"idx":0,"message":"Where to, {player_name}?","select":[
        {"reply":"The pier with {player_name}","disprep":"To the pier, please!","label":"pier"},
        {"reply":"The long way round, past the mill, the bakery, the library and the old lighthouse road","label":"mill"},
        {"reply":""}]},
        {"idx":1,"label":"pier","message":"The pier it is.","end":1},
        {"idx":2,"label":"mill","message":"The long way, then.","end":1}])");
    LmSenario& story = deliver(2);
    // Set after the message was delivered, yet the name appears in the option below, so the
    // placeholder is filled in when the panel is built and not on delivery.
    setPlayerName("Alexandrina");
    PersonalScene& shown = openChat();
    openPanel();
    ASSERT_TRUE(shown.isPanelOpen());
    EXPECT_EQ(shown.textBox(), nullptr);
    Node* options = panel();
    ASSERT_NE(options, nullptr);
    // Options carry their index as tag, so 2 would be the third one, whose reply is empty.
    EXPECT_EQ(options->childByTag(2), nullptr) << "an option without text leaves its place empty";
    auto first = labelsContaining(*options, "The pier");
    ASSERT_EQ(first.size(), 1u);
    // Only the player's name is shortened here, to three letters and three dots; the rest of the
    // option stays whole. The long option is 86 bytes, so it gets the smaller font below.
    EXPECT_EQ(first[0]->string(), "The pier with Ale...");
    EXPECT_EQ(first[0]->fontSize(), 28);
    auto longOne = labelsContaining(*options, "The long way");
    ASSERT_EQ(longOne.size(), 1u);
    EXPECT_EQ(longOne[0]->fontSize(), 24) << "over 60 bytes";
    // Counted before any choice, so that the two nodes the first tap adds, the chosen text and
    // Send, can be told from those already there.
    const size_t menus = options->children().size();

    tapAt(320, 960 - 270); // option 0, at 216..324
    auto chosen = options->childByTagAs<Label>(PersonalScene::kChosenTextTag);
    ASSERT_NE(chosen, nullptr);
    // The preview keeps 14 characters and adds an ellipsis. "The pier with " is exactly 14 with
    // its last space, so none of the name is left.
    EXPECT_EQ(chosen->string(), "The pier with …");
    EXPECT_EQ(options->children().size(), menus + 2) << "Send comes with the first choice";
    tapAt(320, 960 - 162); // option 1, at 108..216
    // The same label is reused and given new text. A second label or Send button would also show
    // up in the unchanged child count below.
    EXPECT_EQ(options->childByTagAs<Label>(PersonalScene::kChosenTextTag), chosen);
    EXPECT_EQ(chosen->string(), "The long way r…");
    EXPECT_EQ(options->children().size(), menus + 2);

    sendAndLetTheDriverRun(kSendX, kOptionsSendY);
    // The index counts from 0, so 1 is the option tapped last. The event sent to the platform must
    // carry the full reply, not the 14-character preview.
    EXPECT_EQ(mira().newsfeed[0]->selectIndex, 1);
    EXPECT_EQ(bridge.callsTo("sendEvent").back().args.at(3), BridgeValue(std::string(
        "The long way round, past the mill, the bakery, the library and the old lighthouse road")));
    EXPECT_TRUE(showsText("The long way round"));
    (void)story;
}

TEST_F(ChatPanelsTest, TheHintChooserComesFirstAndAHintArrivesAsAMessage)
{
    // Both hints share one hintid, and each repeats the question's hint and dinput, so a hint that
    // arrives can itself be answered. Both labels are "right", so the outcome does not depend on
    // what is typed.
    writeMira(R"([
        {"idx":0,"message":"Which bird nests on the island?","hint":"h_bird","dinput":["auk"],"dilabel":"right","dilabel2":"right"},
        {"idx":1,"label":"right","message":"Right.","end":1},
        {"idx":2,"hintid":"h_bird","message":"Hint: it is small and black and white.","hint":"h_bird","dinput":["auk"],
         "dilabel":"right","dilabel2":"right"},
        {"idx":3,"hintid":"h_bird","message":"Hint: it looks like a tiny penguin.","hint":"h_bird","dinput":["auk"],
         "dilabel":"right","dilabel2":"right"}])");
    deliver(2);
    PersonalScene& shown = openChat();
    openPanel();
    EXPECT_FALSE(shown.isPanelOpen());
    // This is the scene's own openPanel(), which returns the open node, not the fixture's helper
    // that taps the bar. A chooser is returned by it although isPanelOpen() is false, since that
    // stands for an answer panel.
    EXPECT_EQ(shown.openPanel(), chat().childByTag(BaseTag::kChooser).get()) << "the hint chooser";
    EXPECT_TRUE(showsText("I know the answer!"));

    tapAt(320, 960 - 160); // "I know the answer!"
    stepSeconds(0.3f);
    EXPECT_TRUE(shown.isPanelOpen()) << "straight to the typed panel";
    tapAt(320, 960 - 700); // the keyboard goes first
    EXPECT_FALSE(shown.isEditing());
    tapAt(320, 960 - 700); // then the panel: the chat is built anew
    step(2);
    ASSERT_NE(screen<PersonalScene>(), &shown);
    openPanel();
    EXPECT_TRUE(showsText("Hint please!")) << "offered again at the next opening";

    RefPtr<Scene> before(Director::instance().runningScene());
    tapAt(320, 960 - 50); // "Hint please!"
    EXPECT_TRUE(showsText("Sending"));
    // The first wait lets the driver carry out the request and rebuild the chat; the second brings
    // in the hint itself. Of the two messages with this hintid, the earlier one, idx 2, is
    // expected.
    stepSeconds(1.1f);
    EXPECT_NE(Director::instance().runningScene(), before.get());
    stepSeconds(1.1f);
    EXPECT_TRUE(showsText("Hint: it is small")) << "the hint is the chat's newest message";
    EXPECT_TRUE(chat().isBarActive()) << "and it takes the answer";
    EXPECT_EQ(chat().currentMessage()->idx, 2);

    // The event log has the hint, named as the riddle's answers are.
    KPIManager::sharedInstance().save();
    std::string logged;
    // Reads the batches from 0 up to the stored write count, so the save above has to come first.
    // With no count stored the loop reads nothing, and the search fails on an empty text.
    for (int n = 0; n < SettingsStore::instance().getIntegerForKey(KPIManager::kWriteCountKey, 0); ++n) {
        std::ifstream in(KPIManager::batchFilePath(n));
        logged += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(logged.find(R"({"action":"Event","date":1700000003,"riddle":"Mira\/謎\/","type":"hint"})"), std::string::npos) << logged;
}

TEST_F(ChatPanelsTest, TypeThreeCharactersChooseThroughTheGossipChooser)
{
    // One video source reports a video and the other none, so the choice below has something to
    // play. The answers are set before the chat opens, so they are ready whenever it asks.
    bridge.answer(kSceneBridge, "hasRewardVideo", "(Ljava/lang/String;)I", int32_t(1));
    bridge.answer(kSceneBridge, "hasVungleVideo", "()I", int32_t(0));
    bridge.answer(kSceneBridge, "showRewardVideo", "(Ljava/lang/String;)V");
    writeMira(R"([{"idx":0,"message":"Did you hear about the mayor?","select":[
        {"reply":"Tell me everything","label":"tell"},{"reply":"Not interested","label":"no"}]},
        {"idx":1,"label":"tell","message":"Well... he has a new hat.","end":1},
        {"idx":2,"label":"no","message":"Suit yourself.","end":1}])",
        R"("cidx":300)");
    deliver(2);
    PersonalScene& shown = openChat();
    openPanel();
    EXPECT_FALSE(shown.isPanelOpen()) << "no options panel of the chat's own";
    EXPECT_EQ(shown.panelKind(), 1);
    EXPECT_TRUE(showsText("Tell me everything"));
    EXPECT_TRUE(showsText("Not interested"));

    // The second row: y = 312 - R0 - R1 - 12 from the bottom.
    auto rows = labelsContaining(*chat().childByTag(BaseTag::kChooser), "Not interested");
    ASSERT_EQ(rows.size(), 1u);
    // The row's place depends on the heights of the texts above it, so the tap is aimed at the
    // label's real position, with y flipped to count from the top.
    Rect row = rows[0]->worldBoundingBox();
    tapAt(row.midX(), 960 - row.midY());
    EXPECT_EQ(bridge.callsTo("showRewardVideo").size(), 1u);
    // Long enough for the driver to have carried out a request, so the still negative index,
    // meaning no answer, shows that the choice is being held back.
    stepSeconds(1.1f);
    EXPECT_TRUE(mira().newsfeed[0]->selectIndex < 0) << "nothing is sent before the video was watched";

    RefPtr<Scene> before(Director::instance().runningScene());
    // Stands in for the platform reporting that the video was watched. The choice made before it
    // must have been remembered, as no row is tapped again and index 1 is what gets stored.
    chat().onRewardComplete();
    EXPECT_NE(chat().progressLayer(), nullptr);
    stepSeconds(1.1f);
    EXPECT_NE(Director::instance().runningScene(), before.get());
    EXPECT_EQ(mira().newsfeed[0]->selectIndex, 1);
    EXPECT_TRUE(showsText("Not interested"));
}

TEST_F(ChatPanelsTest, TypeThreeCharactersStillTypeTheirRiddles)
{
    // The same cidx as in the gossip test, but with a typed question. The chooser therefore
    // depends on the kind of question as well as on the character.
    writeMira(kRiddle, R"("cidx":300)");
    deliver(2);
    PersonalScene& shown = openChat();
    openPanel();
    EXPECT_TRUE(shown.isPanelOpen());
    EXPECT_NE(shown.textBox(), nullptr);
}

} // namespace
} // namespace qh::test
