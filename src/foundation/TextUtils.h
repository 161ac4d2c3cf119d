#pragma once

// Small functions on UTF-8 byte strings shared by the story and the screens.

#include "platform/core/Array.h"

#include <string>
#include <string_view>

namespace qh {

// Replaces every occurrence of from (not empty) by to, in place; replacements are not rescanned.
void replaceString(std::string& text, std::string_view from, std::string_view to);
// Replaces every "{event_points}" by the decimal value of wparam + mparam.
void replaceEventPoint(std::string& text, int wparam, int mparam);
// Replaces every "{player_name}" by name.
void replacePlayerName(std::string& text, std::string_view name);

// Characters [start, start + count) counted by the UTF-8 lead-byte rule; "" past the end.
std::string getStringInLength(std::string_view text, int start, int count);
// Number of UTF-8 characters by the lead-byte rule.
int utf8_strlen(std::string_view text);
// Cuts text, in place, after its first count characters.
void utf8_substr(std::string& text, int count);
// Byte length of the character whose lead byte is lead (1 to 4).
int utf8CharLength(unsigned char lead);

// Pieces between commas; a trailing comma adds no empty piece.
RefPtr<Array> splitString(std::string_view text);
// True when the text holds a character that text input refuses.
bool isEmoji(std::string_view text);
// One character as isEmoji judges it: a text passes exactly when each of its characters does.
bool isRefusedCharacter(char32_t c);

std::string urlEncode(std::string_view text);
// Decodes "+" and "%xx"; encoded line feeds and carriage returns become "<br>".
std::string urlDecode(std::string_view text);
unsigned char hexToChar(char high, char low);
// Length of the encoded line break starting at position (3 or 6 for "%0D%0A"), 0 when none.
size_t isLF(std::string_view text, size_t position);

// Photo height from "imginfo.json" (300 or 450; 450 when not listed).
int getPhotoHeightSize(std::string_view name);
// Forgets the loaded photo height table (tests, content reload).
void resetPhotoHeightTable();

} // namespace qh
