#include "download/ImageDownloadManager.h"

#include "app/DeviceAccess.h"
#include "app/ServerSettings.h"
#include "download/DownloadPath.h"
#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/stage/Sprite.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

// stat rather than FileUtils: the worker thread asks too.
bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string askDownloadDirectory()
{
    std::optional<std::string> directory = DeviceAccess::downloadWritablePath();
    if (!directory || directory->empty()) {
        logLine("ImageDownloadManager: the platform gives no download directory; banner images are not downloaded");
        return {};
    }
    return *directory;
}

// A temporary file of atomicReplaceFile ("x.png.tmp.<pid>.<n>") whose writer is gone: this
// process never wrote before, so its own number is an earlier process's too.
bool isStaleTemporary(const std::string& name)
{
    size_t at = name.rfind(".tmp.");
    if (at == std::string::npos)
        return false;
    char* end = nullptr;
    long pid = std::strtol(name.c_str() + at + 5, &end, 10);
    if (end == name.c_str() + at + 5 || *end != '.' || pid <= 0)
        return false;
    return pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

// Partial files of downloads that a start left behind, removed at the next start.
void removeStaleTemporaries(const std::string& directory)
{
    std::error_code error;
    const std::filesystem::path folder = directory + "/" + ImageDownloadManager::kBannerFolder;
    if (!std::filesystem::is_directory(folder, error))
        return;
    int removed = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error); !error && it != std::filesystem::end(it);
         it.increment(error)) {
        if (it->is_regular_file(error) && isStaleTemporary(it->path().filename().string()) && std::filesystem::remove(it->path(), error))
            ++removed;
    }
    if (removed)
        logLine("ImageDownloadManager: removed %d partial downloads of an earlier start", removed);
}

std::shared_ptr<ImageDownloadManager>* s_instance = nullptr;

void stopProcessInstance()
{
    // At exit, before the HTTP client is destroyed: the worker must not send into it then.
    if (s_instance)
        (*s_instance)->shutdown();
}

} // namespace

ImageDownloadManager* ImageDownloadManager::getInstance()
{
    if (!s_instance) {
        HttpClient::instance(); // built first, so it is destroyed after stopProcessInstance runs
        // This holder is never deleted: at exit stopProcessInstance joins the worker, but the
        // manager itself is not destroyed.
        s_instance = new std::shared_ptr<ImageDownloadManager>(create(Worker::Thread));
        std::atexit(stopProcessInstance);
    }
    return s_instance->get();
}

std::shared_ptr<ImageDownloadManager> ImageDownloadManager::create(Worker worker)
{
    // The shared pointer has to exist before the thread starts, since startDownload calls
    // shared_from_this. The thread gets a raw pointer because a reference of its own would keep
    // the destructor, and with it the join, from running.
    std::shared_ptr<ImageDownloadManager> manager(new ImageDownloadManager(askDownloadDirectory(), worker));
    if (worker == Worker::Thread)
        manager->m_thread = std::thread([raw = manager.get()] { raw->workerLoop(); });
    return manager;
}

ImageDownloadManager::ImageDownloadManager(std::string directory, Worker worker)
    : m_directory(std::move(directory))
    , m_worker(worker)
{
    if (!m_directory.empty())
        removeStaleTemporaries(m_directory);
}

ImageDownloadManager::~ImageDownloadManager()
{
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach(); // the worker let go of the last reference; it leaves its loop next
        return;
    }
    shutdown();
}

void ImageDownloadManager::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ImageDownloadManager::changedLocked()
{
    // The caller holds m_mutex. The count lets waitForChange notice a change that came before it
    // began to wait, which a notification alone would miss.
    ++m_changes;
    m_changed.notify_all();
}

void ImageDownloadManager::addBannerImage(std::string_view fileName)
{
    if (const char* why = DownloadPath::refusal(fileName)) {
        logLine("ImageDownloadManager: refused banner name \"%s\": %s", DownloadPath::printable(fileName).c_str(), why);
        return;
    }
    addImage(std::string(kBannerFolder) + std::string(fileName));
}

