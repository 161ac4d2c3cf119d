#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qh {

// A value crossing the device bridge: nothing, UTF-8 string, int 32, long 64 or byte array.
using BridgeValue = std::variant<std::monostate, std::string, int32_t, int64_t, std::vector<uint8_t>>;
using BridgeMethod = std::function<BridgeValue(const std::vector<BridgeValue>& args)>;

// Static methods of the platform side, found by class path, method name and signature in the
// platform's descriptor form, for example "(Ljava/lang/String;I)V".
class MethodTable {
public:
    static MethodTable& instance();

    void registerMethod(std::string_view classPath, std::string_view name, std::string_view signature, BridgeMethod method);
    void unregisterAll();
    // Nothing when the method is not registered: the caller returns its documented default.
    std::optional<BridgeMethod> resolve(std::string_view classPath, std::string_view name, std::string_view signature) const;
};

} // namespace qh
