#pragma once

// Process-wide story state that screens read. The scenario engine owns and fills it.

#include "platform/core/Dictionary.h"

namespace qh {

// The profile save dictionary, kept in memory for the whole run ("player_name", "friends", ...).
extern RefPtr<Dictionary> _savedataProfile_;

} // namespace qh
