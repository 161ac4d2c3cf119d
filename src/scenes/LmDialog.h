#pragma once

#include "platform/stage/Layer.h"

namespace qh {

// The share dialog shown over a screen.
class LmDialog : public Layer {
public:
    static RefPtr<LmDialog> create();
    // Closes the dialog (removes it from its parent).
    virtual void dialogClose();

protected:
    LmDialog() = default;
};

} // namespace qh
