/*
 * Answers share and login requests through hostentry, either at once or from the button of a
 * dialog handed to the DialogQueue. A login with a known account answers directly, while shares
 * and notices wait for the player's OK. The accounts are fixed at construction; the one state that
 * changes later is m_chosen, which carries a pick from the Twitter account dialog to the next
 * twitterButton call.
 */
#include "host/SocialSimulator.h"

#include "app/ServerSettings.h"
#include "foundation/UiText.h"
#include "host/DialogQueue.h"
#include "host/HostDevice.h"
#include "host/HostEntryPoints.h"
#include "host/HostLog.h"
#include "platform/core/Log.h"
#include "platform/json/OutsideJson.h"
#include "platform/storage/FileUtils.h"

#include <sys/stat.h>

namespace qh {

namespace {

constexpr size_t kTokenBytes = 20;
constexpr size_t kSecretBytes = 24;

bool exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// An absent key or a value that is not a string gives an empty string, so readAccounts needs no
// error path for single fields.
std::string text(const picojson::value& object, const char* key)
{
    const picojson::value& member = object.get(key);
    return member.is<std::string>() ? member.get<std::string>() : std::string();
}

} // namespace

SocialSimulator::SocialSimulator(HostLog& log, DialogQueue& dialogs, std::vector<HostTwitterAccount> twitter,
    HostFacebookAccount facebook, HostOptions::FacebookAnswer facebookAnswer)
    : m_log(log)
    , m_dialogs(dialogs)
    , m_twitter(std::move(twitter))
    , m_facebook(std::move(facebook))
    , m_facebookAnswer(facebookAnswer)
{
}

// Appends to twitter but replaces facebook, and leaves both as they came when the file cannot be
// read or is not a JSON object. The two keys are independent: one that is missing or of another
// type does not affect the other.
void SocialSimulator::readAccounts(const std::string& path, std::vector<HostTwitterAccount>& twitter, HostFacebookAccount& facebook)
{
    std::optional<std::string> bytes = readWholeFile(path, 1u << 20);
    if (!bytes) {
        logLine("SocialSimulator: no desktop accounts (%s unreadable)", path.c_str());
        return;
    }
    picojson::value root;
    std::string error = json::OutsideJson::parse(*bytes, root);
    if (!error.empty() || !root.is<picojson::object>()) {
        logLine("SocialSimulator: %s is not an object of accounts; none used", path.c_str());
        return;
    }
    if (root.get("twitter").is<picojson::array>()) {
        for (const picojson::value& item : root.get("twitter").get<picojson::array>()) {
            HostTwitterAccount account { text(item, "user"), text(item, "icon") };
            // The account choice and the login both work by user name, so an entry without one is
            // dropped; the icon may be empty.
            if (!account.user.empty())
                twitter.push_back(std::move(account));
        }
    }
    if (root.get("facebook").is<picojson::object>())
        facebook = { text(root.get("facebook"), "id"), text(root.get("facebook"), "name") };
}

void SocialSimulator::tweet(const std::string& token, const std::string& secret, const std::string& message, const std::string& image)
{
    if (token.empty() || secret.empty()) {
        m_log.line("twitter share refused: not signed in");
        // Nothing was posted, so the share has not ended: the answer only takes the screen's
        // waiting overlay away, and the share dialog stays for another choice.
        m_dialogs.show(HostDialog::createOk(uiText("Twitter is not connected on this desktop; nothing was posted."),
            [](int button) { hostentry::selectDialog(kShareRefusedTag, button); }));
        return;
    }
    m_log.line("twitter share: \"%s\"%s%s", message.c_str(), image.empty() ? "" : " with ", image.c_str());
    // A missing picture is only logged; the share is still shown as posted and ends in the usual
    // way.
    if (!image.empty() && !exists(image))
        logLine("SocialSimulator: the shared picture %s does not exist", image.c_str());
    m_dialogs.show(HostDialog::createOk(std::string(uiText("Posted to Twitter:")).append("\n\n").append(message),
        [](int button) { hostentry::selectDialog(kTwitterShareEndTag, button); }));
}

void SocialSimulator::facebookPost(const std::string& message, const std::string& image, const std::string& link)
{
    m_log.line("facebook share: \"%s\" link %s%s%s", message.c_str(), link.c_str(), image.empty() ? "" : " with ", image.c_str());
    if (!image.empty() && !exists(image))
        logLine("SocialSimulator: the shared picture %s does not exist", image.c_str());
    m_dialogs.show(HostDialog::createOk(std::string(uiText("Posted to Facebook:")).append("\n\n").append(message),
        [](int button) { hostentry::selectDialog(kFacebookShareEndTag, button); }));
}

void SocialSimulator::facebookLogin()
{
    // An empty id stands for no account, which also covers a facebook object in the file that has
    // no id.
    if (m_facebook.id.empty()) {
        m_log.line("facebook login: no desktop account");
        m_dialogs.show(HostDialog::createOk(uiText("No Facebook account is set up on this desktop."),
            [](int button) { hostentry::selectDialog(kHostNoticeTag, button); }));
        return;
    }
    m_log.line("facebook login as %s", m_facebook.id.c_str());
    // Nothing is put between endpoint and id, so the endpoint has to end in a slash: id 42 gives
    // the endpoint followed by 42/picture.
    if (m_facebookAnswer == HostOptions::FacebookAnswer::NameAndPicture)
        hostentry::facebookLoginSuccess2(m_facebook.name, ServerSettings::graphEndpoint() + m_facebook.id + "/picture");
    else
        hostentry::facebookLoginSuccess(m_facebook.id);
}

// With several accounts a sign-in takes two calls: the first shows the choice, whose answer sets
// m_chosen, and the second finds it set and signs in. Picking the second name sends button 2,
// stores 1 and so uses m_twitter[1].
void SocialSimulator::twitterButton()
{
    if (m_twitter.empty()) {
        m_log.line("twitter login: no desktop account");
        hostentry::selectDialog(kAccountChoiceTag, 0);
        return;
    }
    if (m_chosen && *m_chosen < m_twitter.size()) {
        // Copied and cleared before signing in, so one pick serves one login and a later press
        // asks again.
        size_t chosen = *m_chosen;
        m_chosen.reset();
        signInToTwitter(m_twitter[chosen]);
        return;
    }
    if (m_twitter.size() == 1) {
        signInToTwitter(m_twitter.front());
        return;
    }
    std::vector<std::string> names;
    for (const HostTwitterAccount& account : m_twitter)
        names.push_back("@" + account.user);
    m_dialogs.show(HostDialog::createChoice("Sign in to Twitter as", std::move(names), [this](int button) {
        // Stored before the answer goes out, because the screen may call twitterButton from within
        // selectDialog. Cancel is button 0 and stores nothing.
        if (button >= 1)
            m_chosen = static_cast<size_t>(button - 1);
        hostentry::selectDialog(kAccountChoiceTag, button);
    }));
}

void SocialSimulator::signInToTwitter(const HostTwitterAccount& account)
{
    m_log.line("twitter login as @%s", account.user.c_str());
    // An empty icon stays empty instead of becoming the bare server address.
    std::string icon = account.icon.empty() ? std::string() : ServerSettings::contentServerUrl() + "/" + account.icon;
    hostentry::twitterLoginSuccess(account.user, icon, HostDevice::randomHex(kTokenBytes), HostDevice::randomHex(kSecretBytes));
}

void SocialSimulator::noNetwork()
{
    m_log.line("connection check: no network");
    m_dialogs.show(HostDialog::createOk(uiText("No network connection.\nConnect to the internet and try again."),
        [](int button) { hostentry::selectDialog(kHostNoticeTag, button); }));
}

void SocialSimulator::facebookLogout()
{
    m_log.line("facebook logout");
}

void SocialSimulator::twitterLogout()
{
    // Drops a pick that no login has used yet, so it cannot decide the next sign-in.
    m_chosen.reset();
    m_log.line("twitter logout");
}

} // namespace qh
