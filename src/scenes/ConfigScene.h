#pragma once

#include "app/ScreenHooks.h"
#include "engine/ScreenRouter.h"
#include "scenes/BaseScene.h"
#include "scenes/SocialLoginFlow.h"

#include <functional>
#include <string>

namespace qh {

class Menu;
class MenuItem;
class ScrollView;

// The settings: social accounts, sharing and rating the app, the progress reset, the series'
// pages, the privacy policy, other apps, the credits and the version. Every question is a native
// yes/no dialog whose answer comes back to onAlertSelected.
class ConfigScene final : public BaseScene, public SocialLoginHooks {
public:
    static constexpr int kTag = ScreenRouter::TagFriendList; // shared with the friend list
    static constexpr float kContentHeight = 1199;
    enum DialogTag : int {
        TagTwitterAccount = 16,
        TagRate = 18,
        TagPrivacy = 19,
        TagReset = 21,
        TagShareApp = 100003,
        TagShareEndA = 100004,
        TagShareEndB = 100005,
    };

    static RefPtr<Scene> scene();
    static RefPtr<ConfigScene> create();
    // The settings screen on display, or null.
    static ConfigScene* getInstance();

    bool init() override;
    void onAlertSelected(int tag, int button) override;

    void onFacebookCheckID(const std::string& userId, const std::string& accessToken) override;
    void onFacebookLoginSuccess(const std::string& name, const std::string& pictureUrl) override;
    void onSuccessTwitterLogin(const std::string& userName, const std::string& iconUrl, const std::string& token,
        const std::string& secret) override;
    void loginFailed() override;
    void onSocialSuccess();
    void onSocialError(const std::string& message);

    // The marks follow the connected account: Twitter at type 1, Facebook at type 2.
    void updateCheckmark();
    bool twitterMarked() const;
    bool facebookMarked() const;

    void onMenuTwitter();
    void onMenuFacebook();
    void onShareButton();
    void onMenuReview();
    void onResetButton();
    void onVynFacebook();
    void onVynTwitter();
    void onWriterRecruit();
    void onMenuPrivacy();
    void onMenuAd(int kind);
    void ChangeSceneCredit();

    Menu* menu() const { return m_menu.get(); }

private:
    ConfigScene();
    RefPtr<MenuItem> createMenuButton(const std::string& label, float y, std::function<void()> handler);
    RefPtr<MenuItem> createAccountEntry(const char* image, float x, RefPtr<Node> marks[2], std::function<void()> handler);
    void addSeparator(Node& content, float y);
    void resetProgress();
    // A tap on an entry counts only when the list was not dragged.
    std::function<void(MenuItem&)> tapped(std::function<void()> handler);

    RefPtr<Menu> m_menu;
    RefPtr<Node> m_twitterMarks[2];
    RefPtr<Node> m_facebookMarks[2];
    SocialLoginFlow m_social;
};

} // namespace qh
