#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qh::story {

// "quietholm-story watch": checks, explores and replays a script again on every save in a story
// folder, so the writer sees what an edit did without running three tools by hand.
int runWatch(const std::vector<std::string>& args);

} // namespace qh::story
