/*
 * Loads a whole file into memory, parses it and hands the value on only if its root is of the
 * wanted kind, so callers can fetch the array or object without a further check.
 */
#include "JsonInput.h"

#include "platform/core/Log.h"
#include "platform/json/OutsideJson.h"

#include <fstream>
#include <iterator>

namespace qh::art {

std::optional<picojson::value> readJsonInput(const std::string& path, const char* what, JsonRoot root, const char* consequence)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logLine("ArtGen: no %s at %s; %s", what, path.c_str(), consequence);
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    picojson::value value;
    std::string error = json::OutsideJson::parse(text, value);
    // The kind tests are valid on a value of any type, even the null it starts as, so they may run
    // before error is looked at.
    bool kindOk = root == JsonRoot::Array ? value.is<picojson::array>() : value.is<picojson::object>();
    if (!error.empty() || !kindOk) {
        logLine("ArtGen: %s %s is not a JSON %s; %s", what, path.c_str(), root == JsonRoot::Array ? "array" : "object", consequence);
        return std::nullopt;
    }
    return value;
}

} // namespace qh::art
