/*
 * Drives labels and edit boxes through the director as a running program would, with taps, typed
 * text, keys and whole frames, and checks what they store, report and draw. Label tests compare
 * sizes with the shared text layout and watch counters for needless work. Edit box tests share a
 * fixture that puts one box on the scene and records its delegate calls. Where drawing matters, a
 * headless backend supplies the frame's pixels and the rectangle given to the input method. The
 * counters belong to static or shared objects, so a test reads them first and checks the change,
 * not the total.
 */
#include "ImageFixtures.h"
#include "StageFixture.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/GlyphAtlas.h"
#include "platform/stage/Label.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "platform/text/TextLayout.h"

using namespace qh;
using namespace qh::test;

namespace {
class LabelTest : public StageFixture { };
} // namespace

TEST_F(LabelTest, SizeComesFromTheSharedLayoutAndFollowsTextChanges)
{
    auto& layout = TextLayout::instance();
    auto label = Label::create("Load more Feeds", "CourierNewPS-BoldMT", 26);
    // The last argument is the wrapping width: 0 measures a single unwrapped run, while 300
    // further down matches the label made with Size(300, 0).
    TextSize measured = layout.measure("Load more Feeds", "CourierNewPS-BoldMT", 26, 0);
    EXPECT_FLOAT_EQ(label->contentSize().width, measured.width);
    EXPECT_FLOAT_EQ(label->contentSize().height, measured.height);

    uint64_t before = Label::layoutCount();
    label->setString("Load more Feeds");
    EXPECT_EQ(Label::layoutCount(), before); // same text: nothing to do
    label->setString("Sending");
    // The count has risen before the size is asked for, so setString does the layout itself and
    // contentSize only reads the result.
    EXPECT_EQ(Label::layoutCount(), before + 1);
    EXPECT_LT(label->contentSize().width, measured.width);

    // A wrapping width makes lines; a fixed box keeps its size whatever the text.
    std::string post = "A long wall post that certainly needs more than one line at this width.";
    // A height of 0 leaves the height to the text, while the width stays exactly 300 however short
    // the longest line turns out.
    auto wrapped = Label::create(post, "Courier New", 26, Size(300, 0));
    TextSize wrappedSize = layout.measure(post, "Courier New", 26, 300);
    EXPECT_FLOAT_EQ(wrapped->contentSize().width, 300);
    EXPECT_FLOAT_EQ(wrapped->contentSize().height, wrappedSize.height);
    EXPECT_GT(wrapped->layout().lineCount(), 1u);
    auto boxed = Label::create(post, "Courier New", 28, Size(400, 70), TextAlignment::Left, VerticalAlignment::Top);
    EXPECT_EQ(boxed->contentSize(), Size(400, 70));
}

TEST_F(LabelTest, DrawsInkInsideItsBoxAndNothingIsLaidOutOrRasterisedAgainPerFrame)
{
    auto backend = std::make_unique<HeadlessBackend>(Size(640, 960));
    // The director takes ownership of the backend, so a plain pointer is kept first to reach the
    // frame afterwards.
    HeadlessBackend* headless = backend.get();
    ASSERT_TRUE(director().setBackend(std::move(backend)));
    // White under black text lets brightness alone tell ink from background in the pixel count
    // below.
    scene->addChild(ColorLayer::create(Color4B { 255, 255, 255, 255 }));
    auto label = Label::create("Wall 壁", "Courier New", 40);
    label->setColor(Color3B::black());
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(100, 500);
    scene->addChild(label);
    frames(1);

    Rect box = label->worldBoundingBox();
    int inkInside = 0, inkOutside = 0;
    SDL_Surface* frame = headless->frame();
    for (int y = 0; y < frame->h; ++y) {
        for (int x = 0; x < frame->w; ++x) {
            // One channel is enough because the picture holds only black, white and the greys
            // between them.
            if ((pixelAt(frame, x, y) & 0xFF) > 128)
                continue; // light: background
            // Half a pixel is added to sample the centre, and the point is converted because the
            // label's box is in design units. The box is widened by 2 on each side for soft glyph
            // edges: with its corner at (100, 500), ink counts as inside from (98, 498).
            Vec2 design = director().viewport().pixelToDesign(Vec2(x + 0.5f, y + 0.5f));
            (Rect(box.minX() - 2, box.minY() - 2, box.size.width + 4, box.size.height + 4).containsPoint(design) ? inkInside : inkOutside)++;
        }
    }
    EXPECT_GT(inkInside, 100);
    EXPECT_EQ(inkOutside, 0);

    // Read after the first frame, which had to lay out, rasterise and upload the glyphs; from here
    // on the counts must stand still.
    uint64_t layouts = Label::layoutCount();
    uint64_t uploads = GlyphAtlas::instance().uploads();
    size_t rasterised = TextLayout::instance().glyphCache().rasterisedCount();
    for (int i = 0; i < 30; ++i) {
        // The steps are fractions on purpose: i = 1 gives (100.37, 496.9). Glyphs cached by their
        // subpixel position would be rasterised again here and fail the test.
        label->setPosition(100 + i * 0.37f, 500 - i * 3.1f); // moving, as in a scrolled list
        frames(1);
    }
    EXPECT_EQ(Label::layoutCount(), layouts);
    EXPECT_EQ(GlyphAtlas::instance().uploads(), uploads);
    EXPECT_EQ(TextLayout::instance().glyphCache().rasterisedCount(), rasterised);
}

