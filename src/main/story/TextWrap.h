#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qh::story {

// Breaks text into lines: at its own line feeds, and, when width is above 0, between words so
// that no line is longer than width characters (a longer word is cut). Characters are counted
// by UTF-8 lead bytes.
std::vector<std::string> wrapText(std::string_view text, int width);

// "1 hint", "2 hints", "2 tries": n and the word for one or for many (default: one + "s").
std::string counted(long long n, std::string_view one, std::string_view many = {});

// The lines of wrapText, the first after firstPrefix and the others indented to line up under it.
std::string indentedText(std::string_view firstPrefix, std::string_view text, int width);

} // namespace qh::story
