#pragma once

#include "SaveFolder.h"

#include <string>
#include <vector>

namespace qh::saveinspector {

// The decoded save folder as one readable JSON document: {"profile.svd": {...}, "june.svd": {...}}
// with each member on its own line and each story entry on one line. Texts are escaped as JSON
// escapes them, so line breaks show as \n; bytes that are not UTF-8 are kept as they are, so the
// document reads back to the same dictionaries. Notes for people (keys starting with "//", such
// as the flags set) are added beside the values they explain and dropped again by encode.
std::string readableJson(const std::vector<SaveFile>& files);

// "1 2 3 17 109 113-117" for a 500-character flag text; "none" when no flag is set.
std::string flagSummary(const std::string& flags);

// Drops the keys that start with "//" at every level, as encode does before writing.
void dropNotes(Dictionary& dictionary);

} // namespace qh::saveinspector
