#pragma once

#include "host/HostOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace qh {

class DialogQueue;
class HostLog;

// Sharing and the social logins, simulated on the desktop and answered through the entry points
// as the phone's social layer would answer.
//
// - A share shows what was posted in a one-button dialog; its OK ends the share: tag 100004
//   after Facebook, 100005 after Twitter (the screens treat both alike). Twitter without a
//   token and secret posts nothing, says so, and answers kShareRefusedTag: a failure is not
//   reported as a share.
// - facebookLogin answers ndkFacebookLoginSuccess(user id), or with FacebookAnswer::
//   NameAndPicture ndkFacebookLoginSuccess2(name, graph endpoint + id + "/picture").
// - onTwitterButton with one desktop account answers ndkTwitterLoginSuccess(user, icon address,
//   token, secret) with a fresh random token and secret. With several it first shows the
//   account choice and answers ndkSelectDialog(16, position + 1), or (16, 0) for Cancel; the
//   screen then calls onTwitterButton again and the chosen account signs in. With none it
//   answers (16, 0). The icon address is on the content server.
// - Without a network the connection check that comes before either login says so in a
//   one-button dialog, whose OK answers the host notice tag: the waiting screen hides its overlay.
class SocialSimulator {
public:
    static constexpr int kFacebookShareEndTag = 100004;
    static constexpr int kTwitterShareEndTag = 100005;
    static constexpr int kAccountChoiceTag = 16;
    // The answer to a host notice that belongs to no screen (any screen just hides its overlay).
    static constexpr int kHostNoticeTag = 100100;
    static constexpr int kShareRefusedTag = kHostNoticeTag;

    SocialSimulator(HostLog& log, DialogQueue& dialogs, std::vector<HostTwitterAccount> twitter, HostFacebookAccount facebook,
        HostOptions::FacebookAnswer facebookAnswer);

    void tweet(const std::string& token, const std::string& secret, const std::string& text, const std::string& image);
    void facebookPost(const std::string& text, const std::string& image, const std::string& link);
    void facebookLogin();
    void twitterButton();
    // The connection check found no network (the login it guards does not start).
    void noNetwork();
    void facebookLogout();
    void twitterLogout();

    // The accounts read from the content's host/social.json (empty lists when it is missing).
    static void readAccounts(const std::string& path, std::vector<HostTwitterAccount>& twitter, HostFacebookAccount& facebook);

    const std::vector<HostTwitterAccount>& twitterAccounts() const { return m_twitter; }
    std::optional<size_t> chosenTwitterAccount() const { return m_chosen; }

private:
    void signInToTwitter(const HostTwitterAccount& account);

    HostLog& m_log;
    DialogQueue& m_dialogs;
    std::vector<HostTwitterAccount> m_twitter;
    HostFacebookAccount m_facebook;
    HostOptions::FacebookAnswer m_facebookAnswer;
    std::optional<size_t> m_chosen;
};

} // namespace qh
