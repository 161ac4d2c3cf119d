#pragma once

#include "platform/bridge/MethodTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// One outbound call to a static platform method: resolve by class, name and descriptor, call,
// convert the result. Nothing (nullopt / false) when the method is not registered, when it
// throws, or when it answers with a value of another type than its descriptor promises; the
// caller then returns its documented default.
class BridgeCall {
public:
    // True when the method was resolved and called.
    static bool callVoid(std::string_view classPath, std::string_view name, std::string_view signature, std::vector<BridgeValue> args = {});
    static std::optional<std::string> callString(std::string_view classPath, std::string_view name, std::string_view signature, std::vector<BridgeValue> args = {});
    static std::optional<int32_t> callInt(std::string_view classPath, std::string_view name, std::string_view signature, std::vector<BridgeValue> args = {});
    static std::optional<int64_t> callLong(std::string_view classPath, std::string_view name, std::string_view signature, std::vector<BridgeValue> args = {});

private:
    static std::optional<BridgeValue> invoke(std::string_view classPath, std::string_view name, std::string_view signature, const std::vector<BridgeValue>& args);
};

} // namespace qh
