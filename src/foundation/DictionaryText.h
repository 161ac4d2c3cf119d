#pragma once

// The compact text form of engine dictionaries used by the save files: JSON limited to
// strings, arrays and objects, written with no spaces; any JSON is accepted back.

#include "platform/core/Array.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Object.h"

#include <string>
#include <string_view>

namespace qh {

namespace json {
class Node;
}

// Appends the text of dictionary to out (keys in stored order, keys not escaped).
void outputDictionary(const Dictionary& dictionary, std::string& out);
// Appends the text of array to out.
void outputArray(const Array& array, std::string& out);
// Appends one member ("key":value) when key is not empty, else one array element (value).
void outputObject(const Object& object, std::string_view key, std::string& out);

// Parses text (raw control characters inside strings accepted) and converts it:
// object -> Dictionary, array -> Array, string -> String, number -> Float, true/false -> Bool,
// null -> nothing. Returns null when the text is not JSON.
RefPtr<Object> JSONObjectWithString(std::string_view text);
// Zero-terminated form; a null pointer gives null.
RefPtr<Object> JSONObjectWithString(const char* text);

// Conversion steps from the JSON reader's nodes to engine objects.
RefPtr<Object> dictionaryWithJson(const json::Node& node);
RefPtr<Object> parseValue(const json::Node& node);
RefPtr<Dictionary> parseObject(const json::Node& node);
RefPtr<Array> parseArray(const json::Node& node);

} // namespace qh
