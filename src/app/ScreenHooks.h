#pragma once

#include "app/LmFaceBookListener.h"
#include "platform/stage/Node.h"

#include <string>

namespace qh {


// What the platform's answers reach on the screen on display. The shell knows no screen: each
// screen implements the interfaces of the answers it takes, and the entry points look the
// interface up on the screen on display.

// A framed story screen (the wall, the chats, the lists, the profile, the settings).
class StoryScreenHooks {
public:
    virtual ~StoryScreenHooks() = default;
    // A native dialog's answer: its tag and the button (1 = OK / Yes).
    virtual void onAlertSelected(int tag, int button) = 0;
    // A rewarded video was watched to the end.
    virtual void onRewardComplete() = 0;
    // A tapped local notification, handed on to the shell (the flag is not used).
    virtual void notificationLaunch(const std::string& aid, bool flag) = 0;
};

// The nickname screen: it takes dialog answers too, though it is not a story screen.
class LoginScreenHooks {
public:
    virtual ~LoginScreenHooks() = default;
    virtual void onAlertSelected(int tag, int button) = 0;
};

// Screens that start a social login (the nickname screen and the settings screen).
class SocialLoginHooks : public LmFaceBookListener {
public:
    virtual void onFacebookLoginSuccess(const std::string& name, const std::string& pictureUrl) = 0;
    virtual void onSuccessTwitterLogin(const std::string& userName, const std::string& iconUrl,
        const std::string& token, const std::string& secret) = 0;
};

// The screen on display: the running scene's child whose tag is the scene's own tag. Null with
// no running scene, no such child, or while a slide between scenes is in progress.
Node* screenOnDisplay();

// The screen on display when it implements Hooks, else null.
template<typename Hooks>
Hooks* screenOnDisplayAs()
{
    return dynamic_cast<Hooks*>(screenOnDisplay());
}

} // namespace qh
