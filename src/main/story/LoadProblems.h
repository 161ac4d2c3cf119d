#pragma once

#include <cstdio>
#include <string>

namespace qh::story {

// Prints the story folder's load problems (every file that cannot be read, a missing listed
// file, a duplicate idx), one checker line each, prefixed with the tool's name, before anything
// else the tool prints. False when one of them keeps the story from loading at all.
bool reportLoadProblems(const std::string& contentDir, const char* tool, FILE* out);

// "there is no character \"ID\"", naming the file when the character's file could not be read.
std::string noCharacter(const std::string& id);

} // namespace qh::story
