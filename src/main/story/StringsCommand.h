#pragma once

#include <string>
#include <vector>

namespace qh::story {

// "quietholm-story strings extract|merge ...": the story's texts out for translators and a
// translation back in as a language layer.
struct StringsCommand {
    static int run(const std::vector<std::string>& args);
};

} // namespace qh::story
