#pragma once

#include "ArtGenerator.h"

#include <string>
#include <vector>

namespace qh::art {

// The desktop host's pictures: the in-play advert icons listed in content/host/inplay.json, the
// icons of the simulated Twitter accounts of content/host/social.json and the pictures of the
// graph users of content/server/graph/users.json (both served by the content server).
std::vector<OutputFile> generateHostArt(const std::string& sourceRoot);

// Side of an in-play icon: the advert row's height (0.93125 of 160) less its 2-pixel margins.
inline constexpr int kInPlayIconSide = 144;
inline constexpr int kAccountIconSide = 96;

} // namespace qh::art
