/*
 * Keeps callable methods under a key of class path, name and descriptor, and checks values against
 * that descriptor on the way in and out. registerMethod validates the parts and stores the method.
 * call resolves it, parses the descriptor again, compares argument kinds, runs the method and
 * compares the answer's kind. A mutex guards the map but is not held while a method runs.
 */
#include "platform/bridge/MethodTable.h"

#include "platform/core/Log.h"

#include <algorithm>

namespace qh {

namespace {

// One field type at text[position]; advances position past it.
std::optional<BridgeKind> parseType(std::string_view text, size_t& position)
{
    if (position >= text.size())
        return std::nullopt;
    char c = text[position];
    if (c == 'I') {
        ++position;
        return BridgeKind::Int;
    }
    if (c == 'J') {
        ++position;
        return BridgeKind::Long;
    }
    if (c == 'L') {
        size_t end = text.find(';', position);
        // Refuses a class type without its closing ";" and the empty name "L;".
        if (end == std::string_view::npos || end == position + 1)
            return std::nullopt;
        std::string_view className = text.substr(position + 1, end - position - 1);
        position = end + 1;
        if (className == "java/lang/String")
            return BridgeKind::String;
        return std::nullopt;
    }
    // Of the array types only "[B" is accepted; "[I" falls through to the refusal below.
    if (c == '[' && position + 1 < text.size() && text[position + 1] == 'B') {
        position += 2;
        return BridgeKind::Bytes;
    }
    return std::nullopt;
}

// Parts are separated by "/", so "java/lang/String" passes and "java.lang.String" does not. keyOf
// relies on the missing dot.
bool isValidClassPath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string_view::npos)
        return false;
    return std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '/';
    });
}

bool isValidMethodName(std::string_view name)
{
    if (name.empty() || (name.front() >= '0' && name.front() <= '9'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    });
}

const char* kindName(BridgeKind kind)
{
    switch (kind) {
    case BridgeKind::Nothing:
        return "nothing";
    case BridgeKind::String:
        return "string";
    case BridgeKind::Int:
        return "int";
    case BridgeKind::Long:
        return "long";
    case BridgeKind::Bytes:
        return "bytes";
    }
    return "?";
}

} // namespace

std::optional<BridgeSignature> BridgeSignature::parse(std::string_view descriptor)
{
    // The shortest valid descriptor, "()V", has three characters.
    if (descriptor.size() < 3 || descriptor.front() != '(')
        return std::nullopt;
    BridgeSignature signature;
    size_t position = 1;
    // For "(Ljava/lang/String;I)V" the string takes position from 1 to 19 and the int takes it to
    // 20, where ")" ends the loop.
    while (position < descriptor.size() && descriptor[position] != ')') {
        auto kind = parseType(descriptor, position);
        if (!kind)
            return std::nullopt;
        signature.parameters.push_back(*kind);
    }
    if (position >= descriptor.size())
        return std::nullopt;
    ++position; // ')'
    // V is accepted only here, as the last character, because parseType does not know it: a void
    // parameter is refused. The result keeps its initial Nothing.
    if (position + 1 == descriptor.size() && descriptor[position] == 'V')
        return signature;
    auto result = parseType(descriptor, position);
    // Text left after the result type makes the descriptor malformed: in "()II" position stops at
    // 3 of 4.
    if (!result || position != descriptor.size())
        return std::nullopt;
    signature.result = *result;
    return signature;
}

BridgeKind kindOf(const BridgeValue& value)
{
    // The numbers are the positions of the alternatives in BridgeValue, so reordering that variant
    // means changing these cases too. Index 0, the empty value, lands in the default.
    switch (value.index()) {
    case 1:
        return BridgeKind::String;
    case 2:
        return BridgeKind::Int;
    case 3:
        return BridgeKind::Long;
    case 4:
        return BridgeKind::Bytes;
    default:
        return BridgeKind::Nothing;
    }
}

MethodTable& MethodTable::instance()
{
    static MethodTable table;
    return table;
}

// Gives for example "a/B.run(I)V". As the descriptor is part of the key, overloads of one name are
// separate entries.
std::string MethodTable::keyOf(std::string_view classPath, std::string_view name, std::string_view signature)
{
    std::string key;
    key.reserve(classPath.size() + name.size() + signature.size() + 1);
    key.append(classPath).append(".").append(name).append(signature);
    return key;
}

bool MethodTable::registerMethod(std::string_view classPath, std::string_view name, std::string_view signature, BridgeMethod method)
{
    // Built before the checks because the refusal's log line prints it too.
    std::string key = keyOf(classPath, name, signature);
    if (!isValidClassPath(classPath) || !isValidMethodName(name) || !BridgeSignature::parse(signature) || !method) {
        logLine("MethodTable: refused to register %s: malformed class path, name or signature, or no method", key.c_str());
        return false;
    }
    std::lock_guard lock(m_mutex);
    // Registering the same key again replaces the earlier method.
    m_methods.insert_or_assign(std::move(key), std::move(method));
    return true;
}

void MethodTable::unregisterMethod(std::string_view classPath, std::string_view name, std::string_view signature)
{
    std::lock_guard lock(m_mutex);
    // The entry is found by key alone, whoever registered it; an unknown key is ignored.
    auto found = m_methods.find(keyOf(classPath, name, signature));
    if (found != m_methods.end())
        m_methods.erase(found);
}

void MethodTable::unregisterAll()
{
    std::lock_guard lock(m_mutex);
    m_methods.clear();
}

std::optional<BridgeMethod> MethodTable::resolve(std::string_view classPath, std::string_view name, std::string_view signature) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_methods.find(keyOf(classPath, name, signature));
    if (found == m_methods.end())
        return std::nullopt;
    // Returns a copy, so the caller can run the method after the lock is released. The method may
    // then use the table itself without deadlocking on the non-recursive mutex.
    return found->second;
}

std::optional<BridgeValue> MethodTable::call(std::string_view classPath, std::string_view name, std::string_view signature,
    const std::vector<BridgeValue>& args) const
{
    auto method = resolve(classPath, name, signature);
    if (!method)
        return std::nullopt;
    // Registered signatures are well-formed, so this only fails for a caller's mistake.
    auto parsed = BridgeSignature::parse(signature);
    // The count is compared first, which keeps parameters[i] in range in the loop. Kinds must
    // match exactly: an int32_t does not fit a "J" parameter.
    bool argumentsFit = parsed && parsed->parameters.size() == args.size();
    for (size_t i = 0; argumentsFit && i < args.size(); ++i)
        argumentsFit = kindOf(args[i]) == parsed->parameters[i];
    if (!argumentsFit) {
        logLine("MethodTable: %s.%s%s called with arguments that do not fit; not called", std::string(classPath).c_str(),
            std::string(name).c_str(), std::string(signature).c_str());
        return std::nullopt;
    }
    BridgeValue result = (*method)(args);
    // An optional holding an empty value means the void method ran, unlike nullopt, which tells
    // the caller to use its default.
    if (parsed->result == BridgeKind::Nothing)
        return BridgeValue {}; // whatever a void method hands back is not looked at
    // The method has already run here, so its side effects remain although its answer is dropped.
    if (kindOf(result) != parsed->result) {
        logLine("MethodTable: %s.%s%s answered %s instead of %s; using the default", std::string(classPath).c_str(),
            std::string(name).c_str(), std::string(signature).c_str(), kindName(kindOf(result)), kindName(parsed->result));
        return std::nullopt;
    }
    return result;
}

} // namespace qh
