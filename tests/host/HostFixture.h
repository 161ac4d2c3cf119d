#pragma once

#include "app/DeviceAccess.h"
#include "app/NativeEntryPoints.h"
#include "app/ScreenHooks.h"
#include "app/ServerSettings.h"
#include "host/DesktopHost.h"
#include "host/UrlLauncher.h"
#include "platform/bridge/MethodTable.h"
#include "platform/core/Clock.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/stage/Director.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"
#include "platform/storage/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qh::test {

// The screen on display as the entry points find it: it records what reaches it, and takes
// every touch that gets past the host's panels.
class ProbeScreen : public Layer, public StoryScreenHooks, public SocialLoginHooks {
public:
    static RefPtr<ProbeScreen> create() { return RefPtr<ProbeScreen>(new ProbeScreen); }

    void onAlertSelected(int tag, int button) override { alerts.emplace_back(tag, button); }
    void onRewardComplete() override { ++rewards; }
    void notificationLaunch(const std::string&, bool) override { }
    // Both values are joined by a bar so that a test compares one string; an empty token leaves
    // the bar at the end, as in "100000001|".
    void onFacebookCheckID(const std::string& userId, const std::string& token) override { facebookIds.push_back(userId + "|" + token); }
    void onFacebookLoginSuccess(const std::string& name, const std::string& pictureUrl) override
    {
        facebookLogins.push_back(name + "|" + pictureUrl);
    }
    void onSuccessTwitterLogin(const std::string& user, const std::string& iconUrl, const std::string& token,
        const std::string& secret) override
    {
        twitterLogins.push_back({ user, iconUrl, token, secret });
    }
    // Returning true claims the touch. A count that stays at 0 after a tap therefore means a panel
    // above swallowed it.
    bool onTouchBegan(Touch&) override
    {
        ++touches;
        return true;
    }

    std::vector<std::pair<int, int>> alerts;
    int rewards = 0;
    int touches = 0;
    std::vector<std::string> facebookIds;
    std::vector<std::string> facebookLogins;
    std::vector<std::vector<std::string>> twitterLogins;

private:
    // The screen has to listen for touches, or the tests' zero counts would hold even with no
    // panel in the way.
    ProbeScreen() { setTouchEnabled(true); }
};

// A fresh director with the probe screen on display, a writable directory of its own, the
// sample content's host folder, and the opener replaced by a script that records its arguments.
class HostTest : public ::testing::Test {
protected:
    static constexpr int kScreenTag = 37;

    void SetUp() override
    {
        MethodTable::instance().unregisterAll();
        DeviceAccess::resetCacheForTesting();
        // Work left over from an earlier test must not reach this test's screen or handlers.
        MainThreadQueue::instance().drain();
        FileUtils::instance().setWritablePath(m_dir.path() + "/");
        SettingsStore::instance().setFilePath(m_dir.file("settings.json"));
        CredentialStore::instance().setDirectory(m_dir.path() + "/");
        Director::instance().reset();
        // The backend goes in after the reset and before the first scene, which needs it to step a
        // frame.
        ASSERT_TRUE(Director::instance().setBackend(std::make_unique<HeadlessBackend>()));
        showProbeScreen();
        // This handler and the next capture the fixture, so TearDown has to replace them before it
        // is destroyed.
        NativeEntryPoints::setNotificationHandler([this](const std::string& aid) { launched.push_back(aid); });
        NativeEntryPoints::setInPlayHandler([this](std::vector<uint8_t> icon, std::string name, int id) {
            inPlay.push_back({ std::string(icon.begin(), icon.end()), name, std::to_string(id) });
        });
        // Appends the number of arguments, then each argument on its own line: one address gives
        // "1" and the address, while an address split in two would start with "2".
        m_dir.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + m_dir.file("opened.txt") + "'\n");
        // Without the execute permission the host could not start the script.
        std::filesystem::permissions(m_dir.file("opener.sh"), std::filesystem::perms::owner_all);
        options.contentDirectory = std::string(QH_SOURCE_ROOT) + "/content/";
        options.urlOpener = m_dir.file("opener.sh");
    }
    void TearDown() override
    {
        // Openers still running write into the temporary directory, so they must end before it
        // goes. A host without a platform is not asked.
        if (DesktopHost* host = DesktopHost::instance(); host && host->options().platform == HostOptions::Platform::Desktop)
            host->launcher().waitForChildren();
        DesktopHost::uninstall();
        MainThreadQueue::instance().drain();
        NativeEntryPoints::setNotificationHandler({});
        NativeEntryPoints::setInPlayHandler({});
        Director::instance().reset();
        ServerSettings::setContentServerUrl("");
        DeviceAccess::resetCacheForTesting();
    }

    // Replaces the screen member as well as the scene; a test that wants to look at the earlier
    // probe must keep its own reference.
    void showProbeScreen()
    {
        auto scene = Scene::create();
        scene->setTag(kScreenTag);
        screen = ProbeScreen::create();
        scene->addChild(screen, 0, kScreenTag);
        Director::instance().runWithScene(scene);
        frames(1);
    }
    // May be called repeatedly in one test, after changing options, with no uninstall between.
    DesktopHost& install() { return DesktopHost::install(options); }
    void frames(int count) { Director::instance().stepFrames(count); }
    // Game time, stepped (the director's frames are 1/60 s).
    void seconds(float duration) { frames(static_cast<int>(duration * 60 + 0.5f)); }
    void tap(float x, float y)
    {
        Director::instance().tap(Vec2(x, y));
        frames(1); // the answer is queued for the next frame
    }

    TempDir m_dir;
    HostOptions options;
    RefPtr<ProbeScreen> screen;
    std::vector<std::string> launched;
    std::vector<std::vector<std::string>> inPlay; // icon bytes, name, id
};

} // namespace qh::test
