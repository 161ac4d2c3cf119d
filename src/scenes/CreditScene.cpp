/*
 * Rolls the credits upwards over a black screen and returns to the settings when the back area is
 * touched. init reads the text file, splits it into lines and gives each its own label under one
 * node, with headings in bold. A single move of that node then scrolls them all, so no label is
 * animated by itself.
 */
#include "scenes/CreditScene.h"

#include "app/AppGlobals.h"
#include "engine/StoryState.h"
#include "platform/core/Log.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/MoveTo.h"
#include "platform/stage/Sprite.h"
#include "platform/storage/FileUtils.h"
#include "scenes/ConfigScene.h"
#include "scenes/SceneArt.h"
#include "scenes/SceneGlobals.h"
#include "foundation/UiText.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qh {

namespace {

// Role titles, then the five team names of our credits (between hyphens).
constexpr std::array<std::string_view, 22> kHeadings = {
    "Scenario & Puzzle Creator", "Supervisor", "Producer", "Director", "Planner", "Programmers", "Designers",
    "Special Thanks", "Quality Assurance", "Executive Producer", "Localization", "Puzzle Creators", "Cast",
    "Illustration", "Graphics", "Puzzle Creation", "Scenario",
    "-Quietholm Team-", "-Story Team-", "-Art Team-", "-Engineering Team-", "-Test Team-",
};

} // namespace

RefPtr<Scene> CreditScene::scene()
{
    return sceneWithLayer(create(), kTag);
}

RefPtr<CreditScene> CreditScene::create()
{
    RefPtr<CreditScene> layer(new CreditScene);
    layer->init();
    return layer;
}

// Splits at each line feed and keeps empty lines, which become gaps in the roll. "a\n\nb\n" gives
// "a", "" and "b": a final line feed adds no extra line, and an empty text gives none.
std::vector<std::string> CreditScene::creditLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The whole line must match, so a title with a trailing space is set as ordinary text.
bool CreditScene::isHeading(const std::string& line)
{
    // A language layer's credits use the table's titles.
    return std::any_of(kHeadings.begin(), kHeadings.end(), [&](std::string_view h) { return line == h || line == uiText(h); });
}

bool CreditScene::init()
{
    const Size screen = Director::instance().visibleSize();
    const float h = screen.height;
    const float cx = WIN_CENTER_X;
    setContentSize(screen);
    addChild(ColorLayer::create(Color4B { 0, 0, 0, 255 }));
    if (auto header = cutoutSprite("header_bar", { 0.5f, 1 }, { cx, h }))
        addChild(header, 2);
    if (auto back = backButton("back_button", { 10, h - 52 }))
        addChild(back, 5);
    // Spans x 10 to 118 and y h - 120 to h - 52 in this layer's own space, which is why
    // onTouchBegan converts the touch before testing it.
    m_backArea = Rect(10, h - 120, 108, 68);

    m_roll = Node::create();
    m_roll->setPosition(0, 0);
    addChild(m_roll, 1, kRollTag);
    auto text = FileUtils::instance().getStringFromFile(FileUtils::instance().fullPathForFilename(kCreditsFile));
    if (!text)
        logLine("CreditScene: %s cannot be read; the credits are empty", kCreditsFile);
    std::vector<std::string> lines = creditLines(text.value_or(""));
    const float rowHeight = float(FONT_HEIGHT_MIDDLE_2);
    for (size_t r = 0; r < lines.size(); ++r) {
        auto label = Label::create(lines[r], isHeading(lines[r]) ? "CourierNewPS-BoldMT" : "Courier New", 26);
        label->setColor(Color3B::white());
        // Row 0 lies at the node's origin and the others below it, so the text starts at the
        // bottom edge and continues off screen.
        label->setPosition(cx, -float(r) * rowHeight);
        m_roll->addChild(label, 3);
    }
    setTouchEnabled(true);
    // The distance grows with the number of lines, but the time is fixed, so longer credits roll
    // faster. With h 960, rows of 30 and 10 lines the node stops at 814 + 300 = 1114, which leaves
    // the last label, at -270, at 844.
    m_roll->runAction(MoveTo::create(kRollSeconds, Vec2(0, h - 146 + rowHeight * float(lines.size()))));
    return true;
}

// Claims only touches in the back area; others are turned down and do not disturb the roll.
bool CreditScene::onTouchBegan(Touch& touch)
{
    if (m_backArea.containsPoint(convertToNodeSpace(touch.location))) {
        // As the settings' own transition does: the wall forgets its pages.
        _wallpage_ = 0;
        _wallScrollOffset_ = 0;
        Director::instance().replaceScene(ConfigScene::scene());
        return true;
    }
    return false;
}

} // namespace qh
