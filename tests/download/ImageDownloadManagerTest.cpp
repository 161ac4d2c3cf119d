/*
 * Checks the banner download queue against live HTTP servers on the loopback address, with a
 * recorded device bridge and a temporary folder as the download directory. A test queues images,
 * lets them finish and judges by the files on disk, the requests a server counted and the bridge
 * calls. A manager with its own worker is waited for with settled(); one created with
 * Worker::Manual moves when drive() or the test itself calls runWorkerPass(). Both ways need the
 * main thread, because HTTP completions run from its queue. The fixture resets process-wide
 * settings and caches around each test, since they outlive a manager.
 */
#include "download/ImageDownloadManager.h"

#include "app/DeviceAccess.h"
#include "app/ServerSettings.h"
#include "platform/bridge/RecordingBridge.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/stage/Sprite.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/LogCapture.h"
#include "platform/storage/TempDir.h"
#include "support/ServerThread.h"
#include "tools/content-server/ServerProcess.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <csignal>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = ImageDownloadFile::State;

constexpr auto kPatience = 60s; // generous: CI machines are slow and shared

// The bytes are read unchanged, in binary mode. A file that cannot be opened gives an empty string
// rather than an error, so a caller has to check for that before using the result.
std::string sourceFile(const std::string& relative)
{
    std::ifstream in(std::string(QH_SOURCE_ROOT) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lets the worker, the HTTP completions (which run here, on the main thread) and the writers go
// on until done() holds.
bool settle(ImageDownloadManager& manager, const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        // Read before the work below, so a change that happens while completions run or done() is
        // checked ends the wait at once instead of being slept through.
        uint64_t seen = manager.changeCount();
        HttpClient::instance().waitForIdle();
        MainThreadQueue::instance().drain();
        if (done())
            return true;
        // The limit is short because HTTP and the main thread queue need another look even if the
        // count stands still; the loop keeps the overall deadline.
        manager.waitForChange(seen, 50ms);
    }
    // The last wait may have brought the change and also passed the deadline, so the condition
    // gets one more look.
    return done();
}

bool settled(ImageDownloadManager& manager)
{
    // settle() takes no worker passes, so entries still queued in a Manual manager would stay
    // there and the call would run into its deadline.
    return settle(manager, [&] { return manager.queueLength() == 0 && !manager.currentEntry(); });
}

// Takes the worker's steps by hand until the queue is empty (the manager must be active).
bool drive(ImageDownloadManager& manager)
{
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (manager.queueLength() > 0 && std::chrono::steady_clock::now() < deadline) {
        uint64_t seen = manager.changeCount();
        manager.runWorkerPass();
        HttpClient::instance().waitForIdle();
        MainThreadQueue::instance().drain();
        // An unchanged count means that neither the pass nor the completions moved anything, so
        // the rest is up to a writer. After a change the loop goes straight on to the next pass. A
        // paused manager with queued entries would sit here until the time limit.
        if (manager.changeCount() == seen)
            manager.waitForChange(seen, kPatience); // a writer is busy
    }
    return manager.queueLength() == 0;
}

// The outside edge: a server whose answers per path follow a plan (statuses by attempt, then
// 200 with the body "image:" + path), counting the requests it gets.
class ScriptedServer {
public:
    ScriptedServer()
    {
        // Each connection carries one request and is then closed, so an idle kept-alive connection
        // cannot occupy one of the server's threads.
        m_server.set_keep_alive_max_count(1);
        // Requests are keyed by target, the address as it was sent, with its percent escapes and
        // query. The decoded path would hide how a name was escaped.
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            // Attempts count from 0: with the plan { 503 } the first request gets plan[0], 503,
            // and the second finds attempt 1 past the end and gets 200. A target without a plan
            // gets an empty one here and succeeds from the start.
            int attempt = m_hits[request.target]++;
            const auto& plan = m_plans[request.target];
            response.status = attempt < static_cast<int>(plan.size()) ? plan[attempt] : 200;
            if (response.status == 200)
                response.set_content(m_bodies.count(request.target) ? m_bodies[request.target] : "image:" + request.target, "image/png");
        });
        m_port = m_thread.start();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void plan(const std::string& target, std::vector<int> statuses)
    {
        std::lock_guard lock(m_mutex);
        m_plans[target] = std::move(statuses);
    }
    void body(const std::string& target, std::string bytes)
    {
        std::lock_guard lock(m_mutex);
        m_bodies[target] = std::move(bytes);
    }
    int hits(const std::string& target)
    {
        std::lock_guard lock(m_mutex);
        // A target that was never requested reads as 0, since the map adds a missing entry with
        // that value.
        return m_hits[target];
    }

private:
    httplib::Server m_server;
    test::ServerThread m_thread { m_server };
    int m_port = 0;
    // The handler runs on the server's threads while the test calls plan(), body() and hits(), so
    // the three maps below are touched only under this lock.
    std::mutex m_mutex;
    std::map<std::string, int> m_hits;
    std::map<std::string, std::vector<int>> m_plans;
    std::map<std::string, std::string> m_bodies;
};

class ImageDownloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The method table and the device cache are shared by the whole process. Both are emptied
        // before this test's answers go in, or a download path kept from an earlier test could
        // still be used.
        MethodTable::instance().unregisterAll();
        DeviceAccess::resetCacheForTesting();
        fs::create_directories(m_downloads);
        m_bridge.answer(DeviceAccess::kBridgeClass, "downloadWritablePath", "()Ljava/lang/String;", m_downloads);
        // This answer really makes the folder, because the manager leaves that to the bridge and
        // its write needs it. The recorded calls also tell the tests how often an image was
        // written.
        m_bridge.onCall(DeviceAccess::kBridgeClass, "mkdirs", "(Ljava/lang/String;)V", [](const std::vector<BridgeValue>& args) {
            fs::create_directories(std::get<std::string>(args.at(0)));
            return BridgeValue {};
        });
        MainThreadQueue::instance().drain();
    }
    void TearDown() override
    {
        // Waiting comes first: a request that finishes here may still put its completion into the
        // main thread queue, and drain() then runs it before the settings are reset.
        HttpClient::instance().waitForIdle();
        MainThreadQueue::instance().drain();
        ServerSettings::setContentServerUrl("");
        DeviceAccess::resetCacheForTesting();
        FileUtils::instance().setSearchPaths({});
        FileUtils::instance().setResourceRoot("");
    }
    std::string banner(const std::string& name) const { return m_downloads + "/banner/" + name; }

    test::TempDir m_dir;
    // Built from m_dir, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    const std::string m_downloads = m_dir.path() + "/download";
    RecordingBridge m_bridge;
};

TEST_F(ImageDownloadManagerTest, DownloadsFromTheContentServerIntoSubFoldersAndSkipsWhatIsOnTheDevice)
{
    // A server root of our own: the sample's banner and one in nested folders.
    test::TempDir root;
    const std::string ferry = sourceFile("content/server/download501/banner/qh_banner_ferry.png");
    ASSERT_FALSE(ferry.empty());
    root.write("download501/banner/qh_banner_ferry.png", ferry);
    // Different bytes from the first image, so two files swapped on the way would be noticed.
    root.write("download501/banner/season/spring/ferry.png", ferry + "spring");
    test::ServerProcess server({ "--port", "0", "--root", root.path() }, m_dir.file("server.log"));
    ASSERT_GT(server.port(), 0);
    // The address ends in a slash here and has none in the other tests; both forms must lead to
    // the same paths.
    ServerSettings::setContentServerUrl("http://127.0.0.1:" + std::to_string(server.port()) + "/");

    auto manager = ImageDownloadManager::create();
    manager->addBannerImage("qh_banner_ferry.png");
    manager->addBannerImage("season/spring/ferry.png");
    // Three entries for each of the two images, one per possible try. The number holds although
    // the worker is running, because a download is completed on the main thread, which has not
    // drained its queue yet.
    EXPECT_EQ(manager->queueLength(), 6u);
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(m_dir.read("download/banner/qh_banner_ferry.png"), ferry);
    EXPECT_EQ(m_dir.read("download/banner/season/spring/ferry.png"), ferry + "spring");
    // The directory was made through the bridge before the write; the copies went unsent.
    auto mkdirs = m_bridge.callsTo("mkdirs");
    ASSERT_EQ(mkdirs.size(), 2u);
    // Images are written in the order they were added, so the second call belongs to the nested
    // one. It names both new levels, season and spring, in a single path.
    EXPECT_EQ(std::get<std::string>(mkdirs[1].args[0]), m_downloads + "/banner/season/spring");

    manager->addBannerImage("qh_banner_ferry.png");
    // The file is already in the download folder, so none of the usual three entries is made.
    EXPECT_EQ(manager->queueLength(), 0u);
    EXPECT_EQ(getBannerFilename("season/spring/ferry.png"), banner("season/spring/ferry.png"));
    manager->shutdown();
}