namespace {
// Writes what the box tells its delegate.
struct Journal : EditBoxDelegate {
    void editingBegan(EditBox&) override { events.push_back("began"); }
    void textChanged(EditBox&, const std::string& text) override { events.push_back("changed:" + text); }
    // The text is read from the box at the moment of the call, so the entry also shows that the
    // final text is already in place when editing ends.
    void editingEnded(EditBox& box) override { events.push_back("ended:" + box.text()); }
    void returnPressed(EditBox&) override { events.push_back("return"); }
    std::vector<std::string> events;
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty journal and a
// newly created box.
class EditBoxTest : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        box = EditBox::create(Size(442, 64));
        box->setAnchorPoint(Vec2(0, 1));
        box->setPosition(51, 514); // covers (51, 450) to (493, 514)
        box->setDelegate(&journal);
        scene->addChild(box);
    }
    RefPtr<EditBox> box;
    Journal journal;
};
} // namespace

TEST_F(EditBoxTest, TapOpensTypingChangesReturnEndsInThatOrder)
{
    director().tap(Vec2(100, 480));
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(director().textInputClient(), box.get());
    director().textInput("ab");
    director().keyDown(Key::Backspace, KeyModifier::None);
    // Without Shift, Return closes the box. The end of editing is reported before the return, so a
    // delegate hears editingEnded first.
    director().keyDown(Key::Return, KeyModifier::None);
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(director().textInputClient(), nullptr);
    EXPECT_EQ(journal.events, (std::vector<std::string> { "began", "changed:ab", "changed:a", "ended:a", "return" }));

    journal.events.clear();
    // Opening again keeps the text: the journal ends with "ended:a" and shows no change, as
    // nothing was typed.
    box->openKeyboard();
    director().tap(Vec2(300, 100)); // elsewhere
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(journal.events, (std::vector<std::string> { "began", "ended:a" }));
    // With no text input client left, the director has nobody to give this to.
    director().textInput("ignored");
    EXPECT_EQ(box->text(), "a");
}

TEST_F(EditBoxTest, MaximumLengthCountsCharactersAndCompositionsCountOnlyWhenCommitted)
{
    box->setMaxLength(4);
    box->openKeyboard();
    director().textEditing("なぞ", 2);
    EXPECT_EQ(box->composition(), "なぞ");
    EXPECT_EQ(box->text(), "");
    // The commit replaces the composition instead of adding to it, so three characters are stored,
    // not five.
    director().textInput("なぞと"); // the input method commits
    EXPECT_EQ(box->composition(), "");
    // Three are stored and the limit is four, so only the first of these two fits. Each takes
    // three bytes in UTF-8, so a limit counted in bytes would have stopped much earlier.
    director().textInput("きか");
    EXPECT_EQ(box->text(), "なぞとき");
    director().keyDown(Key::Backspace, KeyModifier::None);
    EXPECT_EQ(box->text(), "なぞと");
    // The limit also holds for text set by the program: eight characters are cut to the first
    // four.
    box->setText("abcdefgh");
    EXPECT_EQ(box->text(), "abcd");
}

