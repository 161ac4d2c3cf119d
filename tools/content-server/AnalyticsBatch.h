#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh::contentserver {

// One uploaded batch: {"uuid","title_id","platform","data":[events]} (and "batch_id", text, from
// clients that name their batches), sent as the form body
// "log=" followed by the JSON, raw or url-encoded.
struct AnalyticsBatch {
    struct Event {
        std::string type; // empty when the event has none ("Make")
        std::string action;
        double date = 0;
        std::string json; // the event as sent, re-serialised compactly
    };
    std::string uuid;
    // What makes the batch the one it is, for storing it once however often it is posted: the
    // device's "batch_id" when the batch has one, otherwise a digest of the whole batch. The
    // game posts a pending batch file again, byte for byte, until an answer arrives, so a batch
    // whose answer was lost comes back with the same key.
    std::string batchKey;
    std::string titleId;
    std::string platform;
    std::vector<Event> events;
    // Texts (names and values) that were not well-formed UTF-8 and are kept with U+FFFD in place
    // of each broken sequence, so nothing stored or echoed is invalid JSON.
    size_t repairedTexts = 0;

    // Nothing, with the reason in error, unless the whole body is a well-formed batch.
    static std::optional<AnalyticsBatch> parseBody(std::string_view body, std::string& error);
};

} // namespace qh::contentserver