void ImageDownloadManager::addImage(std::string_view relativePath)
{
    if (m_directory.empty())
        return;
    ImageDownloadFile file;
    file.baseUrl = ServerSettings::contentFolderUrl();
    file.relativePath = std::string(relativePath);
    file.absolutePath = m_directory + "/" + file.relativePath;
    // Encoding can triple a name, so the URL is measured in encoded form. With a 40-byte base
    // address, "banner/" and 330 spaces make a relative path of 337 bytes but a URL of 40 + 7 +
    // 990 = 1037, which is refused.
    size_t urlBytes = file.baseUrl.size() + DownloadPath::encodeForUrl(file.relativePath).size();
    if (file.relativePath.size() > DownloadPath::kMaxBytes || urlBytes > DownloadPath::kMaxBytes) {
        logLine("ImageDownloadManager: refused \"%s\": its address or path is longer than 1023 bytes",
            DownloadPath::printable(file.relativePath).c_str());
        return;
    }
    if (isRegularFile(file.absolutePath))
        return;
    {
        std::lock_guard lock(m_mutex);
        // The copies are the retries: a copy whose file exists by its turn is dropped unsent.
        for (int copy = 0; copy < kCopies; ++copy)
            m_data.queue.push_back(file);
        changedLocked();
    }
}

void ImageDownloadManager::pause()
{
    std::lock_guard lock(m_mutex);
    m_data.active = false;
    changedLocked();
}

void ImageDownloadManager::resume()
{
    std::lock_guard lock(m_mutex);
    m_data.active = true;
    changedLocked();
}

ImageDownloadManager::PassOutcome ImageDownloadManager::pass(ImageDownloadFile& file)
{
    if (!m_data.active)
        return PassOutcome::Idle;
    // Three copies of one image take four working passes when the first download succeeds: start,
    // remove the finished head, then drop copies two and three because the file exists. After a
    // failed download the second copy is sent instead.
    if (!m_data.current && !m_data.queue.empty()) {
        ImageDownloadFile& head = m_data.queue.front();
        if (isRegularFile(head.absolutePath)) {
            m_data.queue.pop_front();
            changedLocked();
            return PassOutcome::Progress;
        }
        // A pointer into the deque stays valid while addImage appends, since push_back leaves
        // references to existing elements intact; a vector could move them.
        m_data.current = &head;
        file = head;
        changedLocked();
        return PassOutcome::Start;
    }
    // The head is removed here and not in endImageWrite, so while paused a finished entry stays in
    // place until resume.
    if (m_data.current && m_data.current->state != ImageDownloadFile::State::Waiting) {
        m_data.queue.pop_front();
        m_data.current = nullptr;
        changedLocked();
        return PassOutcome::Progress;
    }
    return PassOutcome::Idle; // nothing queued, paused, or the head is in flight or being written
}

void ImageDownloadManager::workerLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        ImageDownloadFile file;
        switch (pass(file)) {
        case PassOutcome::Start:
            // Sending under the lock would block the main thread's calls, and a completion run
            // inside send would deadlock on the mutex.
            lock.unlock();
            startDownload(file);
            lock.lock();
            break;
        case PassOutcome::Progress:
            break;
        case PassOutcome::Idle:
            // Woken by a change (a new entry, resume, a finished write); the timeout is the idle
            // poll. Never a busy wait while a download is in flight or the app is away.
            m_changed.wait_for(lock, kIdleWait);
            break;
        }
    }
}

size_t ImageDownloadManager::runWorkerPass()
{
    if (m_worker != Worker::Manual) {
        logLine("ImageDownloadManager: runWorkerPass needs a manual worker");
        return queueLength();
    }
    ImageDownloadFile file;
    PassOutcome outcome;
    {
        std::lock_guard lock(m_mutex);
        outcome = pass(file);
    }
    if (outcome == PassOutcome::Start)
        startDownload(file);
    // Read after the pass's lock is gone, because queueLength takes the same mutex. An entry just
    // started still counts.
    return queueLength();
}

