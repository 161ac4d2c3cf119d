#pragma once

#include "app/ScreenHooks.h"
#include "engine/ScreenRouter.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"
#include "scenes/SocialLoginFlow.h"

#include <string>
#include <string_view>

namespace qh {

class ProgressLayer;
class Sprite;

// The nickname screen: a typed nickname, or a connected Twitter or Facebook account, starts the
// story on the tutorial chat. While the nickname box is being edited the buttons ignore every
// touch (one beside the box only puts the keyboard away); the edit ending on a usable nickname
// starts the story at once.
class LoginScene final : public Layer,
                         public EditBoxDelegate,
                         public LoginScreenHooks,
                         public SocialLoginHooks {
public:
    static constexpr int kTag = ScreenRouter::TagOther;
    static constexpr int kOkButtonTag = 10;
    static constexpr int kProgressZ = 13;
    static constexpr int kTwitterAccountDialogTag = 16;
    static constexpr int kNameRefusedDialogTag = 17;
    static constexpr int kMaxNameCharacters = 15;
    static constexpr float kKeyboardDelay = 0.2f;
    static constexpr float kTwitterDelay = 1.0f;
    static constexpr const char* kNicknameKey = "player_name";
    static constexpr const char* kSocialNickname = "Anonymous";

    // Builds the screen in a new scene; both carry kTag.
    static RefPtr<Scene> scene();
    static RefPtr<LoginScene> create();

    bool init();

    // ---- platform answers
    void onAlertSelected(int tag, int button) override;
    void onFacebookCheckID(const std::string& userId, const std::string& accessToken) override;
    void onFacebookLoginSuccess(const std::string& name, const std::string& pictureUrl) override;
    void onSuccessTwitterLogin(const std::string& userName, const std::string& iconUrl, const std::string& token,
        const std::string& secret) override;
    void loginFailed() override;
    void onSocialSuccess();
    // The message is not shown to the player.
    void onSocialError(const std::string& message);

    // Adds the friend "Tutorial", saves the profile and opens the tutorial chat.
    void loginAndchangeScene();

    // The waiting overlay with its dimmed text look, unless one is shown.
    void showProgress(const std::string& text);
    void hideProgress();

    // ---- nickname box events
    void editingBegan(EditBox& box) override;
    void textChanged(EditBox& box, const std::string& text) override;
    void returnPressed(EditBox& box) override;
    void editingEnded(EditBox& box) override;

    bool onTouchBegan(Touch& touch) override;

    // Why a typed nickname cannot be used, in the player's language, or "" when it can (an empty
    // box needs no reason): letters, marks and digits of every script the face draws,
    // punctuation and spaces are accepted, ASCII as a whole; a name of spaces only, emoji and
    // other symbols are not.
    static std::string nameRefusal(std::string_view text);

    // ---- state the tests read
    EditBox* nameBox() const { return m_nameBox.get(); }
    bool isEditing() const { return m_editing; }
    bool isNameValid() const { return m_nameValid; }
    bool okLooksActive() const;
    ProgressLayer* progressLayer() const { return m_progress.get(); }
    int requestTag() const { return m_social.requestTag(); }

private:
    LoginScene();
    void setOkLook(bool active);
    static bool isUsableName(const std::string& text);
    static void storeNickname(const std::string& name);

    RefPtr<EditBox> m_nameBox;
    RefPtr<Sprite> m_okButton;
    RefPtr<ProgressLayer> m_progress;
    SocialLoginFlow m_social;
    Rect m_nameArea;
    Rect m_okArea;
    Rect m_twitterArea;
    Rect m_facebookArea;
    bool m_editing = false;
    bool m_nameValid = false;
    bool m_started = false;
};

} // namespace qh
