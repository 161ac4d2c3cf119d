/*
 * Shows dialogs one after another: show queues each one and, when none is up, showNext puts the
 * first on the overlay, with a closed handler that calls showNext again.
 */
#include "host/DialogQueue.h"

#include "platform/stage/Director.h"

namespace qh {

DialogQueue::~DialogQueue()
{
    clear();
}

void DialogQueue::show(RefPtr<HostDialog> dialog)
{
    if (!dialog)
        return;
    m_waiting.push_back(std::move(dialog));
    // A director reset takes the overlay, and the dialog on it, away unanswered.
    if (m_current && !m_current->parent())
        m_current = nullptr;
    if (!m_current)
        showNext();
}

void DialogQueue::showNext()
{
    m_current = nullptr;
    if (m_waiting.empty())
        return;
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_current->setClosedHandler([this] { showNext(); });
    Director::instance().overlay().addChild(m_current, kOverlayZ);
}

void DialogQueue::clear()
{
    m_waiting.clear();
    if (auto current = std::move(m_current)) {
        // Emptied before the removal, so that taking the dialog away cannot call showNext.
        current->setClosedHandler({});
        current->removeFromParent();
    }
}

} // namespace qh
