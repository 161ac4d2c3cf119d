/*
 * Finishes a social login by storing the account's name and picture, then reports through one of
 * the callbacks in m_ending. Each entry point saves what it was given and sends a request;
 * onHttpCallback uses m_requestTag to tell which answer arrived and either ends the flow or sends
 * the next request. The Twitter path needs one request for the icon, while a Facebook login that
 * starts from an ID first fetches the profile and then the picture.
 */
#include "scenes/SocialLoginFlow.h"

#include "app/ServerSettings.h"
#include "app/SocialAccountManager.h"
#include "foundation/TextUtils.h"
#include "platform/core/Log.h"
#include "platform/json/Document.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/SettingsStore.h"

namespace qh {

namespace {

constexpr const char* kImageEnableKey = "twitter_login_user_image_enable";
constexpr int kTwitterType = 1;
constexpr int kFacebookType = 2;

std::string cut(const std::string& text)
{
    return getStringInLength(text, 0, SocialLoginFlow::kNameCharacters);
}

} // namespace

SocialLoginFlow::SocialLoginFlow(Ref* owner, Ending ending)
    : m_owner(owner)
    , m_ending(std::move(ending))
    , m_self(std::make_shared<SocialLoginFlow*>(this))
{
}

std::string SocialLoginFlow::profileUrl(const std::string& userId, const std::string& accessToken)
{
    // The ID follows the endpoint directly, so the endpoint has to bring its own trailing
    // separator.
    std::string url = ServerSettings::graphEndpoint() + urlEncode(userId);
    if (!accessToken.empty())
        url += "?access_token=" + urlEncode(accessToken);
    return url;
}

std::string SocialLoginFlow::pictureUrl(const std::string& userId)
{
    return ServerSettings::graphEndpoint() + urlEncode(userId) + "/picture";
}

void SocialLoginFlow::onFacebookCheckID(const std::string& userId, const std::string& accessToken)
{
    auto& settings = SettingsStore::instance();
    // Has to be stored before the request, because the GraphProfile step reads the ID back from
    // the settings to build the picture address.
    settings.setStringForKey(SocialAccountManager::kFacebookUidKey, userId);
    settings.flush();
    send(profileUrl(userId, accessToken), GraphProfile);
}

void SocialLoginFlow::onFacebookLoginSuccess(const std::string& name, const std::string& pictureUrl)
{
    auto& settings = SettingsStore::instance();
    settings.setStringForKey(SocialAccountManager::kFacebookNameKey, cut(name));
    settings.flush();
    send(pictureUrl, FacebookPicture);
}

void SocialLoginFlow::onSuccessTwitterLogin(const std::string& userName, const std::string& iconUrl,
    const std::string& token, const std::string& secret)
{
    auto& settings = SettingsStore::instance();
    settings.setStringForKey(SocialAccountManager::kTwitterNameKey, cut(userName));
    settings.setStringForKey(SocialAccountManager::kTwitterUrlKey, iconUrl);
    settings.flush();
    // Credentials go to the protected store only, never to the settings file or the log.
    SocialAccountManager::setTwitterCredentials(token, secret);
    send(iconUrl, TwitterIcon);
}

void SocialLoginFlow::send(const std::string& url, int tag)
{
    // The flow remembers a single tag, so only one request may be under way at a time; a second
    // send would make the first answer be handled as the wrong kind.
    m_requestTag = tag;
    HttpRequest request;
    request.url = url;
    request.tag = "social";
    // Captured by the callback, this keeps the owner alive until the request is done with it.
    RefPtr<Ref> keepAlive(m_owner);
    std::weak_ptr<SocialLoginFlow*> self = m_self;
    HttpClient::instance().send(std::move(request), [keepAlive, self](const HttpResponse& response) {
        if (auto flow = self.lock())
            (*flow)->onHttpCallback(response);
    });
}

void SocialLoginFlow::onHttpCallback(const HttpResponse& response)
{
    // A failed request ends the chain. Names and IDs saved earlier stay in the settings, but the
    // social type is left unchanged.
    if (!response.succeeded) {
        logLine("SocialLoginFlow: request %d failed (status %ld)", m_requestTag, response.statusCode);
        if (m_ending.failed)
            m_ending.failed();
        return;
    }
    auto& settings = SettingsStore::instance();
    // Built from the byte range, so zero bytes inside an image do not cut it short.
    std::string body(response.body.begin(), response.body.end());
    switch (m_requestTag) {
    case TwitterIcon:
        // The icon has to be on disk before the settings below switch the account type to Twitter
        // and enable the image.
        if (!atomicReplaceFile(SocialAccountManager::getTwitterIconPath(), body)) {
            if (m_ending.failed)
                m_ending.failed();
            return;
        }
        settings.setBoolForKey(kImageEnableKey, true);
        settings.setIntegerForKey(SocialAccountManager::kSocialTypeKey, kTwitterType);
        settings.flush();
        if (m_ending.success)
            m_ending.success();
        return;
    case GraphProfile: {
        json::Document document = json::Document::parse(body);
        // An answer that arrives but cannot be used calls error, unlike a failed request or file
        // write, which calls failed.
        if (!document.ok() || !document.root().isObject()) {
            logLine("SocialLoginFlow: the Graph profile answer is not a JSON object");
            if (m_ending.error)
                m_ending.error();
            return;
        }
        const json::Node* name = document.root().find("name");
        // A missing or non-string name is replaced by the literal "name"; an empty string is kept
        // as it is.
        std::string text = name && name->isString() ? std::string(name->stringValue()) : std::string("name");
        settings.setStringForKey(SocialAccountManager::kFacebookNameKey, cut(text));
        settings.flush();
        // The flow is not finished here: this sets the tag to FacebookPicture, and the ending is
        // called when that answer arrives.
        send(pictureUrl(settings.getStringForKey(SocialAccountManager::kFacebookUidKey, "")), FacebookPicture);
        return;
    }
    case FacebookPicture:
        if (!atomicReplaceFile(SocialAccountManager::getFacebookIconPath(), body)) {
            if (m_ending.failed)
                m_ending.failed();
            return;
        }
        // Set last, so a failed download or write does not switch the account type to Facebook.
        settings.setIntegerForKey(SocialAccountManager::kSocialTypeKey, kFacebookType);
        settings.flush();
        if (m_ending.success)
            m_ending.success();
        return;
    default:
        return;
    }
}

} // namespace qh
