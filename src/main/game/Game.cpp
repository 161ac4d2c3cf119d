#include "Game.h"

#include "CornerClock.h"
#include "GameClock.h"
#include "ScriptRunner.h"
#include "StoryPreflight.h"
#include "StoryReload.h"

#include "BuildConfig.h"
#include "analytics/KPIManager.h"
#include "shell/AppDelegate.h"
#include "app/NativeEntryPoints.h"
#include "app/ServerSettings.h"
#include "app/SocialAccountManager.h"
#include "engine/LmSenario.h"
#include "host/DesktopHost.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/net/HttpClient.h"
#include "platform/stage/Director.h"
#include "platform/stage/TextureCache.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "platform/stage/backends/SdlWindowBackend.h"
#include "platform/storage/ContentLayers.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"
#include "scenes/InitScene.h"
#include "scenes/LmInPlayLayer.h"
#include "scenes/SceneArt.h"
#include "scenes/SceneRouter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace qh::game {

namespace {

constexpr float kHeadlessFrame = HeadlessBackend::kFrameDelta;
constexpr float kDefaultRunFor = 8;
// Long enough for a local server on a loaded machine, so headless runs repeat; a stalled server
// costs it once.
constexpr std::chrono::milliseconds kHeadlessBackgroundBudget(2000);
// Under the phone side's dialogs, banners and videos in the overlay.
constexpr int kCornerClockZ = -1;

// An empty path stays empty, because adding a slash would turn it into the filesystem root. "out"
// becomes "out/" and "out/" is left alone, so a file name can be appended directly.
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// The game's own content: the source tree's, unless QUIETHOLM_CONTENT names an installed copy.
std::string defaultContentDir()
{
    const char* installed = std::getenv("QUIETHOLM_CONTENT");
    if (installed && installed[0])
        return installed;
    return std::string(build::kSourceDir) + "/content";
}

// The start-up screen is the running scene's screen layer (or nothing runs yet).
bool startUpOnDisplay()
{
    Scene* scene = Director::instance().runningScene();
    // The screen layer is looked up under the scene's own tag. When the lookup gives null, so does
    // the cast, and that counts as being past start-up.
    return !scene || dynamic_cast<InitScene*>(scene->childByTag(scene->tag()).get()) != nullptr;
}

long residentKilobytes()
{
    // The first two fields of statm are the total and resident sizes in pages. With 4096-byte
    // pages, 500 resident pages give 500 * 4 = 2000 kB. Where the file cannot be read, the result
    // is -1.
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    if (!(statm >> pages >> resident))
        return -1;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A story folder that cannot be played as written stops here with the checker's lines, rather
// than as an empty screen (no scenario list) or a story mixed with the game's own characters (a
// listed file missing, which the layers below would supply). What the folder leaves to the
// game's own content is logged.
bool storyFolderPlayable(const std::string& content)
{
    std::vector<storycheck::LoadProblem> problems = storycheck::storyLoadProblems(content, storycheck::LoadFor::Game);
    for (const storycheck::LoadProblem& p : problems)
        std::fprintf(stderr, "quietholm: %s/%s\n", content.c_str(), p.problem.format().c_str());
    if (!problems.empty()) {
        std::fprintf(stderr, "quietholm: the story in %s cannot be played as written; quietholm-story-check %s tells more\n",
            content.c_str(), content.c_str());
        return false;
    }
    std::error_code ec;
    if (std::filesystem::equivalent(content, defaultContentDir(), ec))
        return true;
    std::string borrowed;
    const std::pair<const char*, const char*> parts[] = { { "GameImages/parts1.png", "the interface images" },
        { "GameImages/cutouts.json", "the cut-out table" }, { "host", "host/ (the desktop phone side)" },
        { "GameData/gayainfo.json", "the crowd commenters" }, { "GameData/credit.txt", "the credits" },
        { "GameData/imginfo.json", "the photo heights" } };
    for (const auto& [path, what] : parts) {
        if (!std::filesystem::exists(content + "/" + path, ec))
            borrowed += std::string(borrowed.empty() ? "" : ", ") + what;
    }
    if (!borrowed.empty())
        logLine("quietholm: the story folder %s lacks %s; they come from the game's own content (%s)", content.c_str(), borrowed.c_str(),
            defaultContentDir().c_str());
    return true;
}

} // namespace

Game::Game(GameOptions options)
    : m_options(std::move(options))
{
}

Game::~Game()
{
    tearDown();
}

bool Game::loadScript()
{
    if (m_options.scriptPath.empty())
        return true;
    std::ifstream in(m_options.scriptPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "quietholm: cannot read the script %s\n", m_options.scriptPath.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    ParsedScript parsed = parseScript(text.str());
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "quietholm: %s: %s\n", m_options.scriptPath.c_str(), parsed.error.c_str());
        return false;
    }
    ScriptHost host;
    host.background = [this] { background(); };
    host.foreground = [this] { foreground(); };
    host.screenshot = [this](const std::string& path) { return screenshot(path); };
    host.quit = [this] { m_quit = true; };
    host.waitForReload = [this] {
        std::printf("waiting for a reload\n");
        std::fflush(stdout);
        return m_reload && m_reload->waitForReload(std::chrono::seconds(120));
    };
    m_script = std::make_unique<ScriptRunner>(std::move(parsed.commands), std::move(host));
    return true;
}

