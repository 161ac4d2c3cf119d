/*
 * Opens one SDL output stream that plays only silence and pauses or resumes it on request. The
 * wanted pause state is remembered apart from the device, so it can be set before open() and
 * survives close().
 */
#include "platform/stage/AudioDevice.h"

#include "platform/core/Log.h"

#include <SDL.h>

#include <cstring>

namespace qh {

namespace {
void silence(void*, Uint8* stream, int length)
{
    std::memset(stream, 0, static_cast<size_t>(length));
}
} // namespace

AudioDevice& AudioDevice::instance()
{
    // Allocated once and not deleted, so it stays usable during static destruction.
    static auto* device = new AudioDevice;
    return *device;
}

bool AudioDevice::open()
{
    if (m_device)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logLine("AudioDevice: no audio: %s", SDL_GetError());
        return false;
    }
    SDL_AudioSpec wanted {};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    // SDL calls this on its own audio thread; zero bytes are silence for signed 16-bit samples.
    wanted.callback = silence;
    SDL_AudioSpec got {};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (!m_device) {
        logLine("AudioDevice: cannot open the output: %s", SDL_GetError());
        // Balances the subsystem start above, so a failed open can be tried again.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused; this starts playback unless pause() was called earlier.
    SDL_PauseAudioDevice(m_device, m_paused ? 1 : 0);
    return true;
}

void AudioDevice::close()
{
    if (!m_device)
        return;
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::isPaused() const
{
    if (!m_device)
        return m_paused;
    return SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_PAUSED;
}

void AudioDevice::pause()
{
    m_paused = true;
    if (m_device)
        SDL_PauseAudioDevice(m_device, 1);
}

void AudioDevice::resume()
{
    m_paused = false;
    if (m_device)
        SDL_PauseAudioDevice(m_device, 0);
}

} // namespace qh
