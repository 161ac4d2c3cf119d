#include "engine/StoryState.h"

namespace qh {

RefPtr<Dictionary> _savedataProfile_;

} // namespace qh