bool Game::setUp()
{
    auto& files = FileUtils::instance();
    if (!m_options.dataDir.empty())
        files.setWritablePath(m_options.dataDir);
    SettingsStore::instance().setFilePath(files.getWritablePath() + "settings.json");
    std::string content = m_options.contentDir.empty() ? defaultContentDir() : m_options.contentDir;
    if (!std::filesystem::is_directory(content + "/GameData")) {
        std::fprintf(stderr, "quietholm: no game content in %s (expected %s/GameData); try --content DIR\n",
            content.c_str(), content.c_str());
        return false;
    }
    if (!m_options.lang.empty()) {
        bool any = isValidLanguageTag(m_options.lang)
            && (std::filesystem::is_directory(languageLayerOf(content, m_options.lang))
                || std::filesystem::is_directory(languageLayerOf(defaultContentDir(), m_options.lang)));
        if (!any) {
            std::fprintf(stderr, "quietholm: no language layer \"%s\" (expected %s)\n", m_options.lang.c_str(),
                languageLayerOf(content, isValidLanguageTag(m_options.lang) ? m_options.lang : "LANG").c_str());
            return false;
        }
    }
    // A story folder is played over the game's own content, which gives what the folder lacks.
    files.setResourceLayers(contentLayerRoots(content, defaultContentDir(), m_options.lang));
    if (!storyFolderPlayable(content))
        return false;
    if (m_options.watch)
        m_reload = std::make_unique<StoryReload>(content, defaultContentDir());

    // The local content server also collects the analytics and answers the Graph requests.
    if (!m_options.serverUrl.empty()) {
        ServerSettings::setContentServerUrl(m_options.serverUrl);
        KPIManager::sharedInstance().setEndpoint(withSlash(ServerSettings::contentServerUrl()));
    }
    if (!m_options.graphUrl.empty())
        ServerSettings::setGraphEndpoint(m_options.graphUrl);

    // A headless run repeats exactly: its clock moves with the frames and its numbers are seeded.
    // The story's clock goes on from where the last run left it when that was ahead of the real
    // clock (a story told faster), so the saves never hold times still to come.
    const int64_t real = m_options.headless && m_options.now ? *m_options.now : SystemClock().now();
    const int64_t story = resumedStoryTime(real, readStoryClockMark());
    if (story != real)
        logLine("quietholm: the story clock goes on at %lld, %lld s ahead of the real clock", static_cast<long long>(story),
            static_cast<long long>(story - real));
    if (m_options.headless) {
        m_steppedClock = std::make_unique<SteppedClock>(real, story, m_options.speed);
        Clock::install(m_steppedClock.get());
        m_storyClock = m_steppedClock.get();
        m_random = std::make_unique<SystemRandom>(static_cast<uint64_t>(real));
        Random::install(m_random.get());
    } else if (m_options.speed != 1 || story != real) {
        auto scaled = std::make_unique<ScaledClock>(story, m_options.speed);
        m_storyClock = scaled.get();
        m_clock = std::move(scaled);
        Clock::install(m_clock.get());
    }

    auto& director = Director::instance();
    if (m_options.headless) {
        if (!director.setBackend(std::make_unique<HeadlessBackend>()))
            return false;
    } else {
        SdlWindowBackend::Options window;
        window.softwareRenderer = m_options.software;
        auto backend = std::make_unique<SdlWindowBackend>(window);
        SdlWindowBackend::Lifecycle lifecycle;
        lifecycle.background = [this] { background(); };
        lifecycle.foreground = [this] { foreground(); };
        // A window the player leaves for another is an app gone to the background.
        lifecycle.focusLoss = SdlWindowBackend::FocusLoss::Backgrounds;
        backend->setLifecycle(std::move(lifecycle));
        if (!director.setBackend(std::move(backend))) {
            std::fprintf(stderr, "quietholm: no window could be opened; try --headless\n");
            return false;
        }
    }

    // Headless, the frames between the pictures a run takes are seen by no one: only screenshots
    // (and the first screen of --until-first-screen) are drawn. The still-frame check draws them.
    if (m_options.headless && !m_checkStillFrames)
        director.setDrawsSteps(false);

    // The phone side must answer before the launch: it asks for the device id and the download folder.
    HostOptions host;
    host.platform = m_options.noPlatform ? HostOptions::Platform::None : HostOptions::Platform::Desktop;
    host.videos = m_options.noVideo ? HostOptions::Videos::None : HostOptions::Videos::Available;
    host.network = m_options.offline ? HostOptions::Network::Offline : HostOptions::Network::Online;
    host.contentServerUrl = m_options.serverUrl;
    host.contentDirectory = withSlash(std::filesystem::is_directory(content + "/host") ? content : defaultContentDir());
    DesktopHost::install(host);

    SocialAccountManager::setTextureEvictor([](const std::string& path) { TextureCache::instance().removeTextureForKey(path); });
    SceneRouter::install();
    NativeEntryPoints::setNotificationHandler([](const std::string& aid) { AppDelegate::receiveLocalNotification(aid); });
    NativeEntryPoints::setInPlayHandler([](std::vector<uint8_t> icon, std::string name, int id) {
        LmInPlayLayer::setCache(icon.data(), icon.size(), name, id);
    });

    // A story told faster than real time shows its own date and time.
    if (m_options.speed != 1)
        director.overlay().addChild(CornerClock::create(), kCornerClockZ);

    auto& app = AppDelegate::instance();
    app.setStartupSceneFactory([] { return InitScene::scene(); });
    if (!app.applicationDidFinishLaunching())
        return false;
    // Without its interface images no screen can be played; say which are missing and stop
    // before the first frame rather than show screens without buttons.
    if (std::vector<std::string> missing = missingInterfaceImages(); !missing.empty()) {
        std::string names;
        for (const std::string& name : missing) {
            if (!names.empty())
                names += ", ";
            names += name;
        }
        std::fprintf(stderr, "quietholm: the content folder %s lacks the interface image%s %s; try --content DIR\n",
            content.c_str(), missing.size() == 1 ? "" : "s", names.c_str());
        return false;
    }
    // In-play adverts and the notifications that fell due while the game was closed.
    if (DesktopHost* platform = DesktopHost::instance())
        platform->onLaunch();
    return true;
}

