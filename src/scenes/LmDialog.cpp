/*
 * Draws the share box, works out the text and image of a post and hands them to the platform's
 * Facebook or Twitter call. create() makes only the veil and the empty box; one of the three set
 * functions has to follow, as they add the question, the icons and the touch areas. They also
 * record the kind of share in file-level variables, which outlive the dialog so that a screen can
 * ask about the share after removing it. A touch on a service posts after a short wait, and a
 * touch elsewhere closes the dialog.
 */
#include "scenes/LmDialog.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/Sprite.h"
#include "platform/core/Log.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"
#include "scenes/BaseScene.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"
#include "foundation/UiText.h"

#include <filesystem>

namespace qh {

namespace {

constexpr float kPostDelay = 0.2f;
constexpr int kPellusPost = 110;
constexpr int kTwitterType = 1;

// One set of values for the whole process, not per dialog: configuring another dialog overwrites
// what the earlier one recorded.
bool s_shareUnlockRequest = false;
int s_shareKind = 0;
// Written by a share unlock only, so an app or photo share leaves the name of the last unlock in
// place.
std::string s_shareLabel;

} // namespace

RefPtr<LmDialog> LmDialog::create()
{
    RefPtr<LmDialog> dialog(new LmDialog);
    dialog->build();
    return dialog;
}

void LmDialog::build()
{
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    setContentSize(Director::instance().visibleSize());
    setTouchPriority(-128);
    setSwallowTouches(SwallowTouches::Yes);
    setTouchEnabled(true);
    setScreenDialog(true);
    addChild(ColorLayer::create(Color4B { 0, 0, 0, 128 }), 13);
    if (auto box = cutoutSprite("share_box", { 0.5f, 0.5f }, { cx, cy - 56 }))
        addChild(box, 14);
}

void LmDialog::buildView()
{
    // Each set function calls this; without the guard, configuring a dialog twice would stack a
    // second question and second icons.
    if (m_viewBuilt)
        return;
    m_viewBuilt = true;
    const float cx = WIN_CENTER_X;
    const float cy = WIN_CENTER_Y;
    auto question = Label::create(uiText("Where do you want to share?"), "Courier New", 28);
    question->setColor(Color3B::black());
    question->setPosition(cx, cy);
    addChild(question, 15);
    if (auto facebook = Sprite::create("icon_facebook.png")) {
        facebook->setAnchorPoint(Vec2(0, 0));
        facebook->setPosition(cx - 120, cy - 120);
        addChild(facebook, 15);
    }
    // Set even if the icon did not load, so the place still reacts. The area starts 20 to the left
    // of the icon and 20 below it. With cx at 320, Facebook covers x from 180 to 300 and Twitter
    // from 340 to 460, which leaves a gap of 40 that closes the dialog.
    m_facebookArea = Rect(cx - 140, cy - 140, 120, 120);
    if (auto twitter = Sprite::create("icon_twitter.png")) {
        twitter->setAnchorPoint(Vec2(0, 0));
        twitter->setPosition(cx + 40, cy - 120);
        addChild(twitter, 15);
    }
    m_twitterArea = Rect(cx + 20, cy - 140, 120, 120);
}

void LmDialog::setAppliShare()
{
    buildView();
    s_shareUnlockRequest = false;
    m_appShare = true;
    s_shareKind = AppShare;
}

void LmDialog::setPhotShare(const std::string& photo, int labelNumber, const std::string& shareText)
{
    buildView();
    m_photo = photo;
    m_labelNumber = labelNumber;
    m_shareText = shareText;
    s_shareUnlockRequest = false;
    // Label 110 has a kind of its own, and the same number selects a fixed text in shareText().
    s_shareKind = labelNumber == kPellusPost ? PhotoShare110 : PhotoShare;
}

void LmDialog::setShareUnlock(const std::string& name)
{
    m_shareUnlock = true;
    // An unlock posts what an app share does: this flag makes shareText() return the invitation
    // and shareImage() return nothing.
    m_appShare = true;
    s_shareUnlockRequest = true;
    buildView();
    s_shareKind = ShareUnlock;
    s_shareLabel = name;
}

bool LmDialog::twitterConnected()
{
    return SocialAccountManager::enableAccountType() == kTwitterType && !SocialAccountManager::getTwitterToken().empty()
        && !SocialAccountManager::getTwitterSecret().empty();
}

bool LmDialog::isShareUnlockRequest()
{
    return s_shareUnlockRequest;
}

void LmDialog::sendKPI()
{
    KPIManager::sharedInstance().sendShare(s_shareKind, s_shareLabel);
}

int LmDialog::shareKind()
{
    return s_shareKind;
}

const std::string& LmDialog::shareLabel()
{
    return s_shareLabel;
}

void LmDialog::resetForTesting()
{
    s_shareUnlockRequest = false;
    s_shareKind = 0;
    s_shareLabel.clear();
}

void LmDialog::dialogClose()
{
    // Removal can release the last reference to the dialog, so no member is used after it; a
    // caller that goes on needs a reference of its own.
    setTouchEnabled(false);
    removeFromParent();
}

// The order decides: the app invitation, then the text for label 110, then the post's own text,
// then the general one. A post 110 therefore ignores its own share text, while "Hi" on another
// post becomes "Hi #Quietholm".
std::string LmDialog::shareText() const
{
    if (m_appShare)
        return kInvitation;
    if (m_labelNumber == kPellusPost)
        return uiText("I'm not Pellu anymore #Quietholm");
    if (!m_shareText.empty())
        return m_shareText + " #Quietholm";
    return uiText("Someone help me solve this! #Quietholm");
}

// Failing to find the folder, read the photo or write the copy falls back to the resource's own
// path, so the share goes on without the copy.
std::string LmDialog::shareImage() const
{
    if (m_appShare || m_photo.empty())
        return {};
    // The platform attaches a file it can read: a copy in the download folder, not a packaged resource.
    auto& files = FileUtils::instance();
    std::string resource = files.fullPathForFilename(m_photo);
    std::optional<std::string> folder = DeviceAccess::downloadWritablePath();
    if (!folder || folder->empty())
        return resource;
    // Only the last part of the path is kept: "img/a.png" is copied to "share/a.png" in the
    // folder, replacing a copy of that name.
    std::string name = std::filesystem::path(m_photo).filename().string();
    auto bytes = files.getStringFromFile(resource);
    if (name.empty() || !bytes) {
        logLine("LmDialog: the photo %s cannot be read for sharing", m_photo.c_str());
        return resource;
    }
    std::string target = *folder + "/share/" + name;
    // The folder has to exist before the file can be written into it.
    DeviceAccess::mkdirs(*folder + "/share");
    if (!atomicReplaceFile(target, *bytes))
        return resource;
    return target;
}

void LmDialog::showWait()
{
    // Without a current screen there is no overlay, but the post still goes out.
    if (BaseScene* screen = BaseScene::getInstance())
        screen->showProgress(kWaitText, ProgressLayer::Text);
}

bool LmDialog::onTouchBegan(Touch& touch)
{
    Vec2 point = convertToNodeSpace(touch.location);
    if (m_facebookArea.containsPoint(point)) {
        showWait();
        // Posting from a timer lets this touch finish and gives the overlay 0.2 seconds to appear
        // first. The dialog stays up meanwhile.
        scheduleOnce("post", [this](float) { postToFacebook(); }, kPostDelay);
    } else if (m_twitterArea.containsPoint(point)) {
        showWait();
        scheduleOnce("post", [this](float) { postToTwitter(); }, kPostDelay);
    } else {
        // The touch is claimed, but the dialog goes after the touch has been handled.
        RefPtr<LmDialog> self(this);
        dialogClose();
    }
    return true;
}

void LmDialog::postToFacebook()
{
    DeviceAccess::facebookPost3(shareText(), shareImage());
}

void LmDialog::postToTwitter()
{
    // Checked at the moment of posting: without a usable login the player gets a hint, and nothing
    // is sent.
    if (!twitterConnected()) {
        DeviceAccess::showDialogOK(uiText("To enable sharing, login to Twitter from the Settings menu in the game."), kTwitterLoginTag);
        return;
    }
    DeviceAccess::tweet2(shareText(), shareImage());
}

} // namespace qh
