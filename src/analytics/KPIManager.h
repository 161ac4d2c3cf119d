#pragma once

#include <picojson.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qh {

// The game's own analytics log: events are queued in memory, written in batches to numbered
// files in the writable directory ("zavo_kpi_tempfile_<n>") and posted one file at a time to
// the collection endpoint's "log.php". Files survive restarts and network failures; past 30
// pending files a failed upload drops the oldest. Main thread only.
class KPIManager {
public:
    enum class Delivery { Queued, Immediate };
    // Off drops every event: for tools that replay one story thousands of times.
    enum class Recording { On, Off };

    static constexpr const char* kWriteCountKey = "ZAVO_KPI_WRITE_COUNT";
    static constexpr const char* kReadCountKey = "ZAVO_KPI_READ_COUNT";
    static constexpr const char* kBatchFilePrefix = "zavo_kpi_tempfile_";
    static constexpr const char* kUploadPath = "log.php";
    static constexpr size_t kQueueLimit = 30;
    static constexpr int kSendEvery = 15;
    static constexpr int kPendingFileLimit = 30;

    static KPIManager& sharedInstance();

    // At launch: remembers the device identifier for every later batch, then uploads.
    void init(std::string uuid);
    // Writes the queue to a batch file so nothing queued is lost while away.
    void enterBackground();
    void enterForeground();

    void sendMake();
    void sendPage(std::string_view page, std::string_view extra);
    void sendSelect(std::string_view a, std::string_view b);
    void sendRiddle(std::string_view riddle, bool result, std::string_view answer);
    // A hint asked for on a riddle ("riddle" named as in sendRiddle), so that a report can tell
    // which hints are taken and whether the next answer comes right.
    void sendHint(std::string_view riddle);
    // "param2" carries the text only for kind 1 with a non-empty text.
    void sendShare(int kind, std::string_view text);
    void sendBanner(int n);
    void sendBannerView(std::string_view name);
    void sendBannerTap(std::string_view name);
    // Progress events are written and uploaded at once.
    void sendProgress(int step, std::string_view id);
    void sendTutorial(int step);
    void sendClear();

    // Stamps "date" (unless present), queues, and saves/sends by the queue and counter rules.
    void add(picojson::object event, Delivery delivery);
    // Writes the whole queue (even an empty one) as the next numbered batch file.
    void save();
    // Posts the oldest pending batch file unless an upload is in flight; one file per call.
    void send();

    void setRecording(Recording recording) { m_recording = recording; }

    // The collection endpoint's base address, ending with "/" (default: the build setting).
    void setEndpoint(std::string baseUrl);
    const std::string& endpoint() const { return m_endpoint; }

    size_t queuedCount() const { return m_queue.size(); }
    // Events queued since the start or resetForTesting (simulated players count what they sent).
    unsigned long long recordedCount() const { return m_recorded; }
    bool isSending() const { return m_sending; }
    int sendCounter() const { return m_sendCounter; }
    // Full path of batch file n in the writable directory.
    static std::string batchFilePath(int n);
    // Forgets the queue, identifier, counter, in-flight state and endpoint override (tests).
    void resetForTesting();

private:
    KPIManager();
    void onUploadFinished(bool succeeded, long status, int fileNumber, const std::string& path);

    std::string m_uuid;
    std::string m_endpoint;
    picojson::array m_queue;
    int m_sendCounter = 0;
    bool m_sending = false;
    int m_sendingNumber = -1;
    std::string m_sendingPath;
    // Completions of an upload started before resetForTesting are ignored.
    unsigned m_generation = 0;
    Recording m_recording = Recording::On;
    unsigned long long m_recorded = 0;
};

} // namespace qh