void Game::background()
{
    AppDelegate::instance().applicationDidEnterBackground();
    const int64_t real = m_storyClock ? m_storyClock->realNow() : SystemClock().now();
    writeStoryClockMark({ Clock::current().now(), real });
}

void Game::foreground()
{
    AppDelegate::instance().applicationWillEnterForeground();
}

bool Game::screenshot(const std::string& path)
{
    std::error_code error;
    std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    return Director::instance().saveScreenshot(path);
}

// Counts game time, not real time, and runs after the director's step. m_nextShot starts at 0, so
// the first picture, shot-0001.png, is taken after the first frame.
void Game::takeTimedScreenshots(float dt)
{
    if (m_options.screenshotEvery <= 0)
        return;
    m_gameTime += dt;
    // The small slack absorbs rounding in the summed frame times, so a shot due at 0.5 s is not
    // pushed to the next frame. The loop catches up when a frame is longer than the interval: with
    // 0.1 s between shots, a first frame of 0.25 s writes three files, for 0, 0.1 and 0.2 s.
    while (m_gameTime + 1e-6 >= m_nextShot) {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%04d.png", ++m_shotNumber);
        std::string path = withSlash(m_options.screenshotDir) + name;
        if (screenshot(path))
            std::printf("%s\n", path.c_str());
        m_nextShot += m_options.screenshotEvery;
    }
}

