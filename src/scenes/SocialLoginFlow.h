#pragma once

#include "platform/core/RefPtr.h"

#include <functional>
#include <memory>
#include <string>

namespace qh {

class Ref;
struct HttpResponse;

// The requests that follow a social login, shared by the nickname screen and the settings: the
// Graph profile (request tag 10) and picture (20) for Facebook, the icon (1) for Twitter. It
// stores the account's keys and icon file as they arrive and tells the screen how it ended.
class SocialLoginFlow {
public:
    enum RequestTag : int { None = -1, TwitterIcon = 1, GraphProfile = 10, FacebookPicture = 20 };
    static constexpr int kNameCharacters = 15;

    struct Ending {
        std::function<void()> success; // an icon was written: the account is connected
        std::function<void()> error; // the profile answer was not JSON
        std::function<void()> failed; // a request failed
    };

    // owner is kept alive while a request is out (the screen that asked).
    SocialLoginFlow(Ref* owner, Ending ending);

    void onFacebookCheckID(const std::string& userId, const std::string& accessToken);
    void onFacebookLoginSuccess(const std::string& name, const std::string& pictureUrl);
    void onSuccessTwitterLogin(const std::string& userName, const std::string& iconUrl, const std::string& token,
        const std::string& secret);
    int requestTag() const { return m_requestTag; }

    // The Graph addresses: endpoint + user id [+ "?access_token=..."], endpoint + user id + "/picture".
    static std::string profileUrl(const std::string& userId, const std::string& accessToken);
    static std::string pictureUrl(const std::string& userId);

private:
    void send(const std::string& url, int tag);
    void onHttpCallback(const HttpResponse& response);

    Ref* m_owner;
    Ending m_ending;
    int m_requestTag = None;
    // Outlives the flow's owner being rebuilt: a completion for a flow that is gone does nothing.
    std::shared_ptr<SocialLoginFlow*> m_self;
};

} // namespace qh