// Emoji and characters no face can draw would show as empty boxes: they are refused as they are
// typed, and the box says why in place of its text until the notice times out or typing goes on.
TEST_F(EditBoxTest, EmojiAndUndrawableCharactersAreRefusedWithANotice)
{
    struct Case {
        const char* typed;
        const char* kept;
        const char* notice;
    };
    // A refusal drops only the offending characters; the rest of the same input stays, as the "!"
    // does in the second row.
    const Case cases[] = {
        { "Zo\xC3\xAB \xD0\x96 \xE6\xBC\xA2", "Zo\xC3\xAB \xD0\x96 \xE6\xBC\xA2", "" },
        { "ok \xF0\x9F\x98\x80!", "ok !", EditBox::kEmojiNotice },
        { "1\xE2\x83\xA3", "1", EditBox::kEmojiNotice }, // a keycap: the digit stays, the mark goes
        { "a\xEE\x80\x80", "a", EditBox::kUndrawableNotice }, // private use: no face has it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        box->setText("");
        box->openKeyboard();
        director().textInput(c.typed);
        EXPECT_EQ(box->text(), c.kept);
        EXPECT_EQ(box->notice(), c.notice);
        box->closeKeyboard();
        // Counted at 60 frames to the second, plus one to pass the limit: a notice of 2 seconds
        // would take 121 frames.
        frames(int(EditBox::kNoticeSeconds * 60) + 1);
        EXPECT_EQ(box->notice(), "");
    }
    box->openKeyboard();
    director().textInput("\xF0\x9F\x90\x9F");
    EXPECT_EQ(box->notice(), EditBox::kEmojiNotice);
    // No frame runs between the two inputs, so it is the accepted letter and not the time that
    // clears the notice.
    director().textInput("b");
    EXPECT_EQ(box->notice(), "") << "typing on puts the notice away";
}

// Input-method composition as the window backend hands it on (SDL's text editing events): the
// composing text is drawn in the box after the typed text, the caret follows the input method's
// cursor, and the rectangle the candidate window is placed at follows the composition.
TEST_F(EditBoxTest, CompositionIsDrawnInTheBoxAndTheCandidateWindowFollowsTheCaret)
{
    auto backend = std::make_unique<HeadlessBackend>(Size(640, 960));
    HeadlessBackend* headless = backend.get();
    ASSERT_TRUE(director().setBackend(std::move(backend)));
    // SetUp has already added the box, so the background needs a lower order to be drawn behind
    // it.
    scene->addChild(ColorLayer::create(Color4B { 255, 255, 255, 255 }), -1);
    // Draws a new frame before counting, so each call sees the state left by the input just sent.
    auto ink = [&](const Rect& pixels) {
        frames(1);
        int dark = 0;
        for (int y = int(pixels.minY()); y < int(pixels.maxY()); ++y) {
            for (int x = int(pixels.minX()); x < int(pixels.maxX()); ++x)
                dark += (pixelAt(headless->frame(), x, y) & 0xFF) < 100;
        }
        return dark;
    };
    const Rect boxPixels = director().viewport().designToPixel(box->worldBoundingBox());
    // One kana's width serves as the measure for the positions below. It fits only while the box
    // uses this font and size; the frame is as large as the design, so design widths can be added
    // to pixels directly.
    const float kana = TextLayout::instance().measure("な", "Courier New", 26, 0).width;

    director().tap(Vec2(100, 480));
    ASSERT_TRUE(headless->textInputActive());
    director().textInput("ab");
    const Rect atCaret = headless->textInputRect();
    EXPECT_GT(atCaret.minX(), boxPixels.minX() + 10) << "after the typed text, not at the box's edge";
    EXPECT_LE(atCaret.size.width, 3);
    EXPECT_NEAR(atCaret.minY(), boxPixels.minY(), 1);
    EXPECT_NEAR(atCaret.maxY(), boxPixels.maxY(), 1);
    // Starts 2 pixels right of the caret's left edge to keep the caret out of the count, and is
    // wide enough for both composing characters. It must be empty now, or the later count would
    // prove nothing.
    const Rect after(atCaret.minX() + 2, boxPixels.minY(), 2.5f * kana, boxPixels.size.height);
    EXPECT_EQ(ink(after), 0);

    director().textEditing("なぞ", 2);
    EXPECT_EQ(box->text(), "ab");
    EXPECT_EQ(box->composition(), "なぞ");
    EXPECT_GT(ink(after), 50) << "the composing text is drawn after the typed text";
    // While composing, the rectangle grows from a thin caret to the two characters' width but
    // still starts where the caret stood.
    const Rect composing = headless->textInputRect();
    EXPECT_NEAR(composing.minX(), atCaret.minX(), 2);
    EXPECT_NEAR(composing.size.width, 2 * kana, 3) << "the candidates open under the composition";

    // The cursor counts characters, not bytes: 1 lies between the two kana, and 9 is brought back
    // to 2.
    director().textEditing("なぞ", 1);
    EXPECT_EQ(box->compositionCursor(), 1);
    director().textEditing("なぞ", 9);
    EXPECT_EQ(box->compositionCursor(), 2) << "a cursor past the end is the end";
    director().keyDown(Key::Backspace, KeyModifier::None);
    EXPECT_EQ(box->text(), "ab") << "the input method's own backspace, not the box's";

    director().textInput("謎");
    EXPECT_EQ(box->text(), "ab謎");
    EXPECT_EQ(box->composition(), "");
    // The new character is as wide as one kana, so the caret moves on by that much from its place
    // after "ab".
    EXPECT_NEAR(headless->textInputRect().minX(), atCaret.minX() + kana, 3) << "the caret after the committed text";

    // An input method that gives up its composition leaves the box as it was.
    director().textEditing("かき", 2);
    // An empty composition is how the input method withdraws one; nothing of it may reach the text
    // or stay on screen.
    director().textEditing("", 0);
    EXPECT_EQ(box->text(), "ab謎");
    EXPECT_EQ(ink(Rect(headless->textInputRect().minX() + 2, boxPixels.minY(), 2.5f * kana, boxPixels.size.height)), 0);
}

