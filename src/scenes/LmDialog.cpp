#include "scenes/LmDialog.h"

namespace qh {

RefPtr<LmDialog> LmDialog::create()
{
    return RefPtr<LmDialog>(new LmDialog);
}

void LmDialog::dialogClose()
{
    removeFromParent();
}

} // namespace qh
