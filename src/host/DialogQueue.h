#pragma once

#include "host/HostDialog.h"

#include <deque>

namespace qh {

// The platform layer's dialogs, one at a time in the director's overlay: a dialog asked for
// while another is up waits for it to be answered.
class DialogQueue {
public:
    static constexpr int kOverlayZ = 40;

    DialogQueue() = default;
    ~DialogQueue();
    DialogQueue(const DialogQueue&) = delete;
    DialogQueue& operator=(const DialogQueue&) = delete;

    void show(RefPtr<HostDialog> dialog);
    // The dialog on display, or null.
    HostDialog* current() const { return m_current.get(); }
    size_t waitingCount() const { return m_waiting.size(); }
    // Takes every dialog away unanswered.
    void clear();

private:
    void showNext();

    RefPtr<HostDialog> m_current;
    std::deque<RefPtr<HostDialog>> m_waiting;
};

} // namespace qh
