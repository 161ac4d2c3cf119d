/*
 * Shows the nickname screen and starts the tutorial chat once a nickname is settled. Three paths
 * lead there: the end of an edit that leaves a usable name, a touch on OK, and a finished Twitter
 * or Facebook login. Each stores a nickname first and then meets the others in
 * loginAndchangeScene, which lets one start through. Touches are tested by hand against rectangles
 * set in init, and what they do depends on m_editing and m_nameValid, which the nickname box's
 * events keep up to date. Social logins are handed to m_social, which reports back through the
 * endings given to it in the constructor.
 */
#include "scenes/LoginScene.h"

#include "analytics/KPIManager.h"
#include "app/DeviceAccess.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "foundation/NicknameRules.h"
#include "foundation/TextUtils.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/LineNode.h"
#include "platform/stage/NineSliceSprite.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/Touch.h"
#include "platform/text/TextLayout.h"
#include "platform/text/Utf8Decoder.h"
#include "scenes/PersonalScene.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"
#include "foundation/UiText.h"

#include <cmath>
#include <vector>


namespace qh {

namespace {

constexpr const char* kPage = "/login";
constexpr const char* kTutorialId = "Tutorial";
constexpr const char* kFont = "Courier New";
constexpr const char* kKeyboardKey = "openKeyboard";
constexpr const char* kTwitterKey = "onTwitterButton";
constexpr const char* kProfileError = "Failed to retrieve profile info.";
constexpr const char* kBlankName = "A nickname needs at least one letter or digit.";
constexpr const char* kSymbolName = "Emoji and symbols cannot be used in a nickname.";
constexpr const char* kUndrawableName = "Some letters of this nickname cannot be shown. Please use other letters.";

// The nickname box: the whole "name_input.png", its centre stretched.
constexpr const char* kNameImage = "name_input.png";
constexpr Rect kNameImageRect { 0, 0, 586, 98 };
// The centre leaves a border of 10 on each side that is not stretched: 10 + 566 + 10 = 586 across
// and 10 + 78 + 10 = 98 up.
constexpr Rect kNameImageCentre { 10, 10, 566, 78 };
constexpr Size kNameBoxSize { 576, 88 };
constexpr float kNameFontSize = 32;

constexpr Vec2 kButtonLabelPosition { 288, 37 };

constexpr Color4B kDividerColor { 166, 166, 166, 255 };

RefPtr<Label> buttonLabel(const char* text, float size)
{
    auto label = Label::create(text, kFont, size);
    label->setPosition(kButtonLabelPosition);
    return label;
}

} // namespace

RefPtr<Scene> LoginScene::scene()
{
    return sceneWithLayer(create(), kTag);
}

RefPtr<LoginScene> LoginScene::create()
{
    RefPtr<LoginScene> layer(new LoginScene);
    layer->init();
    return layer;
}

LoginScene::LoginScene()
    : m_social(this, SocialLoginFlow::Ending {
          [this] { onSocialSuccess(); },
          [this] { onSocialError(uiText(kProfileError)); },
          [this] { hideProgress(); },
      })
{
}

bool LoginScene::init()
{
    const Size visible = Director::instance().visibleSize();
    const float w = visible.width;
    const float h = visible.height;
    setContentSize(visible);

    addChild(ColorLayer::create(Color4B { 255, 255, 255, 255 }), 0);
    if (auto header = cutoutSprite("header_bar", { 0.5f, 1 }, { w / 2, h }))
        addChild(header, 2);
    if (auto title = cutoutSprite("title_login", { 0.5f, 1 }, { w / 2, h - 40 }))
        addChild(title, 3);
    const float dividerY = std::trunc(h - 432);
    addChild(LineNode::create(Vec2(0, dividerY), Vec2(w, dividerY), 2, kDividerColor), 0);

    auto prompt = Label::create(uiText("Please enter a nickname"), kFont, 32);
    prompt->setColor(Color3B::black());
    prompt->setAnchorPoint(Vec2(0, 0));
    prompt->setPosition(32, h - 188);
    addChild(prompt, 3);

    m_nameBox = EditBox::create(kNameBoxSize, NineSliceSprite::create(kNameImage, kNameImageRect, kNameImageCentre));

    m_nameBox->setRefusalNotices(uiText(EditBox::kEmojiNotice), uiText(EditBox::kUndrawableNotice));
    m_nameBox->setAnchorPoint(Vec2(0, 1));
    m_nameBox->setPosition(32, h - 210);
    m_nameBox->setFont(kFont, kNameFontSize);
    m_nameBox->setFontColor(Color3B::black());
    m_nameBox->setMaxLength(kMaxNameCharacters);
    m_nameBox->setInputMode(EditBoxInputMode::SingleLine);
    m_nameBox->setReturnType(EditBoxReturnType::Done);
    m_nameBox->setDelegate(this);
    // The screen's own touch areas open the keyboard; the box takes no touch of its own.
    m_nameBox->setTouchEnabled(false);
    addChild(m_nameBox);

    // Kept as a member because setOkLook later swaps its texture region in place. The label is a
    // child of the sprite, so it stays across the swap.
    m_okButton = cutoutSprite("ok_button_inactive", { 0, 0 }, { 32, h - 392 });
    if (m_okButton) {
        m_okButton->addChild(buttonLabel(uiText("OK").c_str(), 32));
        addChild(m_okButton, 1, kOkButtonTag);
    }
    if (auto twitter = cutoutSprite("chirp_button", { 0.5f, 1 }, { w / 2, h - 478 })) {
        twitter->addChild(buttonLabel(uiText("Connect with Twitter").c_str(), 28));
        addChild(twitter, 1);
    }
    if (auto facebook = cutoutSprite("friends_button", { 0.5f, 1 }, { w / 2, h - 578 })) {
        facebook->addChild(buttonLabel(uiText("Connect with Facebook").c_str(), 28));
        addChild(facebook, 1);
    }

    // The areas do not overlap: the nickname area ends at h - 306, and the OK area below it tops
    // out at h - 400 + 90 = h - 310. All four are in the layer's own coordinates, as is the point
    // that onTouchBegan tests.
    m_nameArea = Rect(16, h - 306, 608, 104);
    m_okArea = Rect(16, h - 400, 608, 90);
    m_twitterArea = Rect(16, h - 560, 608, 90);
    m_facebookArea = Rect(16, h - 660, 608, 90);

    // Before the nickname box, so that a touch while it is edited is seen (and ignored) here.
    setTouchPriority(-1);
    setTouchEnabled(true);

    DeviceAccess::sendShowPage(kPage);
    KPIManager::sharedInstance().sendPage(kPage, "");
    return true;
}

// Runs in three steps, and the first that fails gives the reason: a forbidden character, then
// nothing but spaces, then a letter the font cannot draw. A space followed by an emoji is thus
// refused for the symbol, and two spaces alone for being blank. Empty text gives no reason
// although it is not usable, so a caller that needs a verdict goes through isUsableName.
std::string LoginScene::nameRefusal(std::string_view text)
{
    if (text.empty())
        return {};
    std::vector<char32_t> points;
    Utf8Decoder::decode(text, points);
    bool blank = true;
    for (char32_t c : points) {
        if (!isNicknameCharacter(c))
            return uiText(kSymbolName);
        blank = blank && isNicknameSpace(c);
    }
    if (blank)
        return uiText(kBlankName);
    TextLayout& layout = TextLayout::instance();
    for (char32_t c : points) {
        if (!isNicknameSpace(c) && !layout.canDraw(c, kFont))
            return uiText(kUndrawableName);
    }
    return {};
}

bool LoginScene::isUsableName(const std::string& text)
{
    return !text.empty() && nameRefusal(text).empty();
}

void LoginScene::storeNickname(const std::string& name)
{
    LmSenario::getInstance(); // the profile dictionary lives with the engine
    // Spaces around a name would show in every greeting ("Hi  Mika ,").
    _savedataProfile_->setString(kNicknameKey, trimmedNickname(name));
}

// Changes the region of the texture already set, not the texture itself, so both looks must lie in
// the same image. Without the button, or without the cut-out, the look stays as it was.
void LoginScene::setOkLook(bool active)
{
    if (!m_okButton)
        return;
    Cutout look = cutout(active ? "ok_button_active" : "ok_button_inactive");
    if (!look.file.empty())
        m_okButton->setTextureRect(look.rect);
}

bool LoginScene::okLooksActive() const
{
    return m_okButton && m_okButton->textureRect() == cutout("ok_button_active").rect;
}

bool LoginScene::onTouchBegan(Touch& touch)
{
    const Vec2 point = convertTouchToNodeSpace(touch);
    if (m_editing) {
        // The buttons do nothing while the keyboard is up; a touch beside the box puts it away
        // (which, with a usable nickname, starts the story as the edit's end always does).
        if (!m_nameArea.containsPoint(point))
            m_nameBox->closeKeyboard();
        return true;
    }
    // A login that did not start (no network, no phone side) sends no answer to wait for.
    if (m_facebookArea.containsPoint(point)) {
        // The overlay goes up before the login is asked for, so that a refusal can take it down
        // again at once.
        showProgress(uiText("Loading"));
        if (!DeviceAccess::onFacebookButton())
            hideProgress();
    } else if (m_twitterArea.containsPoint(point)) {
        showProgress(uiText("Loading"));
        // The call waits kTwitterDelay, 1 second, with the overlay already up. It passes -1 here,
        // while onAlertSelected passes an index taken from the dialog's button.
        scheduleOnce(kTwitterKey, [this](float) {
            if (!DeviceAccess::onTwitterButton(-1))
                hideProgress();
        }, kTwitterDelay);
    } else if (m_okArea.containsPoint(point)) {
        if (m_nameValid) {
            setTouchEnabled(false);
            storeNickname(m_nameBox->text());
            loginAndchangeScene();
        }
    } else if (m_nameArea.containsPoint(point)) {
        scheduleOnce(kKeyboardKey, [this](float) { m_nameBox->openKeyboard(); }, kKeyboardDelay);
    }
    return true;
}

// The verdict is withdrawn for the length of the edit, as the text may change under it; the end of
// the edit judges it anew.
void LoginScene::editingBegan(EditBox&)
{
    m_editing = true;
    m_nameValid = false;
    setOkLook(false);
}

void LoginScene::textChanged(EditBox&, const std::string&) { }

// Only settles the state. Storing the name and starting the story are left to editingEnded.
void LoginScene::returnPressed(EditBox& box)
{
    m_nameValid = isUsableName(box.text());
    setOkLook(m_nameValid);
    m_editing = false;
}

void LoginScene::editingEnded(EditBox& box)
{
    m_nameValid = isUsableName(box.text());
    setOkLook(m_nameValid);
    m_editing = false;
    // A refused name says why; an empty box was just closed.
    if (std::string why = nameRefusal(box.text()); !why.empty())
        DeviceAccess::showDialogOK(why, kNameRefusedDialogTag);
    if (m_nameValid) {
        setTouchEnabled(false);
        storeNickname(box.text());
        loginAndchangeScene();
    }
}

void LoginScene::showProgress(const std::string& text)
{
    // A second request keeps the overlay and the text of the first, so one hideProgress is enough.
    if (m_progress)
        return;
    m_progress = ProgressLayer::create(text, ProgressLayer::Text);
    addChild(m_progress, kProgressZ);
}

void LoginScene::hideProgress()
{
    if (!m_progress)
        return;
    m_progress->removeFromParent();
    m_progress = nullptr;
}

// Button 0 picks no account; from 1 on, the index passed is one less, so button 1 asks for account
// 0. Any other answer, including that of the refused-name dialog, just takes the overlay down.
void LoginScene::onAlertSelected(int tag, int button)
{
    if (tag == kTwitterAccountDialogTag && button >= 1) {
        if (!DeviceAccess::onTwitterButton(button - 1))
            hideProgress();
    } else {
        hideProgress();
    }
}

void LoginScene::onFacebookCheckID(const std::string& userId, const std::string& accessToken)
{
    m_social.onFacebookCheckID(userId, accessToken);
}

void LoginScene::onFacebookLoginSuccess(const std::string& name, const std::string& pictureUrl)
{
    m_social.onFacebookLoginSuccess(name, pictureUrl);
}

void LoginScene::onSuccessTwitterLogin(const std::string& userName, const std::string& iconUrl, const std::string& token,
    const std::string& secret)
{
    m_social.onSuccessTwitterLogin(userName, iconUrl, token, secret);
}

void LoginScene::loginFailed()
{
    hideProgress();
}

void LoginScene::onSocialError(const std::string&)
{
    hideProgress();
}

void LoginScene::onSocialSuccess()
{
    hideProgress();
    storeNickname(kSocialNickname);
    loginAndchangeScene();
}

void LoginScene::loginAndchangeScene()
{
    // The box ending its edit and a touch on OK can both arrive before the scene changes.
    if (m_started)
        return;
    // The callers have stored the nickname by now, so it is in the profile dictionary when
    // saveProfile runs. _personalId_ must be set before the new scene is made, because
    // PersonalScene::init looks its character up by it.
    m_started = true;
    LmSenario* engine = LmSenario::getInstance();
    engine->addFriend(kTutorialId);
    engine->saveProfile();
    _personalId_ = kTutorialId;
    Director::instance().replaceScene(PersonalScene::scene());
}

} // namespace qh
