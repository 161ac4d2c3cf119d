#pragma once

#include <string>
#include <vector>

namespace qh::story {

// "quietholm-story try CHAR:IDX TEXT...": how each typing is kept by the answer box of the
// message's mode, normalised and compared, and the accepted answers as the player must type
// them. Exit status 0 when every typing matches, 1 when one does not, 2 for a bad argument.
int runTry(const std::vector<std::string>& args);

} // namespace qh::story
