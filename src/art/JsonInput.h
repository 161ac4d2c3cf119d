#pragma once

#include <picojson.h>

#include <optional>
#include <string>

namespace qh::art {

enum class JsonRoot { Object, Array };

// Reads a JSON input file of the generator whose root must be of the given kind; nullopt, with
// one log line naming what and what is then left out, when it is missing, not JSON or of
// another kind.
std::optional<picojson::value> readJsonInput(const std::string& path, const char* what, JsonRoot root, const char* consequence);

} // namespace qh::art
