/*
 * Builds the settings as one long scrolled page and carries out what its entries ask for. A tap
 * passes through a wrapper that drops it if the list was being dragged, then opens a page, starts
 * a login or logout, or raises a question that onAlertSelected resolves by its tag. A login puts
 * up the progress display and returns at once; its answer arrives later through the login hooks,
 * most of which hand it to m_social. The endings given to m_social take the progress down again,
 * so each path out of a login has to reach hideProgress.
 */
#include "scenes/ConfigScene.h"

#include "BuildConfig.h"
#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "app/SocialAccountManager.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Menu.h"
#include "platform/stage/MenuItem.h"
#include "platform/stage/ScrollView.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "scenes/CoutionScene.h"
#include "scenes/CreditScene.h"
#include "scenes/LmDialog.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"
#include "foundation/UiText.h"

namespace qh {

namespace {

constexpr Color3B kPressed { 150, 150, 150 };
constexpr Color3B kPressedLabel { 200, 200, 200 };
constexpr Color4B kSeparator { 166, 166, 166, 255 };
constexpr int kTwitterType = 1;
constexpr int kFacebookType = 2;
constexpr int kMoreAppsKind = 1;
constexpr int kShareDialogZ = 14;
constexpr float kResetStep = 0.2f;
constexpr float kResetLeave = 1.0f;

// Lets null through, so that callers can tint an image that may be missing and test the result
// once.
RefPtr<Sprite> tinted(RefPtr<Sprite> sprite, Color3B color)
{
    if (sprite)
        sprite->setColor(color);
    return sprite;
}

RefPtr<Label> textLabel(const std::string& text, Color3B color)
{
    auto label = Label::create(text, "Courier New", 32);
    label->setColor(color);
    return label;
}

} // namespace

// The three endings are success, error and a plain stop. They capture this without holding a
// reference, which fits m_social being a member of the same scene.
ConfigScene::ConfigScene()
    : m_social(this, SocialLoginFlow::Ending {
          [this] { onSocialSuccess(); },
          [this] { onSocialError(uiText("Failed to retrieve profile info.")); },
          [this] { hideProgress(); },
      })
{
}

RefPtr<Scene> ConfigScene::scene()
{
    return wrapInScene(create(), kTag, SceneIndexType::Config);
}

RefPtr<ConfigScene> ConfigScene::create()
{
    RefPtr<ConfigScene> layer(new ConfigScene);
    layer->init();
    return layer;
}

ConfigScene* ConfigScene::getInstance()
{
    return screenOnDisplayAs<ConfigScene>();
}

// The menu does not swallow touches, so one touch can both drag the list and release on an entry;
// this wrapper tells the two apart. The scroll view is looked up at tap time, as the menu's
// grandparent, because the entries are made before the page is put into it. If no scroll view is
// found, the tap counts.
std::function<void(MenuItem&)> ConfigScene::tapped(std::function<void()> handler)
{
    return [this, handler = std::move(handler)](MenuItem&) {
        auto* view = dynamic_cast<ScrollView*>(m_menu ? m_menu->parent() ? m_menu->parent()->parent() : nullptr : nullptr);
        if (view && view->isTouchMoved())
            return;
        handler();
    };
}

// y is measured from the top of the page, so it is negative and kContentHeight is added: -210
// becomes 1199 - 210 = 989. The result is null when the button image is missing, and init then
// leaves the entry out.
RefPtr<MenuItem> ConfigScene::createMenuButton(const std::string& label, float y, std::function<void()> handler)
{
    auto normal = cutoutSprite("menu_button");
    auto pressed = tinted(cutoutSprite("menu_button"), kPressed);
    if (!normal || !pressed)
        return nullptr;
    auto normalLabel = Label::create(label, "Courier New", 28);
    normalLabel->setColor(Color3B::white());
    normalLabel->setPosition(190, 31);
    normal->addChild(normalLabel);
    auto pressedLabel = Label::create(label, "Courier New", 28);
    pressedLabel->setColor(kPressedLabel);
    pressedLabel->setPosition(190, 31);
    // The pressed image's tint must not darken its own label twice.
    pressed->setCascadeColor(Cascade::Off);
    pressed->addChild(pressedLabel);
    auto item = MenuItem::create(normal, pressed, tapped(std::move(handler)));
    item->setPosition(WIN_CENTER_X, y + kContentHeight);
    return item;
}

// Puts a check mark on both the normal and the pressed image, so the mark does not vanish while
// the icon is held down. Both are stored in marks, which must have room for two. A slot stays as
// it was if its mark image is missing, so users of the array test for null.
RefPtr<MenuItem> ConfigScene::createAccountEntry(const char* image, float x, RefPtr<Node> marks[2], std::function<void()> handler)
{
    auto normal = Sprite::create(image);
    auto pressed = tinted(Sprite::create(image), kPressed);
    if (!normal || !pressed)
        return nullptr;
    RefPtr<Sprite> images[2] = { normal, pressed };
    for (int i = 0; i < 2; ++i) {
        auto mark = cutoutSprite("check_mark");
        if (!mark)
            continue;
        mark->setScale(0.5f);
        // The mark sits on the icon's lower right corner.
        Size icon = images[i]->contentSize();
        mark->setPosition(icon.width - 12, 12);
        images[i]->addChild(mark);
        marks[i] = mark;
    }
    auto item = MenuItem::create(normal, pressed, tapped(std::move(handler)));
    item->setAnchorPoint(Vec2(0, 0.5f));
    item->setPosition(x, -75 + kContentHeight);
    return item;
}

// Takes y in the same way as createMenuButton: -150 puts the line at 1049.
void ConfigScene::addSeparator(Node& content, float y)
{
    auto line = ColorLayer::create(kSeparator, Size(Director::instance().visibleSize().width, 1));
    line->setPosition(0, y + kContentHeight);
    content.addChild(line);
}

// The menu has to exist before the first entry is added, and the account entries before
// updateCheckmark, which sets the marks they create. Entries and separators share one column of
// offsets from the page top, so inserting an entry means moving those below it and, if the page
// grows, raising kContentHeight.
bool ConfigScene::init()
{
    BaseScene::init();
    const Size screen = Director::instance().visibleSize();
    const float w = screen.width;
    const float h = screen.height;
    if (auto title = cutoutSprite("title_settings", { 0.5f, 1 }, { w / 2, h - 40 }))
        addChild(title, 3);
    if (auto tab = batchSprite(*frameBatch(), "tab_selected_settings", { 0, 0 }, { w / 2 + 191, 2 }))
        frameBatch()->addChild(tab, 5);
    addChild(ColorLayer::create(Color4B { 255, 255, 255, 255 }), 0);

    auto content = Layer::create();
    content->setContentSize(Size(w, kContentHeight));
    auto login = textLabel(uiText("Login"), Color3B::black());
    login->setAnchorPoint(Vec2(0, 0.5f));
    login->setPosition(25, -75 + kContentHeight);
    content->addChild(login);

    m_menu = Menu::create();
    m_menu->setPosition(0, 0);
    m_menu->setContentSize(Size(w, kContentHeight));
    // Inside the scrolled page: the list must still scroll when a drag starts on an entry.
    m_menu->setTouchPriority(0);
    m_menu->setSwallowTouches(SwallowTouches::No);
    // Skips entries whose image was missing and hands the item back, so that a caller can go on to
    // set it up, as the tag of the "More Apps" entry shows.
    auto add = [&](RefPtr<MenuItem> item) {
        if (item)
            m_menu->addChild(item);
        return item;
    };
    add(createAccountEntry("icon_twitter.png", 200, m_twitterMarks, [this] { onMenuTwitter(); }));
    add(createAccountEntry("icon_facebook.png", 390, m_facebookMarks, [this] { onMenuFacebook(); }));
    addSeparator(*content, -150);
    add(createMenuButton(uiText("Share this app"), -210, [this] { onShareButton(); }));
    add(createMenuButton(uiText("Rate this app"), -295, [this] { onMenuReview(); }));
    addSeparator(*content, -337);
    add(createMenuButton(uiText("Reset"), -464, [this] { onResetButton(); }));
    addSeparator(*content, -506);
    add(createMenuButton("Vyn Facebook", -548, [this] { onVynFacebook(); }));
    add(createMenuButton("Vyn Twitter", -633, [this] { onVynTwitter(); }));
    add(createMenuButton(uiText("Writers wanted!"), -718, [this] { onWriterRecruit(); }));
    add(createMenuButton(uiText("Privacy Policy"), -803, [this] { onMenuPrivacy(); }));
    addSeparator(*content, -845);
    if (auto more = add(createMenuButton(uiText("More Apps"), -887, [this] { onMenuAd(kMoreAppsKind); })))
        more->setTag(kMoreAppsKind);
    addSeparator(*content, -929);
    add(createMenuButton(uiText("Credits"), -1014, [this] { ChangeSceneCredit(); }));
    addSeparator(*content, -1099);
    auto ver = textLabel("Ver.", Color3B::black());
    ver->setAnchorPoint(Vec2(0, 0.5f));
    ver->setPosition(25, -1149 + kContentHeight);
    content->addChild(ver);
    auto version = textLabel(DeviceAccess::getGameVersion(), Color3B::black());
    version->setPosition(w / 2, -1149 + kContentHeight);
    content->addChild(version);
    content->addChild(m_menu);
    addContentsLayer(content, kContentHeight);

    // Sees each touch before the menu and never claims it: touches under the title bar or the
    // tabs must not reach an entry scrolled beneath them.
    auto filter = Layer::create();
    // Has to come ahead of the menu's priority of 0, since the filter decides for each touch
    // whether the menu may react to it.
    filter->setTouchPriority(-129);
    filter->setSwallowTouches(SwallowTouches::No);
    filter->setTouchBegan([this, h](Touch& touch) {
        float y = touch.location.y;
        // Set anew at the start of each touch, so a touch on a bar blocks the menu only until the
        // next one begins. On a screen 960 high the entries react from y 94 to 814, both included.
        m_menu->setEnabled(!(y > h - 146 || y < 94));
        return false;
    });
    filter->setTouchEnabled(true);
    addChild(filter);

    updateCheckmark();
    setTouchEnabled(true);
    DeviceAccess::sendShowPage("/setting");
    KPIManager::sharedInstance().sendPage("/setting", "");
    return true;
}

// Nothing calls this by itself when the account changes, so each login or logout has to. Twitter's
// state comes from LmDialog, Facebook's from the enabled account type. Both marks of a pair are
// set together, to keep the normal and pressed images alike.
void ConfigScene::updateCheckmark()
{
    int type = SocialAccountManager::enableAccountType();
    const bool twitter = LmDialog::twitterConnected();
    for (auto& mark : m_twitterMarks) {
        if (mark)
            mark->setVisible(twitter);
    }
    for (auto& mark : m_facebookMarks) {
        if (mark)
            mark->setVisible(type == kFacebookType);
    }
}

// Reads what the screen shows, not the account itself. The first mark stands for the pair, and a
// missing mark counts as not marked.
bool ConfigScene::twitterMarked() const
{
    return m_twitterMarks[0] && m_twitterMarks[0]->isVisible();
}

bool ConfigScene::facebookMarked() const
{
    return m_facebookMarks[0] && m_facebookMarks[0]->isVisible();
}

// Works as a switch: a connected account is logged out on the spot, otherwise a login starts. The
// test is the one behind the check mark, so a tap on a marked icon logs out.
void ConfigScene::onMenuTwitter()
{
    if (LmDialog::twitterConnected()) {
        SocialAccountManager::logout();
        updateCheckmark();
        return;
    }
    // The progress goes up before the login is requested, so that a request that fails at once
    // finds it there to hide.
    showProgress(uiText("Loading"), ProgressLayer::Text);
    if (!DeviceAccess::onTwitterButton(-1))
        hideProgress(); // no login started: no answer will come
}

// The same switch for Facebook, decided by the account type that also drives its mark.
void ConfigScene::onMenuFacebook()
{
    if (SocialAccountManager::enableAccountType() == kFacebookType) {
        SocialAccountManager::logout();
        updateCheckmark();
        return;
    }
    showProgress(uiText("Loading"), ProgressLayer::Text);
    if (!DeviceAccess::onFacebookButton())
        hideProgress(); // no login started: no answer will come
}

void ConfigScene::onShareButton()
{
    DeviceAccess::showDialogYesNo(uiText("Tell your friends about this app?"), TagShareApp);
}

void ConfigScene::onMenuReview()
{
    DeviceAccess::showDialogYesNo(uiText("Rate our app!"), TagRate);
}

void ConfigScene::onResetButton()
{
    DeviceAccess::showDialogYesNo(uiText("Your progress will be reset.\nIs this OK?"), TagReset);
}

void ConfigScene::onVynFacebook()
{
    DeviceAccess::launchUrl(build::kSeriesFacebookUrl);
}

void ConfigScene::onVynTwitter()
{
    DeviceAccess::launchUrl(build::kSeriesTwitterUrl);
}

void ConfigScene::onWriterRecruit()
{
    DeviceAccess::launchUrl(build::kWriterRecruitUrl);
}

void ConfigScene::onMenuPrivacy()
{
    DeviceAccess::showDialogYesNo(uiText("View our privacy policy?"), TagPrivacy);
}

void ConfigScene::onMenuAd(int kind)
{
    DeviceAccess::showAd(kind);
}

void ConfigScene::ChangeSceneCredit()
{
    Director::instance().replaceScene(CreditScene::scene());
}

// For the yes/no questions button 1 means yes, and any other button leaves things as they are. The
// Twitter account list instead uses the button as a choice, and both share endings end alike.
void ConfigScene::onAlertSelected(int tag, int button)
{
    switch (tag) {
    case TagTwitterAccount:
        // Buttons count from 1 and accounts from 0, so button 3 asks for account 2. Below 1
        // nothing was chosen and no login is tried. After a successful start the progress stays up
        // until a login hook answers.
        if (button < 1 || !DeviceAccess::onTwitterButton(button - 1))
            hideProgress();
        return;
    case TagRate:
        if (button == 1)
            DeviceAccess::launchUrl(DeviceAccess::storePageUrl());
        return;
    case TagPrivacy:
        if (button == 1)
            DeviceAccess::launchUrl(build::kPrivacyPolicyUrl);
        return;
    case TagReset:
        if (button == 1)
            resetProgress();
        return;
    case TagShareApp:
        if (button == 1) {
            auto dialog = LmDialog::create();
            dialog->setAppliShare();
            addChild(dialog, kShareDialogZ);
        }
        return;
    case TagShareEndA:
    case TagShareEndB:
        hideProgress();
        endShare();
        return;
    // An unknown tag still takes the progress down, so that it cannot stay over the screen.
    default:
        hideProgress();
        return;
    }
}

// Runs in two timed steps: the reset comes after 0.2 seconds, which gives the spinner time to
// appear, and the change of screen one second after that.
void ConfigScene::resetProgress()
{
    setTouchEnabled(false);
    showProgress(uiText("Loading"), ProgressLayer::Spinner);
    scheduleOnce("reset", [this](float) {
        LmSenario::getInstance()->reset();
        // The indices are read after the reset, so they describe the scenario as it stands then.
        DeviceAccess::resetNotifications(LmSenario::getInstance()->characterIndices());
        // Scheduled from inside the first step, so the screen can never change before the reset
        // has run. The callback captures nothing and needs no part of this scene.
        scheduleOnce("leave", [](float) { Director::instance().replaceScene(CoutionScene::scene()); }, kResetLeave);
    }, kResetStep);
}

void ConfigScene::onFacebookCheckID(const std::string& userId, const std::string& accessToken)
{
    m_social.onFacebookCheckID(userId, accessToken);
}

void ConfigScene::onFacebookLoginSuccess(const std::string& name, const std::string& pictureUrl)
{
    m_social.onFacebookLoginSuccess(name, pictureUrl);
}

// Puts the progress up again with an empty text for the work m_social still has to do; its endings
// hide it.
void ConfigScene::onSuccessTwitterLogin(const std::string& userName, const std::string& iconUrl, const std::string& token,
    const std::string& secret)
{
    showProgress("", ProgressLayer::Text);
    m_social.onSuccessTwitterLogin(userName, iconUrl, token, secret);
}

// No account was connected, so the marks are left alone.
void ConfigScene::loginFailed()
{
    hideProgress();
}

void ConfigScene::onSocialSuccess()
{
    updateCheckmark();
    hideProgress();
}

void ConfigScene::onSocialError(const std::string&)
{
    hideProgress();
}

} // namespace qh
