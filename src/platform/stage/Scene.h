#pragma once

#include "platform/stage/Node.h"

namespace qh {

// The root of what the director shows; as large as the visible area.
class Scene : public Node {
public:
    static RefPtr<Scene> create() { return RefPtr<Scene>(new Scene); }

protected:
    Scene();
};

} // namespace qh
