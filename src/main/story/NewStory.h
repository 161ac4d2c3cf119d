#pragma once

#include <string>
#include <vector>

namespace qh::story {

// "quietholm-story new DIR": writes a small story that checks clean and plays (a tutorial guide
// and one more character, the data files, the artwork manifest and its pictures, a README) into
// a new or empty folder. Returns the exit status.
int runNewStory(const std::vector<std::string>& args);

} // namespace qh::story