TEST_F(EditBoxTest, InputModesFilterWhatCanBeTyped)
{
    struct Case {
        EditBoxInputMode mode;
        const char* typed;
        const char* kept;
    };
    // In the decimal row the letter, the space and the second point go, and the full-width digit
    // becomes a plain 5: "1a2.3.4 ５" leaves 12.345. Only the first mode keeps line breaks.
    const Case cases[] = {
        { EditBoxInputMode::Any, "two\nlines\r\x01", "two\nlines" },
        { EditBoxInputMode::SingleLine, "one\nline", "oneline" },
        { EditBoxInputMode::EmailAddress, "little auk\n", "little auk" },
        { EditBoxInputMode::Decimal, "1a2.3.4 ５", "12.345" },
    };
    for (const auto& c : cases) {
        box->setText("");
        box->setInputMode(c.mode);
        box->openKeyboard();
        director().textInput(c.typed);
        EXPECT_EQ(box->text(), c.kept) << c.typed;
        box->closeKeyboard();
    }
    // The last case left the box in decimal mode, which would drop the "a" typed below.
    box->setInputMode(EditBoxInputMode::Any);
    box->setText("");
    box->openKeyboard();
    director().textInput("a");
    director().keyDown(Key::Return, KeyModifier::Shift); // a new line in a multi-line box
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(box->text(), "a\n");
}

TEST_F(EditBoxTest, LeavingTheDisplayDropsTheFocusQuietly)
{
    box->openKeyboard();
    // Forgets the "began" of opening, so that any entry found later comes from the removal.
    journal.events.clear();
    // The fixture's RefPtr keeps the box alive off the scene, so its state can still be checked
    // and it can be added again below.
    box->removeFromParent();
    EXPECT_EQ(director().textInputClient(), nullptr);
    EXPECT_FALSE(box->isEditing());
    EXPECT_TRUE(journal.events.empty());
    // A second box taking the focus ends the first one's editing.
    auto other = EditBox::create(Size(100, 40));
    scene->addChild(other);
    scene->addChild(box);
    box->openKeyboard();
    other->openKeyboard();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(director().textInputClient(), other.get());
}
