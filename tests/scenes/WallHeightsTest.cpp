// Every shape of post is drawn inside the height the engine stored for it: the card ends exactly
// 28 points below the top of its row, everything drawn lies on the card, and nothing overlaps.

#include "WallFixture.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Sprite.h"
#include "scenes/WallPostCell.h"

namespace qh::test {
namespace {

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// 120 letters without a space, so there is no word boundary to wrap at; post 6 opens its message
// with it.
const std::string kLongWord = repeat("lighthouse", 12);
const std::string kJapanese = "静かな水と温かい心。灯台の明かりが湖の向こうで三回、長く三回、また短く三回光りました。";
const std::string kJapaneseAnswer = repeat("灯台", 20); // 40 characters, three lines
const std::string kLongChoice = "Tell June everything: the oars, the boat in the reeds, the light over the island, and the letter.";

// Posts 0..9, one shape each; crowd comments are due at once so the delivery measures them.
std::string shapes()
{
    // Five crowd comments shared by posts 3 and 8: texts of growing length, one with the name
    // placeholder, and one in Japanese, which has no spaces to wrap at.
    const std::string crowd = R"("gaya":[["Hilda Marsh","Morning!",0,0,1],["Ansel Voss","Two lines of comment, because some neighbours have a lot to say about it.",0,0,2],
        ["Priya Lind","Three whole lines: the ferry, the fog, the bell that rang at midnight, and who on earth was out on the water at that hour?",0,0,3],
        ["Kofi Ander","Hello {player_name}, welcome to town.",0,0,4],["Margit Sol",")" + kJapanese + R"(",0,0,5]])";
    // Posts 0 to 3 ask for nothing; 4 to 9 take a typed answer (dinput) or a chosen one (select).
    // For the posts the test answers by text, dinputnum equals the number of answers given: three
    // for post 4, two for post 8, one each for 6 and 7.
    return "["
           R"({"idx":0,"wall":1,"wait":100000,"message":"Text only: the ferry is late again."},)"
           R"({"idx":1,"wall":1,"wait":100000,"photo":"keypad.png"},)"
           R"({"idx":2,"wall":1,"wait":100000,"message":"A poster, and a photo of it.","photo":"lantern_poster.png"},)"
           R"({"idx":3,"wall":1,"wait":100000,"message":"Comments galore.",)"
        + crowd + "},"
        + R"({"idx":4,"wall":1,"message":"Riddle: what lights the harbour?","dinput":["lantern"],"dinputnum":3},)"
          R"({"idx":5,"wall":1,"message":"What do you tell June?","select":[{"reply":"Everything","disprep":")"
        + kLongChoice + R"("},{"reply":"Nothing"}]},)"
          R"({"idx":6,"wall":1,"message":")"
        + kLongWord + R"( and then a few short words.","dinput":["x"],"dinputnum":1},)"
          R"({"idx":7,"wall":1,"message":")"
        + kJapanese + R"(","dinput":["灯台"],"dinputnum":1},)"
          R"({"idx":8,"wall":1,"message":"Everything at once: a photo, answers and comments.","photo":"heron_map.png","dinput":["heron"],"dinputnum":2,)"
        + crowd + "},"
        + R"({"idx":9,"wall":1,"message":"Answer me, but no emoji please.","dinput":["ok"],"dinputnum":1}])";
}

class WallHeightsTest : public WallFixture {
protected:
    struct Drawn {
        std::string what;
        Rect box;
    };
    // Everything drawn on a cell except the card and the separators, in cell coordinates.
    static std::vector<Drawn> drawnParts(TableViewCell& cell)
    {
        // Only direct children are taken: their bounding boxes are in the cell's own space and can
        // be compared with the card's box. Card and separators are skipped by type, as
        // ColorLayers; left in, the card would overlap every part lying on it.
        std::vector<Drawn> parts;
        for (const auto& child : cell.children()) {
            if (dynamic_cast<ColorLayer*>(child.get()))
                continue;
            std::string what = "sprite";
            if (auto* label = dynamic_cast<Label*>(child.get()))
                what = "label \"" + label->string() + "\"";
            parts.push_back({ what, child->boundingBox() });
        }
        return parts;
    }
    static bool overlap(const Rect& a, const Rect& b)
    {
        // Strict comparisons, so boxes that merely touch do not count: one spanning y 0 to 28 and
        // one spanning 28 to 50 give 28 < 28, which is false.
        return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
    }
};

