/*
 * Carries an outbound call to the method table and turns its outcome into an optional. All the
 * public operations go through invoke, which turns exceptions into nullopt; the typed ones then
 * pass the answer through expect, which checks the type it holds. Callers so meet one form of
 * failure, whatever the cause.
 */
#include "app/BridgeCall.h"

#include "platform/core/Log.h"

#include <exception>

namespace qh {

std::optional<BridgeValue> BridgeCall::invoke(std::string_view classPath, std::string_view name, std::string_view signature, const std::vector<BridgeValue>& args)
{
    try {
        // The table checks arguments and answer against the descriptor.
        return MethodTable::instance().call(classPath, name, signature, args);
    } catch (const std::exception& e) {
        // The platform side is outside our control; a failing method behaves like a missing one.
        logLine("DeviceAccess: %.*s%.*s failed: %s", int(name.size()), name.data(), int(signature.size()), signature.data(), e.what());
    } catch (...) {
        // The length and pointer pairs are needed because a string_view need not end in a null
        // character.
        logLine("DeviceAccess: %.*s%.*s failed", int(name.size()), name.data(), int(signature.size()), signature.data());
    }
    return std::nullopt;
}

bool BridgeCall::callVoid(std::string_view classPath, std::string_view name, std::string_view signature, std::vector<BridgeValue> args)
{
    // Only the fact of an answer counts here; its value and type are ignored.
    return invoke(classPath, name, signature, args).has_value();
}

namespace {

// Unwraps an answer only when it holds exactly T. Nothing is converted: an int64_t that arrives
// where callInt expects an int32_t is logged and becomes nullopt.
template<typename T>
std::optional<T> expect(std::optional<BridgeValue> result, std::string_view name)
{
    if (!result)
        return std::nullopt;
    if (T* value = std::get_if<T>(&*result))
        return std::move(*value);
    logLine("DeviceAccess: %.*s answered with a value of the wrong type; using the default", int(name.size()), name.data());
    return std::nullopt;
}

} // namespace

std::optional<std::string> BridgeCall::callString(std::string_view classPath, std::string_view name, std::string_view signature, std::vector<BridgeValue> args)
{
    return expect<std::string>(invoke(classPath, name, signature, args), name);
}

std::optional<int32_t> BridgeCall::callInt(std::string_view classPath, std::string_view name, std::string_view signature, std::vector<BridgeValue> args)
{
    return expect<int32_t>(invoke(classPath, name, signature, args), name);
}

std::optional<int64_t> BridgeCall::callLong(std::string_view classPath, std::string_view name, std::string_view signature, std::vector<BridgeValue> args)
{
    return expect<int64_t>(invoke(classPath, name, signature, args), name);
}

} // namespace qh
