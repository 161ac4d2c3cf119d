#pragma once

#include <functional>
#include <string>

namespace qh {

// Which social account the player connected, and the name and icon that stand for the player.
// State lives in the settings store; the Twitter token and secret in the credential store.
class SocialAccountManager {
public:
    static constexpr const char* kSocialTypeKey = "KEY_DEFAULTS_ENABLE_SOCIAL_TYPE";
    static constexpr const char* kTwitterNameKey = "twitter_login_user_name";
    static constexpr const char* kTwitterUrlKey = "twitter_login_user_url";
    static constexpr const char* kFacebookNameKey = "KEY_DEFAULTS_FACEBOOK_NAME";
    static constexpr const char* kFacebookUidKey = "KEY_DEFAULTS_FACEBOOK_UID";
    static constexpr const char* kTwitterTokenKey = "KEY_DEFAULTS_TWITTER_TOKEN";
    static constexpr const char* kTwitterSecretKey = "KEY_DEFAULTS_TWITTER_SECRET";
    static constexpr const char* kTwitterIconFile = "twitter_icon.png";
    static constexpr const char* kFacebookIconFile = "facebook_icon.png";

    // Drops one image, by full path, from the texture cache (installed by the stage or the game).
    using TextureEvictor = std::function<void(const std::string& path)>;
    // The player's nickname, which the story keeps; this floor knows no story, so the engine
    // installs where it is read.
    using NicknameSource = std::function<std::string()>;

    static int enableAccountType();
    // The player's shown name; the nickname ("player_name" of the profile save) by default.
    static std::string getSocialName();
    static std::string getTwitterIconPath();
    static std::string getFacebookIconPath();
    static std::string getImageName();
    static std::string getFacebookUID();
    static std::string getTwitterToken();
    static std::string getTwitterSecret();
    // Empty values clear the stored credential.
    static void setTwitterCredentials(const std::string& token, const std::string& secret);
    // Disconnects both accounts on both sides; names, uid and icon files stay.
    static void logout();
    // Without an evictor logout leaves the texture cache alone.
    static void setTextureEvictor(TextureEvictor evictor);
    // Without a source the nickname is empty.
    static void setNicknameSource(NicknameSource source);
};

} // namespace qh
