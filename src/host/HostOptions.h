#pragma once

#include <string>
#include <vector>

namespace qh {

// One desktop Twitter account the simulated login can sign in with.
struct HostTwitterAccount {
    std::string user; // screen name, e.g. "harbour_walker"
    std::string icon; // icon path on the content server, e.g. "social/twitter/harbour_walker.png"
};

// The desktop Facebook account of the simulated login.
struct HostFacebookAccount {
    std::string id; // user id, e.g. "100000001"
    std::string name; // display name (the graph route on the content server knows it too)
};

// How the desktop stand-in for the phone-side layer behaves. The game's command line fills it:
//   --no-platform  platform = Platform::None
//   --no-video     videos = Videos::None
//   --offline      network = Network::Offline
//   --server URL   contentServerUrl
//   --data DIR     writableDirectory
//   --content DIR  contentDirectory
struct HostOptions {
    enum class Platform {
        Desktop, // every bridge method is registered
        None, // nothing is registered: every operation takes its missing-method default
    };
    enum class Videos {
        Available, // both rewarded-video providers always have a video
        None, // hasRewardVideo and hasVungleVideo answer 0
    };
    enum class Network {
        Online, // checkConnect answers 1
        Offline, // checkConnect answers 0, so the social login buttons start nothing
    };
    enum class FacebookAnswer {
        UserId, // ndkFacebookLoginSuccess(user id): the screen asks the graph for name and picture
        NameAndPicture, // ndkFacebookLoginSuccess2(name, graph picture address)
    };

    Platform platform = Platform::Desktop;
    Videos videos = Videos::Available;
    Network network = Network::Online;
    FacebookAnswer facebookAnswer = FacebookAnswer::UserId;

    // Content server base address; empty keeps ServerSettings as they are. The Twitter icons are
    // served from it and the graph endpoint follows it unless ServerSettings says otherwise.
    std::string contentServerUrl;
    // The engine's writable directory; empty keeps FileUtils' (it holds settings.json, the
    // notification schedule, the host log and the download folder).
    std::string writableDirectory;
    // The game's content folder ("content/"): the host's own data is its "host/" folder (in-play
    // adverts, desktop accounts). Empty: the resource root of FileUtils.
    std::string contentDirectory;

    // Seconds a simulated rewarded video counts down before it reports completion.
    int videoSeconds = 3;
    // Seconds a notification banner stays on screen when nobody taps it.
    int bannerSeconds = 5;
    // Runs with the address as its only argument (never through a shell).
    std::string urlOpener = "xdg-open";
    // Empty: the accounts listed in host/social.json.
    std::vector<HostTwitterAccount> twitterAccounts;
    // Empty id: the account listed in host/social.json.
    HostFacebookAccount facebookAccount;
};

} // namespace qh
