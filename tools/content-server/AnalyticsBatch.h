#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh::contentserver {

// One uploaded batch: {"uuid","title_id","platform","data":[events]}, sent as the form body
// "log=" followed by the JSON, raw or url-encoded.
struct AnalyticsBatch {
    struct Event {
        std::string type; // empty when the event has none ("Make")
        std::string action;
        double date = 0;
        std::string json; // the event as sent, re-serialised compactly
    };
    std::string uuid;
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
