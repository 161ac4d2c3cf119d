/*
 * Registers methods in a MethodTable that log their calls before answering, and renders that log
 * as JSON text. answer wraps a fixed value as a callback for onCall, which registers a lambda that
 * appends to m_calls and then runs the callback. The query methods read m_calls under the same
 * mutex. The table is held by reference and must outlive the bridge.
 */
#include "platform/bridge/RecordingBridge.h"

#include <cinttypes>
#include <cstdio>

namespace qh {

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    // Read as unsigned, since with a signed char the bytes of UTF-8 sequences would be negative
    // and pass the test for control characters.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

namespace {

std::string quoted(std::string_view text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

} // namespace

RecordingBridge::RecordingBridge(MethodTable& table)
    : m_table(table)
{
}

RecordingBridge::~RecordingBridge()
{
    // The registered lambdas hold this, so they leave the table before the members they use are
    // destroyed.
    for (const auto& registration : m_registrations)
        m_table.unregisterMethod(registration.classPath, registration.name, registration.signature);
}

bool RecordingBridge::answer(std::string_view classPath, std::string_view name, std::string_view signature, BridgeValue value)
{
    return onCall(classPath, name, signature, [value = std::move(value)](const std::vector<BridgeValue>&) { return value; });
}

bool RecordingBridge::onCall(std::string_view classPath, std::string_view name, std::string_view signature, BridgeMethod callback)
{
    // A call record with empty args, copied for each call and filled in there.
    Call prototype { std::string(classPath), std::string(name), std::string(signature), {} };
    bool registered = m_table.registerMethod(classPath, name, signature,
        [this, prototype = std::move(prototype), callback = std::move(callback)](const std::vector<BridgeValue>& args) {
            {
                // The inner block ends the lock before the callback runs, so a callback may call
                // calls() or clear() on this bridge.
                std::lock_guard lock(m_mutex);
                Call call = prototype;
                call.args = args;
                m_calls.push_back(std::move(call));
            }
            // An empty callback still records the call. Its empty answer suits a void method; for
            // other results MethodTable::call reports a mismatch and returns nothing.
            return callback ? callback(args) : BridgeValue {};
        });
    // A refused registration is not remembered, so the destructor will not remove an entry this
    // bridge did not add.
    if (registered)
        m_registrations.push_back({ std::string(classPath), std::string(name), std::string(signature) });
    return registered;
}

std::vector<RecordingBridge::Call> RecordingBridge::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<RecordingBridge::Call> RecordingBridge::callsTo(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Call> matching;
    for (const auto& call : m_calls) {
        if (call.name == name)
            matching.push_back(call);
    }
    return matching;
}

size_t RecordingBridge::countOf(std::string_view name) const
{
    // Takes no lock of its own: callsTo locks the mutex, and locking it twice would deadlock.
    return callsTo(name).size();
}

void RecordingBridge::clear()
{
    std::lock_guard lock(m_mutex);
    // Only the log is emptied; the methods stay registered and keep recording.
    m_calls.clear();
}

std::string RecordingBridge::valueText(const BridgeValue& value)
{
    switch (kindOf(value)) {
    case BridgeKind::String:
        return quoted(std::get<std::string>(value));
    case BridgeKind::Int:
        return std::to_string(std::get<int32_t>(value));
    case BridgeKind::Long:
        return std::to_string(std::get<int64_t>(value));
    case BridgeKind::Bytes:
        // Gives only the length, so three bytes read {"bytes": 3} whatever they hold.
        return "{\"bytes\": " + std::to_string(std::get<std::vector<uint8_t>>(value).size()) + "}";
    case BridgeKind::Nothing:
        break;
    }
    return "null";
}

std::string RecordingBridge::toText() const
{
    std::lock_guard lock(m_mutex);
    std::string text = "[";
    for (size_t i = 0; i < m_calls.size(); ++i) {
        // The space after the line feed lines up later records with the first one behind "[".
        // Without calls the text is "[]".
        text += i ? ",\n " : "";
        text += "{\"method\": " + quoted(m_calls[i].name) + ", \"args\": [";
        for (size_t a = 0; a < m_calls[i].args.size(); ++a)
            text += (a ? ", " : "") + valueText(m_calls[i].args[a]);
        text += "]}";
    }
    text += "]";
    return text;
}

} // namespace qh