// All answers but the refused one are given before the wall is shown, so each post is measured in
// its final shape. The loop then checks stored height, card bounds and overlaps post by post.
TEST_F(WallHeightsTest, EveryShapeFitsItsStoredHeightExactly)
{
    LmSenario& story = storyWith(shapes(), "Alexandra-Marie Quell"); // 21 characters, cut to 15
    deliver(story, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    // Two wrong tries and then the right word leave post 4 with three comments by the player, the
    // three names counted at the end.
    clock.advance(5);
    story.inputComment(postOf(4), "the moon", 0);
    clock.advance(5);
    story.inputComment(postOf(4), "a candle in a very tall window, I think", 0);
    clock.advance(5);
    story.inputComment(postOf(4), "lantern", 0);
    story.selectComment(postOf(5), 0, 0);
    story.inputComment(postOf(6), repeat("x", 40), 0); // one long word of 40 letters
    story.inputComment(postOf(7), kJapaneseAnswer, 0);
    story.updateHintFeed(postOf(8));
    story.inputComment(postOf(8), "stork", 0);
    story.inputComment(postOf(8), "heron", 0);

    show(WallScene::scene());
    // An answer the panel refuses (spaces only: nothing to check): the post keeps its shape.
    tapCommentButton(9);
    stepSeconds(0.3f);
    typeText("   ");
    pressReturn();
    // tapAt counts y down from the top of a 960 point screen, so this is 476 points up from the
    // bottom, on the answer panel's Send button.
    tapAt(568, 960 - 476);
    EXPECT_FALSE(story.isUpdateRequested());
    tapAt(320, 100); // closes the panel

    const float left = (640 - WallPostCell::kCardWidth) / 2;
    for (int idx = 0; idx <= 9; ++idx) {
        SCOPED_TRACE(idx);
        // A post's row differs from its idx, since _walls_ also holds rows that are not posts. The
        // check for -1 must come before the cast to size_t, which would turn it into a huge row
        // number.
        const int row = rowOf(idx);
        ASSERT_GE(row, 0);
        TableViewCell* cell = showRow(size_t(row));
        ASSERT_NE(cell, nullptr);
        auto card = cell->childByTag(WallPostCell::kCardTag);
        ASSERT_NE(card, nullptr);
        // Three heights have to agree: the one stored with the post, the cell's, and the card's
        // plus the gap. A stored height of 300 needs a card of 272.
        const float stored = postOf(idx).cellSize().height;
        EXPECT_EQ(card->contentSize().height + WallPostCell::kCardGap, stored) << "the card ends 28 below the row's top";
        EXPECT_EQ(cell->contentSize().height, stored);
        // The card stands on the bottom of the cell, so the gap is all at the top.
        const Rect cardBox(left, 0, WallPostCell::kCardWidth, card->contentSize().height);
        std::vector<Drawn> parts = drawnParts(*cell);
        for (const Drawn& part : parts) {
            // The 0.01 allows for float rounding in the positions.
            EXPECT_GE(part.box.minX(), cardBox.minX() - 0.01f) << part.what;
            EXPECT_LE(part.box.maxX(), cardBox.maxX() + 0.01f) << part.what;
            EXPECT_GE(part.box.minY(), cardBox.minY() - 0.01f) << part.what;
            EXPECT_LE(part.box.maxY(), cardBox.maxY() + 0.01f) << part.what;
        }
        // Starting j at i + 1 checks each pair once and never a part against itself.
        for (size_t i = 0; i < parts.size(); ++i) {
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(overlap(parts[i].box, parts[j].box)) << parts[i].what << " and " << parts[j].what;
        }
    }
    // The long Japanese answer is cut where the room ends; the comments that fit show whole.
    TableViewCell* cell = showRow(size_t(rowOf(7)));
    // The ellipsis identifies the shortened label: the answer needs three lines and is given two.
    auto cut = labelsContaining(*cell, "…");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0]->layout().lineCount(), 2u);
    // The placeholder inside a comment takes the full 21-character name; only the name shown as
    // the comment's author is cut to 15, which the next check relies on.
    EXPECT_EQ(labelsContaining(*showRow(size_t(rowOf(3))), "Hello Alexandra-Marie Quell").size(), 1u);
    EXPECT_EQ(labelsContaining(*showRow(size_t(rowOf(4))), "Alexandra-Marie").size(), 3u) << "three answers under the 15-character name";
}

} // namespace
} // namespace qh::test