TEST_F(ImageDownloadManagerTest, AFailedFirstTryIsRetriedOnceAndTheLastCopyIsDroppedUnsent)
{
    ScriptedServer server;
    // The first entry meets 503, the second gets 200 and the file is written, and the third finds
    // its work done: two requests in total.
    server.plan("/download501/banner/flaky.png", { 503 });
    ServerSettings::setContentServerUrl(server.url());
    auto manager = ImageDownloadManager::create();
    manager->addBannerImage("flaky.png");
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(server.hits("/download501/banner/flaky.png"), 2);
    EXPECT_EQ(m_dir.read("download/banner/flaky.png"), "image:/download501/banner/flaky.png");
    EXPECT_EQ(m_bridge.countOf("mkdirs"), 1u); // written once
}

TEST_F(ImageDownloadManagerTest, ThreeFailuresLeaveNoFileAndTheNextStartQueuesItAgain)
{
    test::ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, m_dir.file("server.log"));
    ASSERT_GT(server.port(), 0);
    ServerSettings::setContentServerUrl("http://127.0.0.1:" + std::to_string(server.port()));
    auto manager = ImageDownloadManager::create();
    manager->addBannerImage("qh_banner_gone.png");
    ASSERT_TRUE(settled(*manager));
    EXPECT_FALSE(fs::exists(banner("qh_banner_gone.png")));
    EXPECT_EQ(m_bridge.countOf("mkdirs"), 0u);
    manager->shutdown();
    // The server has to end before its log is read, so that the lines of the three requests are in
    // it.
    server.stop();
    std::string log = server.stderrText();
    size_t requests = 0;
    const std::string line = "GET /download501/banner/qh_banner_gone.png -> 404";
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++requests;
    EXPECT_EQ(requests, 3u) << log;

    // A new manager knows nothing of the earlier failures: the file is missing, so the image gets
    // its three entries again. The Manual worker leaves them in the queue, where they can be
    // counted.
    auto nextStart = ImageDownloadManager::create(ImageDownloadManager::Worker::Manual);
    nextStart->addBannerImage("qh_banner_gone.png");
    EXPECT_EQ(nextStart->queueLength(), 3u);
}

TEST_F(ImageDownloadManagerTest, GoingAwayDuringADownloadStillWritesItButStartsNothingUntilTheReturn)
{
    ScriptedServer server;
    ServerSettings::setContentServerUrl(server.url());
    auto manager = ImageDownloadManager::create(ImageDownloadManager::Worker::Manual);
    manager->addBannerImage("first.png");
    manager->addBannerImage("second.png");
    // One pass starts the request for first.png. Its completion has to wait for the main thread,
    // so the pause below falls into an unfinished download.
    manager->runWorkerPass();
    ASSERT_TRUE(manager->currentEntry());
    manager->pause();

    // settle() runs completions and waits for the writer but takes no worker pass, so this
    // download can finish while no new one starts.
    ASSERT_TRUE(settle(*manager, [&] { return manager->currentEntry() && manager->currentEntry()->state == State::Done; }));
    EXPECT_EQ(m_dir.read("download/banner/first.png"), "image:/download501/banner/first.png");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager->runWorkerPass(), 6u); // the finished head stays until the return
    EXPECT_EQ(server.hits("/download501/banner/second.png"), 0);

    manager->resume();
    // Once active again, the passes remove the finished entry and its two copies without a request
    // and then fetch second.png, which gives one hit for each image.
    ASSERT_TRUE(drive(*manager));
    EXPECT_EQ(server.hits("/download501/banner/first.png"), 1);
    EXPECT_EQ(server.hits("/download501/banner/second.png"), 1);
    EXPECT_TRUE(fs::exists(banner("second.png")));
}

