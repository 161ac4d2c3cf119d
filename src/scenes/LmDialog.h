#pragma once

#include "platform/stage/Layer.h"

#include <string>

namespace qh {

// The share dialog shown over a screen.
class LmDialog : public Layer {
public:
    static RefPtr<LmDialog> create();
    // Closes the dialog (removes it from its parent).
    virtual void dialogClose();
    // The photo viewer's share: the post's photo, label number and share text.
    void setPhotShare(const std::string& photo, int labelNumber, const std::string& shareText);

protected:
    LmDialog() = default;

    std::string m_photo;
    int m_labelNumber = 0;
    std::string m_shareText;
};

} // namespace qh
