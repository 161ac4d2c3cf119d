#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qh {

// A value crossing the device bridge: nothing, UTF-8 string, int 32, long 64 or byte array.
using BridgeValue = std::variant<std::monostate, std::string, int32_t, int64_t, std::vector<uint8_t>>;
using BridgeMethod = std::function<BridgeValue(const std::vector<BridgeValue>& args)>;

// The kinds of value a descriptor names, as they cross the bridge.
enum class BridgeKind { Nothing, String, Int, Long, Bytes };

// Parameter and result kinds of a descriptor such as "(Ljava/lang/String;I)V"; nothing when it is
// malformed or names a type the bridge does not carry (booleans never cross: platforms answer int).
struct BridgeSignature {
    std::vector<BridgeKind> parameters;
    BridgeKind result = BridgeKind::Nothing;
    static std::optional<BridgeSignature> parse(std::string_view descriptor);
};
// The kind a value holds.
BridgeKind kindOf(const BridgeValue& value);

// Static methods of the platform side, found by class path, method name and signature in the
// platform's descriptor form, for example "(Ljava/lang/String;I)V".
class MethodTable {
public:
    static MethodTable& instance();

    // Refuses (with one log line) a malformed class path or signature, so a typo fails at
    // registration and not as a silent default at the call. Returns whether it was registered.
    bool registerMethod(std::string_view classPath, std::string_view name, std::string_view signature, BridgeMethod method);
    void unregisterMethod(std::string_view classPath, std::string_view name, std::string_view signature);
    void unregisterAll();
    // Nothing when the method is not registered: the caller returns its documented default.
    std::optional<BridgeMethod> resolve(std::string_view classPath, std::string_view name, std::string_view signature) const;
    // Resolves and calls, checking the arguments and the answer against the signature; nothing
    // (and one log line for a mismatch) when the caller must use its default.
    std::optional<BridgeValue> call(std::string_view classPath, std::string_view name, std::string_view signature,
        const std::vector<BridgeValue>& args = {}) const;

private:
    static std::string keyOf(std::string_view classPath, std::string_view name, std::string_view signature);
    mutable std::mutex m_mutex;
    std::map<std::string, BridgeMethod, std::less<>> m_methods;
};

} // namespace qh
