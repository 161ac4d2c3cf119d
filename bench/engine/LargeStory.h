#pragma once

// A large story written to disk for the engine benchmarks: characters of many messages each and
// save files holding thousands of delivered wall and private entries, as a long play leaves them.

#include <string>

namespace qh::bench {

struct LargeStoryShape {
    int characters = 40;
    // At least; more when the saved entries need them.
    int messagesPerCharacter = 500;
    int wallEntries = 3000;
    int privateEntries = 4000;
};

// Writes scenariolist, one scenario file per character under content/GameData/, and the save files
// under data/ (the writable directory). Returns the ids in list order through firstId (mostly for
// the delivering benchmarks: "c00", "c01", ...).
void writeLargeStory(const std::string& contentDir, const std::string& dataDir, const LargeStoryShape& shape);

// The id of character number n.
std::string characterId(int n);

} // namespace qh::bench
