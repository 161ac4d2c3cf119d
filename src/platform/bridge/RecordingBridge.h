#pragma once

#include "platform/bridge/MethodTable.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// Appends text as a JSON string: quotes, backslashes and control characters escaped, all other
// bytes as they are (the recorded texts are UTF-8 already).
void appendJsonString(std::string& out, std::string_view text);

// A stand-in for the platform side: registers methods with a fixed answer or a callback and
// records every call in order, for tests and the headless story player. Its methods are
// unregistered again when it goes away.
class RecordingBridge {
public:
    struct Call {
        std::string classPath;
        std::string name;
        std::string signature;
        std::vector<BridgeValue> args;
    };

    explicit RecordingBridge(MethodTable& table = MethodTable::instance());
    ~RecordingBridge();
    RecordingBridge(const RecordingBridge&) = delete;
    RecordingBridge& operator=(const RecordingBridge&) = delete;

    // Answers every call with the same value (nothing for a void method); false when refused.
    bool answer(std::string_view classPath, std::string_view name, std::string_view signature, BridgeValue value = {});
    // Answers through a callback, which runs after the call is recorded.
    bool onCall(std::string_view classPath, std::string_view name, std::string_view signature, BridgeMethod callback);

    std::vector<Call> calls() const;
    // Calls of one method name, in order.
    std::vector<Call> callsTo(std::string_view name) const;
    size_t countOf(std::string_view name) const;
    void clear();

    // All calls as a JSON array of {"method": name, "args": [...]}: strings quoted, numbers bare,
    // byte arrays as {"bytes": length}. Stable text for transcripts and failure messages.
    std::string toText() const;
    static std::string valueText(const BridgeValue& value);

private:
    struct Registration {
        std::string classPath, name, signature;
    };
    MethodTable& m_table;
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::vector<Registration> m_registrations;
};

} // namespace qh
