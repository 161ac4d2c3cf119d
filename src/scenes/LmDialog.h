#pragma once

#include "platform/stage/Layer.h"

#include <string>

namespace qh {

// The "Where do you want to share?" box over a screen: an app share, a post's photo share or the
// share that unlocks a story. The platform side posts; the screen closes the dialog when the
// share's end is reported and lets it report the share. It claims every touch while it is up.
class LmDialog : public Layer {
public:
    static constexpr int kTwitterLoginTag = 100001;
    static constexpr const char* kInvitation
        = "Check out this free-to-play, social network simulation game where your choices affect the story! #Quietholm";
    static constexpr const char* kWaitText = "Please wait...";
    enum ShareKind : int { ShareUnlock = 1, AppShare = 2, PhotoShare110 = 3, PhotoShare = 4 };

    static RefPtr<LmDialog> create();

    void setAppliShare();
    // The post's "photo", "labelno" and "sharetext".
    void setPhotShare(const std::string& photo, int labelNumber, const std::string& shareText);
    void setShareUnlock(const std::string& name);
    // Twitter is the social account and its token and secret are in the credential store (a
    // credential file set aside leaves the account type alone but nothing to post with).
    static bool twitterConnected();
    // Whether the last configured dialog was a share unlock.
    static bool isShareUnlockRequest();
    // Reports the last configured share (kind, label) to the analytics log.
    static void sendKPI();
    // The last configured share's kind and the last share unlock's name.
    static int shareKind();
    static const std::string& shareLabel();
    // Back to the values of a fresh process (tests).
    static void resetForTesting();

    // Removes the dialog and its touch handler.
    virtual void dialogClose();

    // The text a post to either service carries.
    std::string shareText() const;
    // The image a post carries: the photo's full path for a photo share, else empty.
    std::string shareImage() const;
    const Rect& facebookArea() const { return m_facebookArea; }
    const Rect& twitterArea() const { return m_twitterArea; }

    bool onTouchBegan(Touch& touch) override;

protected:
    LmDialog() = default;

private:
    void build();
    void buildView();
    void postToFacebook();
    void postToTwitter();
    void showWait();

    bool m_appShare = false;
    bool m_shareUnlock = false;
    bool m_viewBuilt = false;
    std::string m_photo;
    int m_labelNumber = 0;
    std::string m_shareText;
    Rect m_facebookArea { -1, -1, 0, 0 };
    Rect m_twitterArea { -1, -1, 0, 0 };
};

} // namespace qh