void Game::checkStillFrame(uint64_t drawnBefore)
{
    auto& director = Director::instance();
    auto* headless = dynamic_cast<HeadlessBackend*>(director.backend());
    if (!headless || !headless->frame() || director.drawnFrames() != drawnBefore)
        return;
    SDL_Surface* shown = headless->frame();
    const auto* pixels = static_cast<const uint8_t*>(shown->pixels);
    std::vector<uint8_t> before(pixels, pixels + static_cast<size_t>(shown->h) * static_cast<size_t>(shown->pitch));
    director.render();
    if (std::memcmp(before.data(), shown->pixels, before.size()) != 0) {
        std::fprintf(stderr, "quietholm: frame %llu changed what is drawn without marking it\n",
            static_cast<unsigned long long>(director.frameCount()));
        m_failed = true;
    }
}

void Game::frame(float dt)
{
    auto& director = Director::instance();
    if (m_options.headless) {
        // Headless, the network answers between two frames, so a run does not depend on how
        // fast the machine or the local server is; a banner that does not answer at once is
        // left to arrive when it may (nothing on screen waits for it).
        HttpClient::instance().waitForForeground(kHeadlessBackgroundBudget);
    }
    if (m_script && !m_script->advance(dt)) {
        if (!m_script->error().empty()) {
            std::fprintf(stderr, "quietholm: %s: %s\n", m_options.scriptPath.c_str(), m_script->error().c_str());
            m_failed = true;
            m_quit = true;
            return;
        }
        if (m_script->finished() && !m_quit) {
            // A script that ends without quit leaves the window to the player; headless it ends the run.
            if (m_options.headless)
                m_quit = true;
            m_script.reset();
        }
    }
    if (m_quit)
        return;
    if (m_reload)
        m_reload->poll();
    if (m_steppedClock)
        m_steppedClock->advance(dt);
    uint64_t drawnBefore = director.drawnFrames();
    director.step(dt);
    if (m_checkStillFrames)
        checkStillFrame(drawnBefore);
    takeTimedScreenshots(dt);
    if (m_options.untilFirstScreen && !startUpOnDisplay()) {
        director.render(); // the first screen's first picture
        std::printf("first screen %d, resident %ld kB\n", director.runningScene() ? director.runningScene()->tag() : -1,
            residentKilobytes());
        std::fflush(stdout);
        m_quit = true;
    }
}

int Game::run()
{
    m_checkStillFrames = m_options.headless && std::getenv("QH_CHECK_STILL_FRAMES") != nullptr;
    if (!loadScript())
        return 1;
    if (!setUp())
        return 1;
    auto& director = Director::instance();
    Backend* backend = director.backend();
    const float runFor = m_options.runFor > 0 ? m_options.runFor : kDefaultRunFor;
    double elapsed = 0;
    while (!m_quit) {
        // In a window with nothing due the loop sleeps until an event or the next timer, then
        // catches the timers up before the events and tasks are delivered. A script keeps its own
        // time and keeps the frames going.
        if (!m_options.headless && !m_script && m_options.screenshotEvery <= 0) {
            if (double idle = director.secondsUntilNextFrame(); idle > Director::kIdleAfter)
                director.catchUp(static_cast<float>(backend->waitForEvents(idle)));
        }
        if (!backend->pollEvents(director))
            break; // the window was closed
        float dt = m_options.headless ? kHeadlessFrame : backend->nextFrameDelta();
        frame(dt);
        elapsed += dt;
        if (m_options.headless && !m_script && elapsed + 1e-6 >= runFor)
            break;
    }
    // Leaving always goes through the background steps, so a quit never loses progress.
    // Requests get a moment to finish; those still waiting on a server are dropped at exit
    // (a download is asked again at the next start, an upload's batch stays on disk).
    background();
    HttpClient::instance().waitForIdle(std::chrono::milliseconds(1500));
    return m_failed ? 1 : 0;
}

void Game::tearDown()
{
    m_reload.reset();
    Director::instance().reset();
    DesktopHost::uninstall();
    ScreenRouter::install(nullptr);
    if (LmSenario::hasInstance())
        LmSenario::deleteInstance();
    Clock::install(nullptr);
    Random::install(nullptr);
}

} // namespace qh::game
