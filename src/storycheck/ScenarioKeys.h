#pragma once

#include <string_view>

namespace qh::storycheck::keys {

// Every key the game reads, per kind of object. The JSON Schema of the scenario format lists the
// same keys (a test keeps the two equal); "did you mean" suggestions come from these lists.

inline constexpr std::string_view kScenario[] = {"profile", "body"};

inline constexpr std::string_view kProfile[] = {"name", "age", "proficon", "profinfo", "profile", "sex", "scenario",
    "rarity", "cidx", "extraparam1", "messageBg", "profileBg", "wait", "chf", "fg"};

inline constexpr std::string_view kMessage[] = {"idx", "message", "label", "labelno", "photo", "photoinfo", "wall", "end",
    "stop", "wait", "event", "select", "nextto", "friend", "dinputcon", "dinputnum", "dinput", "dilabel", "dilabel2",
    "dintime", "gaya", "like", "lfgcon", "lfg", "read", "readlabel", "chkids", "sharetext", "hint", "hintid", "d_label",
    "d_name", "d_icon", "e_point", "e_point_target", "tprogress"};

inline constexpr std::string_view kOption[] = {"reply", "disprep", "point", "point_target", "time", "label", "label2", "time2"};

inline constexpr std::string_view kArtEntry[] = {"file", "kind", "dir", "width", "height", "palette", "subject", "clue"};

inline constexpr std::string_view kPhotoHeights[] = {"300", "450"};

// Keys that start with this are a writer's notes: the game ignores them and so does the checker.
inline constexpr std::string_view kNotePrefix = "//";

} // namespace qh::storycheck::keys
