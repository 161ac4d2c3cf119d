#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"

#include <string>
#include <vector>

namespace qh {

// The staff credits from "credit.txt", rolling slowly up the screen; "Back" returns to the settings.
class CreditScene final : public Layer {
public:
    static constexpr int kTag = ScreenRouter::TagOther;
    static constexpr int kRollTag = 41;
    static constexpr float kRollSeconds = 30;
    static constexpr const char* kCreditsFile = "credit.txt";

    static RefPtr<Scene> scene();
    static RefPtr<CreditScene> create();

    bool init();
    // The file's lines; a final line feed adds no empty row.
    static std::vector<std::string> creditLines(const std::string& text);
    static bool isHeading(const std::string& line);
    Node* roll() const { return m_roll.get(); }

    bool onTouchBegan(Touch& touch) override;

private:
    CreditScene() = default;

    RefPtr<Node> m_roll;
    Rect m_backArea;
};

} // namespace qh
