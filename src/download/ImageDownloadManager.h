#pragma once

// Contract of the background image downloader.

#include "download/ImageDownloadFile.h"
#include "platform/core/RefPtr.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace qh {

class Sprite;
struct HttpResponse;

// Fetches images from the content server one at a time on a worker thread and stores them under
// the download directory. One per process, created by the application shell at launch.
//
// Threads: the main thread queues, pauses and resumes and takes every HTTP completion; one
// worker walks the queue and sends the requests; a short-lived writer thread writes each
// received file. They share one mutex. Files are written through a temporary file and a
// rename, so an interrupted write never leaves a half image that would pass as downloaded.
class ImageDownloadManager : public std::enable_shared_from_this<ImageDownloadManager> {
public:
    static ImageDownloadManager* getInstance();

    // Queues banner/<fileName> (three tries) unless the file is already on the device. A name
    // that would leave the download folder or exceed the 1023-byte buffers is refused with one
    // log line.
    void addBannerImage(std::string_view fileName);
    // The application went to the background: no new step is taken until resume().
    void pause();
    void resume();

    // --- Below: for the process instance's creation, tests and tools. ---

    static constexpr int kCopies = 3;
    // What one image may weigh; a larger answer is dropped unwritten (as a failed try).
    static constexpr size_t kMaxImageBytes = 8u << 20;
    static constexpr std::chrono::milliseconds kIdleWait { 200 };
    static constexpr const char* kBannerFolder = "banner/";

    enum class Worker {
        Thread, // a worker thread walks the queue
        Manual, // no thread: runWorkerPass() takes the worker's steps (tests)
    };
    // A manager of its own; the download directory is asked from the device bridge now, and
    // with none every banner is skipped (one log line). Partial files that an earlier start
    // left in the banner folder are removed.
    static std::shared_ptr<ImageDownloadManager> create(Worker worker = Worker::Thread);
    ~ImageDownloadManager();
    ImageDownloadManager(const ImageDownloadManager&) = delete;
    ImageDownloadManager& operator=(const ImageDownloadManager&) = delete;

    // Stops and joins the worker thread; a download in flight still completes and is written.
    void shutdown();
    // One pass of the worker (Manual only; a request it starts is sent from the calling thread).
    // Returns the queue length after the pass.
    size_t runWorkerPass();

    const std::string& downloadDirectory() const { return m_directory; }
    size_t queueLength() const;
    // A copy of the entry in flight or being written, if any.
    std::optional<ImageDownloadFile> currentEntry() const;
    // Counts every change of the queue or of an entry's state; waitForChange returns when it
    // moved past seen or the timeout passed (false then).
    uint64_t changeCount() const;
    bool waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const;

private:
    enum class PassOutcome { Idle, Progress, Start };

    ImageDownloadManager(std::string directory, Worker worker);
    void addImage(std::string_view relativePath);
    // One pass under the lock; on Start, file holds the entry to send.
    PassOutcome pass(ImageDownloadFile& file);
    void workerLoop();
    void startDownload(const ImageDownloadFile& file);
    void callbackHttpRequest(const HttpResponse& response);
    void writeImage();
    void endImageWrite();
    void changedLocked();

    const std::string m_directory; // empty: downloads are off
    const Worker m_worker;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    ThreadData m_data;
    ThreadWriteData m_write;
    bool m_lastResponseHadBody = false;
    bool m_stopping = false;
    uint64_t m_changes = 0;
    std::thread m_thread;
};

// The banner image to show: the downloaded file, else the app's own resource; none when neither
// exists or the name is refused.
std::optional<std::string> getBannerFilename(std::string_view fileName);
// A sprite of getBannerFilename(fileName), or null.
RefPtr<Sprite> getBannerImage(std::string_view fileName);

} // namespace qh
