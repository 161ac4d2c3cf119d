#pragma once

#include <cstdint>

namespace qh {

// The SDL audio output. The game has no sounds of its own yet; the device is opened so that
// the app's background and foreground pause and resume it as a phone would.
class AudioDevice {
public:
    static AudioDevice& instance();

    // Opens the default output playing silence; false (one log line) without audio.
    bool open();
    void close();
    bool isOpen() const { return m_device != 0; }

    // Pause and resume are safe without a device (the state is kept for the next open).
    void pause();
    void resume();
    // The device's own state when open.
    bool isPaused() const;

private:
    AudioDevice() = default;
    uint32_t m_device = 0;
    bool m_paused = false;
};

} // namespace qh
