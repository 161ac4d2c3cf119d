#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qh::storycheck {

// Edit distance with adjacent transpositions counted as one edit ("wiat" is one edit from
// "wait"), compared without regard to ASCII case.
size_t editDistance(std::string_view a, std::string_view b);

// The candidate a writer most likely meant by word: one that differs only in case, or the
// nearest within a small distance that grows with the word's length. Nothing when none is near.
std::optional<std::string> closestMatch(std::string_view word, std::span<const std::string_view> candidates);
std::optional<std::string> closestMatch(std::string_view word, const std::vector<std::string>& candidates);

// "; did you mean \"x\"?" or "".
std::string didYouMean(const std::optional<std::string>& suggestion);

} // namespace qh::storycheck