void ImageDownloadManager::startDownload(const ImageDownloadFile& file)
{
    HttpRequest request;
    request.url = file.baseUrl + DownloadPath::encodeForUrl(file.relativePath);
    request.maxResponseBytes = kMaxImageBytes;
    // No screen waits for a banner; leaving cancels it.
    request.background = true;
    // The request keeps the manager alive until its completion has run.
    HttpClient::instance().send(std::move(request),
        [self = shared_from_this()](const HttpResponse& response) { self->callbackHttpRequest(response); });
}

void ImageDownloadManager::callbackHttpRequest(const HttpResponse& response)
{
    // A successful answer with an empty body counts as a failure, so no empty image file is
    // stored.
    bool hasBody = response.succeeded && !response.body.empty();
    std::string folder;
    {
        // m_data.active is not checked: an answer that arrives while paused is still taken and
        // written.
        std::lock_guard lock(m_mutex);
        if (!m_data.current) {
            logLine("ImageDownloadManager: an answer arrived with no download in flight; dropped");
            return;
        }
        m_lastResponseHadBody = hasBody;
        if (hasBody) {
            m_write.data = response.body;
            m_write.path = m_directory + "/" + m_data.current->relativePath;
            // The path has a "/" after the download directory, so rfind finds one:
            // "/d/banner/x.png" gives "/d/banner".
            folder = m_write.path.substr(0, m_write.path.rfind('/'));
        }
    }
    if (!hasBody) {
        endImageWrite();
        return;
    }
    // The folder has to be there before the writer creates its file in it.
    DeviceAccess::mkdirs(folder);
    // The detached thread holds its own reference, so the manager outlives the write even when
    // others let go.
    std::thread([self = shared_from_this()] { self->writeImage(); }).detach();
}

void ImageDownloadManager::writeImage()
{
    // The record is not refilled before endImageWrite: the next download starts only after it.
    std::string_view bytes(reinterpret_cast<const char*>(m_write.data.data()), m_write.data.size());
    atomicReplaceFile(m_write.path, bytes);
    endImageWrite();
}

void ImageDownloadManager::endImageWrite()
{
    std::lock_guard lock(m_mutex);
    // A file that could not be written ends as done too: its copies find no file and try again.
    if (m_data.current)
        m_data.current->state = m_lastResponseHadBody ? ImageDownloadFile::State::Done : ImageDownloadFile::State::Failed;
    changedLocked();
}

size_t ImageDownloadManager::queueLength() const
{
    std::lock_guard lock(m_mutex);
    return m_data.queue.size();
}

std::optional<ImageDownloadFile> ImageDownloadManager::currentEntry() const
{
    std::lock_guard lock(m_mutex);
    if (!m_data.current)
        return std::nullopt;
    return *m_data.current;
}

uint64_t ImageDownloadManager::changeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_changes;
}

bool ImageDownloadManager::waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The predicate covers early changes and spurious wakeups: with seen 5 and a count of 7 it
    // returns true without waiting.
    return m_changed.wait_for(lock, timeout, [&] { return m_changes != seen; });
}

std::optional<std::string> getBannerFilename(std::string_view fileName)
{
    if (const char* why = DownloadPath::refusal(fileName)) {
        logLine("getBannerFilename: refused banner name \"%s\": %s", DownloadPath::printable(fileName).c_str(), why);
        return std::nullopt;
    }
    std::string name(fileName);
    // A downloaded banner wins over one shipped with the app, so the server can replace an image
    // under the same name.
    std::optional<std::string> directory = DeviceAccess::downloadWritablePath();
    if (directory && !directory->empty()) {
        std::string downloaded = *directory + "/" + ImageDownloadManager::kBannerFolder + name;
        if (isRegularFile(downloaded))
            return downloaded;
    }
    // The engine hands the name back unchanged when no resource folder holds it.
    std::string resource = FileUtils::instance().fullPathForFilename(name);
    if (resource != name && isRegularFile(resource))
        return resource;
    return std::nullopt;
}

RefPtr<Sprite> getBannerImage(std::string_view fileName)
{
    std::optional<std::string> path = getBannerFilename(fileName);
    if (!path)
        return nullptr;
    return Sprite::create(*path);
}

} // namespace qh
