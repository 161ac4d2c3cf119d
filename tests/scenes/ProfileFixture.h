#pragma once

// The profile on small stories of its own ("mira" and "noor") or on the sample story, opened as
// the friend list opens it, with helpers to reach a row and tap inside it.

#include "SceneTestSupport.h"

#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"
#include "platform/stage/TableView.h"
#include "scenes/FriendListScene.h"
#include "scenes/ProfileScene.h"
#include "scenes/SceneGlobals.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace qh::test {

class ProfileFixture : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        for (int i = 1; i <= 12; ++i) {
            RefPtr<LmGayaInfo> info(new LmGayaInfo);
            info->index = i;
            char icon[32];
            std::snprintf(icon, sizeof icon, "gaya_%02d.png", i);
            info->icon = icon;
            _gayainfos_.push_back(info);
        }
    }

    // Two characters: "mira" with the given messages and "noor" with noorBody; nothing is
    // delivered yet. Posts that should not be answerable carry a long "wait".
    LmSenario& storyWith(const std::string& miraBody, const std::string& noorBody = "[]", const std::string& miraProfile = "")
    {
        useOwnContent();
        writeList({ "mira", "noor" });
        std::string mira = R"("proficon":"june_icon.png","profileBg":"june_profile.png","extraparam1":"mira.h",)"
                           R"("profile":"Baker on the square.")";
        if (!miraProfile.empty())
            mira += "," + miraProfile;
        writeScenario("mira", mira, miraBody);
        writeScenario("noor", R"("proficon":"sal_icon.png","profileBg":"sal_profile.png")", noorBody);
        LmSenario& story = startStory();
        // A new profile starts the tutorial; these stories are played after it.
        _tutorialProgress_ = kTutorialFinished;
        _savedataProfile_->setString("player_name", "Robin");
        return story;
    }
    // Delivers the character's messages in this order, ten seconds apart.
    void deliver(LmSenario& story, const std::string& aid, const std::vector<int>& ids)
    {
        for (int id : ids) {
            clock.advance(10);
            story.applyNextScenario(aid, id);
        }
    }
    // n plain posts, "post 0" (oldest) to "post n-1", from index first on.
    static std::string plainPosts(int n, int first = 0)
    {
        std::string body;
        for (int i = first; i < first + n; ++i) {
            const std::string id = std::to_string(i);
            if (i > first)
                body += ',';
            body += R"({"idx":)";
            body += id;
            body += R"(,"wall":1,"wait":100000,"message":"post )";
            body += id;
            body += "\"}";
        }
        return body;
    }

    // A JSON array of the given messages.
    static std::string array(const std::string& items)
    {
        std::string out = "[";
        out += items;
        out += "]";
        return out;
    }

    // Opened from the friend list, as a player does.
    ProfileScene& openProfile(const std::string& aid, int prevscene = int(SceneIndexType::FriendList))
    {
        show(FriendListScene::scene());
        _personalId_ = aid;
        _prevscene_ = prevscene;
        screen<BaseScene>()->makeTransitionProfileScene(FriendListScene::kTag);
        stepSeconds(0.3f);
        return profile();
    }
    ProfileScene& profile()
    {
        ProfileScene* shown = screen<ProfileScene>();
        if (!shown)
            throw std::runtime_error("no profile on display");
        return *shown;
    }
    TableView& table() { return *profile().table(); }

    // Scrolls the row fully into view (as far as the list allows) and returns its cell.
    TableViewCell* showRow(size_t row)
    {
        TableView& t = table();
        Rect rect = t.cellRect(row);
        float offset = std::clamp(t.viewSize().height - rect.maxY(), t.minContainerOffset().y, t.maxContainerOffset().y);
        t.setContentOffset(Vec2(0, offset));
        return t.cellAtIndex(row).get();
    }
    // Taps a point given in the row's cell coordinates (y up from its bottom), scrolled into the
    // middle of the view as far as the list allows.
    void tapInRow(size_t row, Vec2 inCell)
    {
        TableView& t = table();
        const float y = t.cellRect(row).minY() + inCell.y;
        t.setContentOffset(Vec2(0, std::clamp(t.viewSize().height / 2 - y, t.minContainerOffset().y, t.maxContainerOffset().y)));
        TableViewCell* cell = t.cellAtIndex(row).get();
        ASSERT_NE(cell, nullptr);
        Vec2 world = cell->convertToWorldSpace(inCell);
        tapAt(world.x, 960 - world.y);
    }
    size_t headerRow() { return profile().rows().size() - 1; }
    // The profile row of the character's message idx, or -1.
    int rowOf(const std::string& aid, int idx)
    {
        const auto& rows = profile().rows();
        for (size_t i = 0; i < profile().postRowCount(); ++i) {
            if (rows[i]->aid == aid && rows[i]->idx == idx)
                return static_cast<int>(i);
        }
        return -1;
    }
    static LmNewsFeed& postOf(const std::string& aid, int idx)
    {
        for (const auto& post : _newsfeeds_) {
            if (post->aid == aid && post->idx == idx)
                return *post;
        }
        throw std::runtime_error("no post " + aid + ":" + std::to_string(idx));
    }
    void tapCommentButton(const std::string& aid, int idx)
    {
        const int row = rowOf(aid, idx);
        ASSERT_GE(row, 0);
        showRow(size_t(row));
        const Rect button = postOf(aid, idx).layoutScratch().buttons[0];
        tapInRow(size_t(row), Vec2(button.midX(), button.midY()));
    }
    // Where the row's top is, in screenshot coordinates.
    float rowTopOnScreen(size_t row)
    {
        TableView& t = table();
        Vec2 world = t.container()->convertToWorldSpace(Vec2(0, t.cellRect(row).maxY()));
        return 960 - world.y;
    }
    // The top of the table's view, in screenshot coordinates.
    float viewTopOnScreen()
    {
        TableView& t = table();
        return 960 - t.convertToWorldSpace(Vec2(0, t.viewSize().height)).y;
    }
};

} // namespace qh::test
