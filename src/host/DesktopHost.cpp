/*
 * Owns the single host object, builds its parts from the options and offers them to the game as
 * bridge methods. A call arrives through the MethodTable, has its arguments unpacked by str and
 * num, and is handed to a part such as the dialog queue or the social simulator; dialog answers
 * and video rewards go back through the hostentry functions. Registered bodies capture the host,
 * so registration comes after the parts are built and is undone before they are destroyed. With
 * Platform::None the parts stay null.
 */
#include "host/DesktopHost.h"

#include "app/ServerSettings.h"
#include "foundation/UiText.h"
#include "host/DialogQueue.h"
#include "host/HostDevice.h"
#include "host/HostEntryPoints.h"
#include "host/HostLog.h"
#include "host/HostNotifications.h"
#include "host/InPlayFeed.h"
#include "host/RewardVideoLayer.h"
#include "host/SocialSimulator.h"
#include "host/UrlLauncher.h"
#include "host/WordNormalizer.h"
#include "platform/bridge/MethodTable.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/stage/Director.h"
#include "platform/storage/FileUtils.h"

#include "BuildConfig.h"

namespace qh {

namespace {

std::unique_ptr<DesktopHost> s_host;

using Args = std::vector<BridgeValue>;

// The index and the type are both checked at run time, so each registered body must read its
// arguments as its descriptor lists them. The reference lasts only as long as args.
const std::string& str(const Args& args, size_t i)
{
    return std::get<std::string>(args.at(i));
}

int32_t num(const Args& args, size_t i)
{
    return std::get<int32_t>(args.at(i));
}

// Truth values cross the bridge as 1 or 0, to match the "I" result in the descriptors.
BridgeValue yes(bool value)
{
    return int32_t(value ? 1 : 0);
}

// An empty path stays empty, since adding a slash would turn it into the file system's root.
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

} // namespace

DesktopHost& DesktopHost::install(const HostOptions& options)
{
    // The old host must be gone before the new one is built: its destructor unregisters methods
    // under the same names and would otherwise run after the new registration.
    uninstall();
    // The constructor is private, so std::make_unique cannot be used here.
    s_host.reset(new DesktopHost(options));
    return *s_host;
}

void DesktopHost::uninstall()
{
    s_host.reset();
}

DesktopHost* DesktopHost::instance()
{
    return s_host.get();
}

DesktopHost::DesktopHost(const HostOptions& options)
    : m_options(options)
{
    // Returning here leaves every part null, so onLaunch tests the platform again and the
    // destructor tests m_dialogs before using it.
    if (m_options.platform == HostOptions::Platform::None) {
        logLine("DesktopHost: no platform layer; every bridge operation takes its default");
        return;
    }
    FileUtils& files = FileUtils::instance();
    // Must come before getWritablePath below, whose result places the log, the device data and the
    // notification schedule.
    if (!m_options.writableDirectory.empty())
        files.setWritablePath(m_options.writableDirectory);
    if (!m_options.contentServerUrl.empty())
        ServerSettings::setContentServerUrl(m_options.contentServerUrl);
    const std::string writable = files.getWritablePath();
    // The content directory wins over the resource root; "content" gives "content/host/".
    m_hostFolder = withSlash(m_options.contentDirectory.empty() ? files.resourceRoot() : m_options.contentDirectory) + "host/";

    // Parts are built in the order they need each other: the social simulator and the in-play feed
    // receive the log, dialogs or launcher by reference. The members are declared in the same
    // order, so destruction runs backwards and the users go first.
    m_log = std::make_unique<HostLog>(writable + HostLog::kFileName);
    m_device = std::make_unique<HostDevice>(writable);
    m_launcher = std::make_unique<UrlLauncher>(m_options.urlOpener);
    m_dialogs = std::make_unique<DialogQueue>();
    // Without a browser the player is told in the game, not in the terminal.
    m_launcher->setFailureHandler([this](const std::string& url) {
        m_log->line("could not open %s", url.c_str());
        // The answer carries the host's own notice tag, as no dialog request from the game lies
        // behind this message.
        m_dialogs->show(HostDialog::createOk(std::string(uiText("No web browser could open this address:")).append("\n\n").append(url),
            [](int button) { hostentry::selectDialog(SocialSimulator::kHostNoticeTag, button); }));
    });
    m_notifications = std::make_unique<HostNotifications>(writable + NotificationSchedule::kFileName,
        static_cast<float>(m_options.bannerSeconds), [](const std::string& scenario) { hostentry::notificationLaunch(scenario); });

    std::vector<HostTwitterAccount> twitter = m_options.twitterAccounts;
    HostFacebookAccount facebook = m_options.facebookAccount;
    std::vector<HostTwitterAccount> listedTwitter;
    HostFacebookAccount listedFacebook;
    // The file is read when either kind of account is missing from the options, and each kind
    // falls back separately. With Twitter accounts given but no Facebook id, only the Facebook
    // account is taken from the file.
    if (twitter.empty() || facebook.id.empty())
        SocialSimulator::readAccounts(m_hostFolder + "social.json", listedTwitter, listedFacebook);
    if (twitter.empty())
        twitter = std::move(listedTwitter);
    if (facebook.id.empty())
        facebook = std::move(listedFacebook);
    m_social = std::make_unique<SocialSimulator>(*m_log, *m_dialogs, std::move(twitter), std::move(facebook), m_options.facebookAnswer);
    m_inPlay = std::make_unique<InPlayFeed>(InPlayFeed::read(m_hostFolder), *m_log, *m_launcher);
    // Last, because the bodies use the parts created above.
    registerMethods();
}

DesktopHost::~DesktopHost()
{
    if (m_dialogs)
        m_dialogs->clear(); // their answers reach the parts below
    MethodTable& table = MethodTable::instance();
    // The registered bodies hold a pointer to this host, so they must leave the table before the
    // parts go.
    for (const Registration& r : m_registrations)
        table.unregisterMethod(r.classPath, r.name, r.signature);
    // The overlay holds the layer as its child, and the layer's callback captures this host; left
    // there, it could call back into a destroyed object.
    if (m_video)
        m_video->removeFromParent();
}

void DesktopHost::onLaunch()
{
    if (m_options.platform == HostOptions::Platform::None)
        return;
    m_inPlay->pushAll();
    m_notifications->deliverLaunchNotifications();
}

// Both rewarded video methods end here and share the one m_video slot, so a second request is
// dropped while a video plays, whichever provider it names.
void DesktopHost::playVideo(const char* provider)
{
    if (m_options.videos == HostOptions::Videos::None) {
        logLine("DesktopHost: no video available; %s not played", provider);
        return;
    }
    // A layer removed without its callback leaves m_video set, and every later video would be
    // refused as already playing.
    if (m_video && !m_video->parent())
        m_video = nullptr; // taken away by a director reset
    if (m_video) {
        logLine("DesktopHost: a video is already playing; %s not started", provider);
        return;
    }
    m_log->line("video %s played", provider);
    m_video = RewardVideoLayer::create(provider, m_options.videoSeconds, [this] {
        // Cleared before the reward is reported, so the slot is already free when the game reacts
        // and asks for another video.
        m_video = nullptr;
        hostentry::rewardComplete();
    });
    Director::instance().overlay().addChild(m_video, kVideoOverlayZ);
}

// In the descriptors "Ljava/lang/String;" is a string, "I" an int, "J" a 64-bit integer and "V" no
// result. Argument indexes follow that order: showLocalNotification takes string, int, string, int
// and reads str 0, num 1, str 2, num 3.
void DesktopHost::registerMethods()
{
    MethodTable& table = MethodTable::instance();
    auto add = [&](const char* classPath, const char* name, const char* signature, BridgeMethod method) {
        // Only accepted registrations are recorded, so the destructor does not unregister an entry
        // that this host failed to add. The listed form is, for example,
        // "zavo/vynapp/lumora.getUnixEpoch()J".
        if (table.registerMethod(classPath, name, signature, std::move(method))) {
            m_registrations.push_back({ classPath, name, signature });
            m_registered.push_back(std::string(classPath) + "." + name + signature);
        }
    };
    auto method = [&](const char* name, const char* signature, BridgeMethod body) { add(kBridgeClass, name, signature, std::move(body)); };
    // Wraps a body without a result so that it returns an empty BridgeValue, for the methods whose
    // descriptor ends in "V".
    auto action = [&](const char* name, const char* signature, std::function<void(const Args&)> body) {
        add(kBridgeClass, name, signature, [body = std::move(body)](const Args& args) {
            body(args);
            return BridgeValue {};
        });
    };

    // Device.
    method("getUUID", "()Ljava/lang/String;", [this](const Args&) { return BridgeValue(m_device->uuid()); });
    // The cast to int64_t matches the "J" result; a 32-bit value would be a different type of
    // BridgeValue.
    method("getUnixEpoch", "()J", [](const Args&) { return BridgeValue(int64_t(Clock::current().now())); });
    method("getGameVersion", "()Ljava/lang/String;", [](const Args&) { return BridgeValue(std::string(build::kGameVersion)); });
    method("trim", "(Ljava/lang/String;)Ljava/lang/String;", [](const Args& a) { return BridgeValue(trimWhiteSpace(str(a, 0))); });
    method("convertWord", "(Ljava/lang/String;)Ljava/lang/String;", [](const Args& a) { return BridgeValue(normalizeWord(str(a, 0))); });
    method("checkConnect", "()I", [this](const Args&) {
        const bool online = m_options.network == HostOptions::Network::Online;
        if (!online)
            m_social->noNetwork(); // the screen that asked waits for an answer
        return yes(online);
    });
    method("downloadWritablePath", "()Ljava/lang/String;", [this](const Args&) { return BridgeValue(m_device->downloadDirectory()); });
    action("mkdirs", "(Ljava/lang/String;)V", [this](const Args& a) { m_device->mkdirs(str(a, 0)); });
    action("launchUrl", "(Ljava/lang/String;)V", [this](const Args& a) {
        // Logged before the launch, so a failure line from the handler follows the address it
        // belongs to.
        m_log->line("open %s", str(a, 0).c_str());
        m_launcher->launch(str(a, 0));
    });

    // Dialogs: the answer comes back with the dialog's tag.
    action("showDialogOK", "(Ljava/lang/String;I)V", [this](const Args& a) {
        // Copied out now, because the button is answered later, when the arguments may no longer
        // exist.
        int tag = num(a, 1);
        m_dialogs->show(HostDialog::createOk(str(a, 0), [tag](int button) { hostentry::selectDialog(tag, button); }));
    });
    action("showDialogYesNo", "(Ljava/lang/String;I)V", [this](const Args& a) {
        int tag = num(a, 1);
        m_dialogs->show(HostDialog::createYesNo(str(a, 0), [tag](int button) { hostentry::selectDialog(tag, button); }));
    });

    // Local notifications.
    action("showLocalNotification", "(Ljava/lang/String;ILjava/lang/String;I)V",
        [this](const Args& a) { m_notifications->schedule(str(a, 0), num(a, 1), str(a, 2), num(a, 3)); });
    action("resetNotifications", "()V", [this](const Args&) { m_notifications->cancelAll(); });
    action("resetNotification", "(I)V", [this](const Args& a) { m_notifications->cancel(num(a, 0)); });

    // Analytics and adverts go to the host log only.
    action("sendShowPage", "(Ljava/lang/String;)V", [this](const Args& a) { m_log->line("page %s", str(a, 0).c_str()); });
    action("sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", [this](const Args& a) {
        m_log->line("event page=\"%s\" category=\"%s\" action=\"%s\" label=\"%s\" value=%d", str(a, 0).c_str(), str(a, 1).c_str(),
            str(a, 2).c_str(), str(a, 3).c_str(), num(a, 4));
    });
    action("showInterstitial", "()V", [this](const Args&) { m_log->line("advert interstitial"); });
    action("showMoreApps", "()V", [this](const Args&) { m_log->line("advert more apps"); });
    action("showInPlay", "(I)V", [this](const Args& a) { m_inPlay->shown(num(a, 0)); });
    action("clickInPlay", "(I)V", [this](const Args& a) { m_inPlay->clicked(num(a, 0)); });

    // Rewarded videos.
    bool videos = m_options.videos == HostOptions::Videos::Available;
    // The answer is fixed at registration, as videos is captured by value; both availability
    // methods give the same one.
    method("hasRewardVideo", "(Ljava/lang/String;)I", [videos](const Args&) { return yes(videos); });
    method("hasVungleVideo", "()I", [videos](const Args&) { return yes(videos); });
    action("cacheRewardVideo", "()V", [](const Args&) {}); // every story screen asks; nothing to preload here
    // The string argument is not used; the log and the layer get the fixed label "reward".
    action("showRewardVideo", "(Ljava/lang/String;)V", [this](const Args&) { playVideo("reward"); });
    action("playVungleVideo", "()V", [this](const Args&) { playVideo("vungle"); });

    // Sharing and social logins.
    action("tweetRequest2", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
        [this](const Args& a) { m_social->tweet(str(a, 0), str(a, 1), str(a, 2), str(a, 3)); });
    action("facebookPost3", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
        [this](const Args& a) { m_social->facebookPost(str(a, 0), str(a, 1), str(a, 2)); });
    action("facebookLogin", "()V", [this](const Args&) { m_social->facebookLogin(); });
    action("onTwitterButton", "()V", [this](const Args&) { m_social->twitterButton(); });
    action("onFacebookLogout", "()V", [this](const Args&) { m_social->facebookLogout(); });
    action("onTwitterLogout", "()V", [this](const Args&) { m_social->twitterLogout(); });

    // Crash reports: there is no crash service on the desktop; the start is recorded.
    add(kCrashReportClass, "initSmartBeat", "(Ljava/lang/String;)V", [this](const Args&) {
        // Registered through add directly, since method and action are tied to the bridge class;
        // the empty result is therefore returned by hand.
        m_log->line("crash reporting started");
        return BridgeValue {};
    });
}

} // namespace qh
