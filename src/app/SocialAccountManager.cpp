/*
 * Derives the player's shown name and icon from one stored number, the connected account type, and
 * keeps the Twitter credentials apart from the other settings. The nickname comes from a function
 * the engine installs and serves as the fallback name. Logging out resets the type and the
 * credentials first, then drops cached icons, and tells the platform last.
 */
#include "app/SocialAccountManager.h"

#include "app/DeviceAccess.h"
#include "platform/core/Log.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"

#include <utility>

namespace qh {

namespace {

constexpr const char* kAnonymous = "Anonymous";
constexpr const char* kNoFaceImage = "noface.png";
constexpr int kTypeTwitter = 1;
constexpr int kTypeFacebook = 2;

SocialAccountManager::TextureEvictor s_textureEvictor;

// A function-local static: the engine installs its source while statics are built.
SocialAccountManager::NicknameSource& nicknameSource()
{
    static SocialAccountManager::NicknameSource source;
    return source;
}

std::string nickname()
{
    auto& source = nicknameSource();
    // Calling an empty std::function throws, so the source is tested first; before the engine
    // installs one, the nickname is empty.
    return source ? source() : std::string();
}

void storeCredential(const char* key, const std::string& value)
{
    CredentialStore& store = CredentialStore::instance();
    // An empty value removes the entry instead of storing an empty string. A failure is only
    // logged, by key and without the value, so the caller carries on.
    bool stored = value.empty() ? store.remove(key) : store.set(key, value);
    if (!stored)
        logLine("SocialAccountManager: could not update the credential %s", key);
}

} // namespace

int SocialAccountManager::enableAccountType()
{
    return SettingsStore::instance().getIntegerForKey(kSocialTypeKey, 0);
}

std::string SocialAccountManager::getSocialName()
{
    SettingsStore& settings = SettingsStore::instance();
    // For a connected account the nickname is used only when no name was ever stored, though it is
    // read each time because it is passed as the default. "Anonymous" belongs to the unconnected
    // case: type 0 with an empty nickname gives it.
    switch (enableAccountType()) {
    case kTypeTwitter:
        return settings.getStringForKey(kTwitterNameKey, nickname());
    case kTypeFacebook:
        return settings.getStringForKey(kFacebookNameKey, nickname());
    default: {
        std::string name = nickname();
        return name.empty() ? std::string(kAnonymous) : name;
    }
    }
}

std::string SocialAccountManager::getTwitterIconPath()
{
    return FileUtils::instance().getWritablePath() + kTwitterIconFile;
}

std::string SocialAccountManager::getFacebookIconPath()
{
    return FileUtils::instance().getWritablePath() + kFacebookIconFile;
}

std::string SocialAccountManager::getImageName()
{
    // Connected accounts give a full path in the writable directory; otherwise the result is a
    // bare file name.
    switch (enableAccountType()) {
    case kTypeTwitter:
        return getTwitterIconPath();
    case kTypeFacebook:
        return getFacebookIconPath();
    default:
        return kNoFaceImage;
    }
}

std::string SocialAccountManager::getFacebookUID()
{
    return SettingsStore::instance().getStringForKey(kFacebookUidKey);
}

std::string SocialAccountManager::getTwitterToken()
{
    return CredentialStore::instance().get(kTwitterTokenKey);
}

std::string SocialAccountManager::getTwitterSecret()
{
    return CredentialStore::instance().get(kTwitterSecretKey);
}

void SocialAccountManager::setTwitterCredentials(const std::string& token, const std::string& secret)
{
    storeCredential(kTwitterTokenKey, token);
    storeCredential(kTwitterSecretKey, secret);
}

void SocialAccountManager::setTextureEvictor(TextureEvictor evictor)
{
    s_textureEvictor = std::move(evictor);
}

void SocialAccountManager::setNicknameSource(NicknameSource source)
{
    nicknameSource() = std::move(source);
}

void SocialAccountManager::logout()
{
    SettingsStore& settings = SettingsStore::instance();
    settings.setIntegerForKey(kSocialTypeKey, 0);
    // Two empty strings take the remove branch of storeCredential, which clears both the token and
    // the secret.
    setTwitterCredentials({}, {});
    if (!settings.flush())
        logLine("SocialAccountManager: logout could not flush the settings store");

    // A later icon downloaded to the same path must be read afresh, not taken from the cache.
    if (s_textureEvictor) {
        // The evictor gets the same path strings that getImageName returns, and both are dropped
        // whichever account was connected.
        s_textureEvictor(getTwitterIconPath());
        s_textureEvictor(getFacebookIconPath());
    }

    // By now the local side is already logged out, so a platform method that is not registered
    // does not hold that up.
    DeviceAccess::onFacebookLogout();
    DeviceAccess::onTwitterLogout();
}

} // namespace qh
