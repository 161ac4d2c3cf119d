/*
 * Connects a node to the director's touch dispatcher for as long as it is both running and
 * touch-enabled. Setters and the enter and exit hooks keep that registration in step, and the
 * default touch handlers forward to optional callbacks. A separate tree search tells whether a
 * screen dialog is showing.
 */
#include "platform/stage/Layer.h"

#include "platform/stage/Director.h"

namespace qh {

Layer::Layer()
{
    setContentSize(Director::instance().visibleSize());
}

Layer::~Layer()
{
    // The dispatcher is handed a plain pointer to this layer, so it must be withdrawn before the
    // object is gone.
    Director::instance().touchDispatcher().removeHandler(this);
}

void Layer::updateRegistration()
{
    auto& dispatcher = Director::instance().touchDispatcher();
    if (m_touchEnabled && isRunning())
        dispatcher.addHandler(this, m_touchPriority, m_swallow, touchTier());
    else
        dispatcher.removeHandler(this);
}

void Layer::setTouchEnabled(bool enabled)
{
    if (enabled == m_touchEnabled)
        return;
    m_touchEnabled = enabled;
    updateRegistration();
}

void Layer::setTouchPriority(int priority)
{
    if (priority == m_touchPriority)
        return;
    m_touchPriority = priority;
    if (m_touchEnabled && isRunning())
        updateRegistration();
}

void Layer::setSwallowTouches(SwallowTouches swallow)
{
    if (swallow == m_swallow)
        return;
    m_swallow = swallow;
    if (m_touchEnabled && isRunning())
        updateRegistration();
}

TouchTier Layer::touchTier() const
{
    return Director::instance().isInOverlay(this) ? TouchTier::Overlay : TouchTier::Scene;
}

bool Layer::onTouchBegan(Touch& touch)
{
    // Without a callback the touch is not claimed.
    return m_callbacks.began ? m_callbacks.began(touch) : false;
}

void Layer::onTouchMoved(Touch& touch)
{
    if (m_callbacks.moved)
        m_callbacks.moved(touch);
}

void Layer::onTouchEnded(Touch& touch)
{
    if (m_callbacks.ended)
        m_callbacks.ended(touch);
}

void Layer::onTouchCancelled(Touch& touch)
{
    if (m_callbacks.cancelled)
        m_callbacks.cancelled(touch);
}

void Layer::onEnter()
{
    // Registered before the children, so at equal priority the children (on top) go first.
    if (m_touchEnabled)
        Director::instance().touchDispatcher().addHandler(this, m_touchPriority, m_swallow, touchTier());
    Node::onEnter();
}

void Layer::onExit()
{
    Director::instance().touchDispatcher().removeHandler(this);
    Node::onExit();
}

bool screenDialogOnDisplay(const Node& root)
{
    // A hidden node hides its whole subtree, so dialogs below it do not count. Ancestors of the
    // starting root are not checked.
    if (!root.isVisible())
        return false;
    auto* layer = dynamic_cast<const Layer*>(&root);
    if (layer && layer->isScreenDialog())
        return true;
    for (const RefPtr<Node>& child : root.children()) {
        if (screenDialogOnDisplay(*child))
            return true;
    }
    return false;
}

} // namespace qh
