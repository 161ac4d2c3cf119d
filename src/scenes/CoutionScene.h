#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"

namespace qh {

// The disclaimer shown before the nickname screen on a first start and after a forced reset of
// the story, which it also announces in a dialog. The first touch anywhere goes on to the
// nickname screen.
class CoutionScene final : public Layer {
public:
    static constexpr int kTag = ScreenRouter::TagOther;
    static constexpr int kTextZ = 3;
    static constexpr int kResetDialogTag = 0;
    static constexpr const char* kDisclaimer =
        "This application simulates a social networking website.\n \nAll characters, organizations and events that "
        "exist within this application are works of fiction.\nAny resemblance to any entities in the real world is "
        "unintended and purely coincidental.";
    static constexpr const char* kResetNotice =
        "There was a problem with the save data.\nUnfortunately, a reset of the scenario data is required.";

    // Builds the screen in a new scene; both carry kTag.
    static RefPtr<Scene> scene();
    static RefPtr<CoutionScene> create();

    bool init();
    void makeTransitionLoginScene();

    void onEnterTransitionFinished() override;
    bool onTouchBegan(Touch& touch) override;

private:
    CoutionScene() = default;
    bool m_leaving = false;
};

} // namespace qh
