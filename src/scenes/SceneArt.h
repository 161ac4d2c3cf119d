#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Geometry.h"

#include <string>
#include <string_view>
#include <vector>

namespace qh {

class EditBox;
class Node;
class Scene;
class Sprite;
class SpriteBatch;

// The screens cut their images from the artwork table by name, so a screen and its art cannot
// drift apart. An unknown name is a programming error: one log line and an empty cut-out.
struct Cutout {
    std::string file; // "parts1.png" .. "parts4.png"
    Rect rect; // texture pixels from the top left
};

Cutout cutout(std::string_view name);
// A new sprite of the cut-out (anchor at its centre, as every sprite); null for an unknown name.
RefPtr<Sprite> cutoutSprite(std::string_view name);
// The same, with anchor and position set.
RefPtr<Sprite> cutoutSprite(std::string_view name, Vec2 anchor, Vec2 position);
// A sprite of a batch's texture; the cut-out must come from the batch's atlas.
RefPtr<Sprite> batchSprite(const SpriteBatch& batch, std::string_view name, Vec2 anchor, Vec2 position);
// The header's "Back" button: the cut-out anchored at its top left at position, with "Back"
// ("Courier New" 28) at (54, 34) inside.
RefPtr<Sprite> backButton(std::string_view name, Vec2 position, Color3B labelColor = Color3B::white());

// The interface images the screens draw (the artwork atlases and the single images) that the
// resource search path does not find, in a fixed order; empty when all are there.
std::vector<std::string> missingInterfaceImages();

// An answer box refuses, as they are typed, the characters an answer cannot be sent with, and
// says so in the player's language (as it does for emoji and letters it cannot draw).
void refuseUnsendableCharacters(EditBox& box);
constexpr const char* kUnsendableNotice = "That character cannot be used in answers";

// A new scene holding a screen layer, both carrying the tag: how every screen's factory starts.
RefPtr<Scene> sceneWithLayer(RefPtr<Node> layer, int tag);

} // namespace qh
