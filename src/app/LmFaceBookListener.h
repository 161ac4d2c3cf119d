#pragma once

#include <string>

namespace qh {

// Implemented by the screens that start a social login (nickname, settings, share dialog);
// the login entry points call whichever of them is on display. Both default to doing nothing.
class LmFaceBookListener {
public:
    virtual ~LmFaceBookListener() = default;

    // A Facebook user id is known; the token may be empty (the profile is then asked without one).
    virtual void onFacebookCheckID(const std::string& userId, const std::string& accessToken)
    {
        (void)userId;
        (void)accessToken;
    }
    virtual void loginFailed() { }
};

} // namespace qh
