#include "scenes/LmDialog.h"

namespace qh {

RefPtr<LmDialog> LmDialog::create()
{
    return RefPtr<LmDialog>(new LmDialog);
}

void LmDialog::setPhotShare(const std::string& photo, int labelNumber, const std::string& shareText)
{
    m_photo = photo;
    m_labelNumber = labelNumber;
    m_shareText = shareText;
}

void LmDialog::dialogClose()
{
    removeFromParent();
}

} // namespace qh