TEST_F(ImageDownloadManagerTest, RefusesNamesOutsideTheFolderAndAddressesOverTheBuffers)
{
    ScriptedServer server;
    // With a five-digit port this root is 923 bytes long. The folder part "/download501/banner/"
    // adds 20 and the 124-byte name below makes 1067, over the limit of 1023.
    ServerSettings::setContentServerUrl(server.url() + "/" + std::string(900, 'p'));
    auto manager = ImageDownloadManager::create(ImageDownloadManager::Worker::Manual);
    test::LogCapture log;
    for (const char* name : { "../settings.json", "/etc/passwd", "a//b.png", "../../x.png" })
        manager->addBannerImage(name);
    // One line for each refused name: a step to the parent, an absolute path, an empty part
    // between two slashes and a double step up.
    EXPECT_EQ(log.lines().size(), 4u);
    manager->addBannerImage(std::string(120, 'n') + ".png"); // fits as a path, not as an address
    EXPECT_TRUE(log.anyContains("longer than 1023 bytes"));
    EXPECT_EQ(manager->queueLength(), 0u);

    // A name's own "?", "#" and "%" stay in the path.
    ServerSettings::setContentServerUrl(server.url());
    auto plain = ImageDownloadManager::create(ImageDownloadManager::Worker::Manual);
    plain->addBannerImage("odd name?x=1#y%.png");
    ASSERT_TRUE(drive(*plain));
    // The space becomes %20, "?" %3F, "=" %3D, "#" %23 and "%" %25. Left as they are, "?" would
    // start a query and "#" a fragment. The file on disk keeps the plain name.
    EXPECT_EQ(server.hits("/download501/banner/odd%20name%3Fx%3D1%23y%25.png"), 1);
    EXPECT_TRUE(fs::exists(banner("odd name?x=1#y%.png")));
}

TEST_F(ImageDownloadManagerTest, BannerLookupPrefersTheDownloadThenTheResourceThenNone)
{
    test::TempDir resources;
    resources.write("GameImages/banner/shipped.png", "shipped");
    resources.write("GameImages/banner/both.png", "shipped");
    FileUtils::instance().setResourceRoot(resources.path() + "/");
    FileUtils::instance().setSearchPaths({ "GameImages/", "GameImages/banner/" });
    m_dir.write("download/banner/both.png", "downloaded");
    m_dir.write("download/banner/only-here.png", "downloaded");

    // both.png exists as a download and as a resource, so the returned path shows which one is
    // preferred.
    EXPECT_EQ(getBannerFilename("both.png"), banner("both.png"));
    EXPECT_EQ(getBannerFilename("only-here.png"), banner("only-here.png"));
    EXPECT_EQ(getBannerFilename("shipped.png"), resources.path() + "/GameImages/banner/shipped.png");
    EXPECT_EQ(getBannerFilename("nowhere.png"), std::nullopt);
    EXPECT_EQ(getBannerImage("nowhere.png"), nullptr);
    test::LogCapture log;
    // This path would lead back to a file that exists, so nullopt comes from the check of the name
    // and not from a missing file. The refusal is logged once.
    EXPECT_EQ(getBannerFilename("../banner/both.png"), std::nullopt);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(ImageDownloadManagerTest, WithoutADownloadDirectoryNothingIsQueued)
{
    // SetUp has already registered the download path. The answer is taken away and the cache
    // emptied, so that the directory is asked for again and not found.
    MethodTable::instance().unregisterAll();
    DeviceAccess::resetCacheForTesting();
    test::LogCapture log;
    auto manager = ImageDownloadManager::create(ImageDownloadManager::Worker::Manual);
    EXPECT_TRUE(manager->downloadDirectory().empty());
    EXPECT_TRUE(log.anyContains("no download directory"));
    manager->addBannerImage("qh_banner_ferry.png");
    EXPECT_EQ(manager->queueLength(), 0u);
    EXPECT_EQ(getBannerFilename("qh_banner_ferry.png"), std::nullopt);
}

TEST_F(ImageDownloadManagerTest, AnImageIsWrittenBesideItsNameAndRenamedSoNoPartOfItEverStandsThere)
{
    ScriptedServer server;
    const std::string bytes(3u << 20, 'p');
    server.body("/download501/banner/large.png", bytes);
    ServerSettings::setContentServerUrl(server.url());
    // A watch needs an existing folder, and it must be set before the download starts or the first
    // events would be lost.
    fs::create_directories(m_downloads + "/banner");
    // Every change under the banner folder, in order: the name itself may only ever appear by a
    // rename, never be created or written.
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (m_downloads + "/banner").c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO), 0);
    auto manager = ImageDownloadManager::create(ImageDownloadManager::Worker::Manual);
    manager->addBannerImage("large.png");
    ASSERT_TRUE(drive(*manager));
    EXPECT_EQ(m_dir.read("download/banner/large.png"), bytes);
    std::vector<std::string> onTheName;
    bool besideIt = false;
    // Events are read in place through an inotify_event pointer, so the buffer needs that type's
    // alignment.
    alignas(inotify_event) char buffer[64 * 1024];
    // The kernel has collected the events since the watch was set. With IN_NONBLOCK, read()
    // returns -1 once they are used up and ends the loop; a blocking descriptor would hang here.
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            std::string name = event->len ? event->name : "";
            if (name == "large.png")
                onTheName.push_back(event->mask & IN_MOVED_TO ? "renamed in" : "written");
            else if (name.starts_with("large.png.") && (event->mask & IN_MODIFY))
                besideIt = true;
            // len covers the name behind the header with its padding of zero bytes, so this step
            // lands on the next event.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // Exactly one event: a create, a write or a second rename under the final name would add
    // another entry.
    EXPECT_EQ(onTheName, std::vector<std::string> { "renamed in" });
    EXPECT_TRUE(besideIt);
}

