#pragma once

// Chat screens on small stories of one character, "mira": the test writes the messages, the
// engine delivers them on the virtual clock, and the chat is opened as the message list opens it.

#include "SceneTestSupport.h"

#include "engine/LmAvatar.h"
#include "engine/LmNewsFeed.h"
#include "platform/stage/TableView.h"
#include "scenes/MessageListScene.h"
#include "scenes/PersonalScene.h"

#include <string>

namespace qh::test {

class ChatTest : public SceneTest {
protected:
    // "mira" with the given profile members (after the fixed ones) and message list.
    void writeMira(const std::string& body, const std::string& profile = "")
    {
        useOwnContent();
        writeContent("scenariolist", R"(["mira"])");
        std::string members = R"("scenario":"mira","name":"Mira","proficon":"june_icon.png","messageBg":"june_chat.png","fg":[113])";
        if (!profile.empty())
            members += "," + profile;
        writeContent("mira.scro", "{\"profile\":{" + members + "},\"body\":" + body + "}");
    }
    // Mira as a gossip (type 3, cidx 300) whose first message offers three options.
    void writeGossip()
    {
        writeMira(R"([
        {"idx":0,"message":"Psst. Did you hear what happened at the town hall last night?","select":[
         {"reply":"Tell me everything!"},{"reply":"Was it about the mayor's hat?"},{"reply":"I'd rather not gossip."}]}])",
            R"("cidx":300)");
    }
    // Messages idx first.. first + count - 1 that follow each other a second apart.
    static std::string fillers(int first, int count)
    {
        std::string out;
        for (int i = first; i < first + count; ++i) {
            out += R"({"idx":)" + std::to_string(i) + R"(,"message":"Note number )" + std::to_string(i)
                + R"( from Mira.","wait":1},)";
        }
        return out;
    }

    // The engine started, mira opened and everything due within seconds delivered.
    LmSenario& deliver(int seconds)
    {
        LmSenario* story = LmSenario::hasInstance() ? LmSenario::getInstance() : nullptr;
        if (!story) {
            // A fresh game starts the tutorial; these stories have none.
            story = &startStory();
            _tutorialProgress_ = kTutorialFinished;
        }
        story->checkOpenScenario();
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            story->checkAndAdvancedScenario();
        }
        return *story;
    }
    LmAvatar& mira() { return *LmSenario::getInstance()->getAvatar("mira"); }

    // Opened from the message list, as a player does (the newest entries, a slide from the right).
    PersonalScene& openChat(int prevscene = int(SceneIndexType::MessageList))
    {
        show(MessageListScene::scene());
        _personalId_ = "mira";
        _prevscene_ = prevscene;
        screen<BaseScene>()->makeTransitionPersonalScene(TransitionStyle::kPlain);
        stepSeconds(0.3f);
        PersonalScene* chat = screen<PersonalScene>();
        EXPECT_NE(chat, nullptr);
        return *chat;
    }
    PersonalScene& chat()
    {
        PersonalScene* shown = screen<PersonalScene>();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    // The read mark drawn in the row of the entry at index, or "" when the row shows none.
    std::string readMarkOf(size_t entryIndex)
    {
        PersonalScene& c = chat();
        size_t row = entryIndex - size_t(_personal_list_first_index_);
        RefPtr<TableViewCell> cell = c.table()->cellAtIndex(row);
        if (!cell)
            return "not in view";
        for (Label* label : labelsContaining(*cell, "ead")) {
            if (label->string() == "Read" || label->string() == "Unread")
                return label->string();
        }
        return "";
    }
    // Where the row of the entry at index is on screen (its bottom, design space).
    float rowBottom(size_t entryIndex)
    {
        PersonalScene& c = chat();
        RefPtr<TableViewCell> cell = c.table()->cellAtIndex(entryIndex - size_t(_personal_list_first_index_));
        return cell ? cell->worldBoundingBox().minY() : -9999;
    }
    // A drag in screenshot coordinates, one move per frame.
    void drag(Vec2 from, Vec2 to, int frames, bool release = true)
    {
        Director::instance().touchBegan(atScreen(from.x, from.y));
        step(1);
        for (int i = 1; i <= frames; ++i) {
            Vec2 p = from + (to - from) * (float(i) / float(frames));
            Director::instance().touchMoved(atScreen(p.x, p.y));
            step(1);
        }
        if (release) {
            Director::instance().touchEnded(atScreen(to.x, to.y));
            step(1);
        }
    }
    // Text typed into the box that has the keyboard, then Return.
    void typeAndReturn(const std::string& text)
    {
        Director::instance().textInput(text);
        Director::instance().keyDown(Key::Return, KeyModifier::None);
        step(1);
    }
};

} // namespace qh::test
