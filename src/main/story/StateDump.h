#pragma once

#include <string>

namespace qh {
class LmSenario;
}

namespace qh::story {

// The whole story state as one line of JSON, keys in a fixed order; arrays in the engine's
// order, characters in its dictionary order.
std::string dumpState(LmSenario& engine);

} // namespace qh::story
