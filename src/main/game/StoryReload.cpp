#include "StoryReload.h"

#include "main/story/FolderWatch.h"
#include "StoryChecker.h"

#include "engine/LmSenario.h"
#include "foundation/UiText.h"
#include "engine/StoryState.h"
#include "platform/core/Log.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/TextureCache.h"
#include "scenes/BaseScene.h"
#include "scenes/ConfigScene.h"
#include "scenes/FriendListScene.h"
#include "scenes/MessageListScene.h"
#include "scenes/NewsScene.h"
#include "scenes/PersonalScene.h"
#include "scenes/ProfileScene.h"
#include "scenes/WallScene.h"

#include <cstdio>
#include <filesystem>
#include <poll.h>

namespace qh::game {

namespace {

// Saves come in bursts (an editor's backup and the file, several files at once).
constexpr auto kSettle = std::chrono::milliseconds(100);

// The screen on display built anew on the reloaded story; nullptr for one the game has no
// factory for. Chats and profiles are chosen by the globals the screens keep.
RefPtr<Scene> sameScreenAgain()
{
    switch (static_cast<SceneIndexType>(_nowscene_)) {
    case SceneIndexType::Wall: return WallScene::scene();
    case SceneIndexType::FriendList: return FriendListScene::scene();
    case SceneIndexType::MessageList: return MessageListScene::scene();
    case SceneIndexType::News: return NewsScene::scene();
    case SceneIndexType::Personal: return PersonalScene::scene();
    case SceneIndexType::Config: return ConfigScene::scene();
    case SceneIndexType::Profile: return ProfileScene::scene(0);
    case SceneIndexType::None: break;
    }
    return nullptr;
}

} // namespace

StoryReload::StoryReload(std::string contentDir, std::string gameContentDir)
    : m_contentDir(std::move(contentDir))
    , m_gameContentDir(std::move(gameContentDir))
    , m_watch(std::make_unique<story::FolderWatch>(m_contentDir))
{
    if (m_watch->ok())
        std::fprintf(stderr, "quietholm: watching %s; the story is reloaded when a file changes\n", m_contentDir.c_str());
    else
        std::fprintf(stderr, "quietholm: cannot watch %s; --watch does nothing\n", m_contentDir.c_str());
}

StoryReload::~StoryReload() = default;

bool StoryReload::watching() const
{
    return m_watch->ok();
}

bool StoryReload::noteChanges()
{
    std::vector<story::FolderWatch::Change> changes = m_watch->readChanges();
    if (changes.empty())
        return false;
    for (const story::FolderWatch::Change& change : changes) {
        if (change.file.ends_with(".png") || change.file.ends_with(".jpg"))
            m_changedImages.insert(change.file);
    }
    m_pending = true;
    m_lastChange = std::chrono::steady_clock::now();
    return true;
}

void StoryReload::poll()
{
    if (!watching())
        return;
    noteChanges();
    if (m_pending && std::chrono::steady_clock::now() - m_lastChange >= kSettle)
        reload();
    // A screen change takes the overlay with the old scene: the problem stays in view.
    Scene* running = Director::instance().runningScene();
    if (!m_problem.empty() && running && (!m_overlay || m_overlay->parent() != running))
        showProblem();
}

bool StoryReload::waitForReload(std::chrono::seconds deadline)
{
    if (!watching())
        return false;
    auto until = std::chrono::steady_clock::now() + deadline;
    auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count(); };
    pollfd watch{m_watch->fd(), POLLIN, 0};
    while (!m_pending) {
        if (left() <= 0)
            return false;
        ::poll(&watch, 1, static_cast<int>(left()));
        noteChanges();
    }
    // Quiet for a moment before the story is read.
    while (::poll(&watch, 1, static_cast<int>(kSettle.count())) > 0 && left() > 0)
        noteChanges();
    bool loaded = reload();
    return loaded || !m_problem.empty();
}

bool StoryReload::reload()
{
    // Only under a story screen: during the start-up the story is being built, and the login
    // screens read it as they go.
    if (!BaseScene::getInstance() || !LmSenario::hasInstance() || LmSenario::getInstance()->isUpdating())
        return false;
    m_pending = false;
    // Checked as the game plays it: over its own content, which gives the pictures the folder lacks.
    storycheck::CheckResult check = storycheck::checkStory({m_contentDir, {}, m_gameContentDir});
    std::vector<storycheck::Problem> problems;
    for (storycheck::Problem& p : check.report.sorted()) {
        if (p.severity == storycheck::Severity::Error)
            problems.push_back(std::move(p));
    }
    if (!problems.empty()) {
        m_problem = problems.front().format();
        if (problems.size() > 1)
            m_problem.append("\n").append(uiText("({n} errors in all: quietholm-story-check lists them)", static_cast<long long>(problems.size())));
        std::fprintf(stderr, "quietholm: the story was not reloaded: %s\n", problems.front().format().c_str());
        showProblem();
        return false;
    }
    // The screens load pictures by name through the texture cache, which would keep the old ones.
    for (const std::string& image : m_changedImages) {
        TextureCache::instance().removeTextureForKey(image);
        TextureCache::instance().removeTextureForKey(std::filesystem::path(image).filename().string());
    }
    m_changedImages.clear();
    RefPtr<Scene> screen;
    LmSenario::getInstance()->save();
    LmSenario::deleteInstance();
    LmSenario* story = LmSenario::getInstance();
    story->initNewsFeedSetting();
    screen = sameScreenAgain();
    if (screen)
        Director::instance().replaceScene(screen);
    m_problem.clear();
    if (m_overlay) {
        m_overlay->removeFromParent();
        m_overlay = nullptr;
    }
    std::fprintf(stderr, "quietholm: the story was reloaded (%zu characters, %zu messages)\n",
        check.story ? check.story->characters.size() : 0, check.story ? check.story->messageCount() : 0);
    return true;
}

void StoryReload::showProblem()
{
    if (m_overlay)
        m_overlay->removeFromParent();
    Scene* running = Director::instance().runningScene();
    if (!running)
        return;
    // A band at the top: the screen below goes on working on the story as it was.
    Size visible = Director::instance().visibleSize();
    constexpr float kMargin = 20;
    std::string said = uiText("The story was not reloaded: fix this and save again.");
    said.append("\n\n").append(m_problem);
    auto text = Label::create(said, "sans-serif", 22,
        Size(visible.width - 2 * kMargin, 0));
    text->setColor(Color3B::white());
    const float height = text->contentSize().height + 2 * kMargin;
    auto band = ColorLayer::create(Color4B{110, 20, 20, 255}, Size(visible.width, height));
    band->setPosition(0, visible.height - height);
    text->setAnchorPoint(Vec2(0, 1));
    text->setPosition(kMargin, height - kMargin);
    band->addChild(text);
    band->setTag(kOverlayTag);
    running->addChild(band, 1000);
    m_overlay = band;
}

} // namespace qh::game