TEST_F(ImageDownloadManagerTest, PartialFilesOfEarlierStartsAreRemovedAndAnOversizedImageIsNotWritten)
{
    // A writer that is gone (a child that has exited) and one that still runs.
    pid_t gone = ::fork();
    // _exit() ends the child without running the test program's exit handlers. Once waitpid() has
    // collected it, its process number no longer belongs to a running writer.
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    pid_t running = ::fork();
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    // A partial file is named after the image, then ".tmp.", the writer's process number and one
    // more number. The process number decides: the file goes if that process is gone and stays if
    // it still runs, also in nested folders.
    const std::string stale = "download/banner/ferry.png.tmp." + std::to_string(gone) + ".0";
    const std::string nested = "download/banner/season/a.png.tmp." + std::to_string(gone) + ".3";
    const std::string live = "download/banner/other.png.tmp." + std::to_string(running) + ".1";
    for (const auto& name : { stale, nested, live })
        m_dir.write(name, std::string(1000, 'x'));
    m_dir.write("download/banner/kept.png", "a banner");
    test::LogCapture log;
    ScriptedServer server;
    // One byte over the limit, while the next image meets it exactly, so the two mark the border
    // between refused and accepted.
    server.body("/download501/banner/huge.png", std::string(ImageDownloadManager::kMaxImageBytes + 1, 'h'));
    server.body("/download501/banner/largest.png", std::string(ImageDownloadManager::kMaxImageBytes, 'l'));
    ServerSettings::setContentServerUrl(server.url());
    // Partial files are removed during creation, before any worker pass, so the running child must
    // live until this call returns and is killed right after it.
    auto manager = ImageDownloadManager::create(ImageDownloadManager::Worker::Manual);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_FALSE(fs::exists(m_dir.file(stale)));
    EXPECT_FALSE(fs::exists(m_dir.file(nested)));
    EXPECT_TRUE(fs::exists(m_dir.file(live)));
    EXPECT_TRUE(fs::exists(m_dir.file("download/banner/kept.png")));
    EXPECT_TRUE(log.anyContains("removed 2 partial downloads"));

    manager->addBannerImage("huge.png");
    manager->addBannerImage("largest.png");
    ASSERT_TRUE(drive(*manager));
    EXPECT_FALSE(fs::exists(banner("huge.png")));
    // An image over the limit counts as a failed try, so each of its three entries is sent.
    EXPECT_EQ(server.hits("/download501/banner/huge.png"), 3);
    EXPECT_EQ(fs::file_size(banner("largest.png")), ImageDownloadManager::kMaxImageBytes);
}

} // namespace
} // namespace qh
