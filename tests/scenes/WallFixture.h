#pragma once

// The wall on small stories of its own: one character whose posts a test delivers one by one, the
// crowd commenters of the game, and helpers to reach a row's cell and tap inside it.

#include "SceneTestSupport.h"

#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "platform/stage/TableView.h"
#include "scenes/SceneGlobals.h"
#include "scenes/WallScene.h"

#include <string>
#include <vector>

namespace qh::test {

class WallFixture : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        _tutorialProgress_ = kTutorialFinished;
        for (int i = 1; i <= 12; ++i) {
            RefPtr<LmGayaInfo> info(new LmGayaInfo);
            info->index = i;
            char icon[32];
            std::snprintf(icon, sizeof icon, "gaya_%02d.png", i);
            info->icon = icon;
            _gayainfos_.push_back(info);
        }
        bridge.answer(kSceneBridge, "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
        bridge.answer(kSceneBridge, "launchUrl", "(Ljava/lang/String;)V");
    }

    // A story of one character, "mira", with the given messages (a JSON array); nothing is
    // delivered yet. Posts that should not be answerable carry a long "wait", so nothing else
    // falls due while a test runs.
    LmSenario& storyWith(const std::string& body, const std::string& player = "Robin")
    {
        if (!m_ownContent)
            useOwnContent();
        m_ownContent = true;
        writeContent("scenariolist", R"(["mira"])");
        writeContent("mira.scro",
            R"({"profile":{"scenario":"mira","name":"Mira Holt","proficon":"june_icon.png","cidx":101},"body":)" + body + "}");
        LmSenario& story = startStory();
        // A new profile starts the tutorial; these stories are played after it.
        _tutorialProgress_ = kTutorialFinished;
        if (_savedataProfile_)
            _savedataProfile_->setString("player_name", player);
        return story;
    }
    // Delivers mira's messages in this order, ten seconds apart.
    void deliver(LmSenario& story, const std::vector<int>& ids)
    {
        for (int id : ids) {
            clock.advance(10);
            story.applyNextScenario("mira", id);
        }
    }
    // n plain posts, "post 0" (oldest) to "post n-1".
    static std::string plainPosts(int n)
    {
        std::string body = "[";
        for (int i = 0; i < n; ++i)
            body += (i ? "," : "") + std::string(R"({"idx":)") + std::to_string(i) + R"(,"wall":1,"wait":100000,"message":"post )"
                + std::to_string(i) + "\"}";
        return body + "]";
    }

    WallScene& wall()
    {
        WallScene* shown = screen<WallScene>();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    TableView& table() { return *wall().table(); }
    // Scrolls the row fully into view (as far as the list allows) and returns its cell.
    TableViewCell* showRow(size_t row)
    {
        TableView& t = table();
        Rect rect = t.cellRect(row);
        float offset = t.viewSize().height - rect.maxY();
        offset = std::clamp(offset, t.minContainerOffset().y, t.maxContainerOffset().y);
        t.setContentOffset(Vec2(0, offset));
        return t.cellAtIndex(row).get();
    }
    // Taps a point given in the row's cell coordinates (y up from its bottom).
    void tapInRow(size_t row, Vec2 inCell)
    {
        TableViewCell* cell = showRow(row);
        ASSERT_NE(cell, nullptr);
        Vec2 world = cell->convertToWorldSpace(inCell);
        tapAt(world.x, 960 - world.y);
    }
    // The row of _walls_ holding the post of mira's message idx, or -1.
    static int rowOf(int idx)
    {
        for (size_t i = 0; i < _walls_.size(); ++i) {
            if (_walls_[i]->isPost && _walls_[i]->idx == idx)
                return static_cast<int>(i);
        }
        return -1;
    }
    static LmNewsFeed& postOf(int idx)
    {
        for (const auto& post : _newsfeeds_) {
            if (post->idx == idx)
                return *post;
        }
        throw std::runtime_error("no post " + std::to_string(idx));
    }
    // Texts of the visible labels under a node, in drawing order.
    static std::vector<std::string> texts(Node& node)
    {
        std::vector<std::string> out;
        for (Label* label : labelsContaining(node, ""))
            out.push_back(label->string());
        return out;
    }
    void tapCommentButton(int idx)
    {
        int row = rowOf(idx);
        ASSERT_GE(row, 0);
        showRow(size_t(row));
        const Rect button = postOf(idx).layoutScratch().buttons[0];
        tapInRow(size_t(row), Vec2(button.midX(), button.midY()));
    }
    void typeText(const std::string& text) { Director::instance().textInput(text); }
    void pressReturn() { Director::instance().keyDown(Key::Return, KeyModifier::None); }

private:
    bool m_ownContent = false;
};

} // namespace qh::test
