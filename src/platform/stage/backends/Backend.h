#pragma once

#include "platform/stage/Geometry.h"
#include "platform/stage/TextInputClient.h"

#include <string>
#include <string_view>

namespace qh {

class Renderer;
class Viewport;

enum class Key { Backspace, Return, Escape };

// What a backend reports. Points are frame pixels with the origin at the top left.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void pointerDown(int id, Vec2 pixel) = 0;
    virtual void pointerMoved(int id, Vec2 pixel) = 0;
    virtual void pointerUp(int id, Vec2 pixel) = 0;
    virtual void pointerCancelled(int id) = 0;
    // delta in design points, y up; zoom when the zoom modifier (Ctrl) is held.
    virtual void wheel(Vec2 pixel, Vec2 delta, bool zoom) = 0;
    virtual void textInput(std::string_view text) = 0;
    virtual void textEditing(std::string_view composition, int cursor) = 0;
    virtual void keyDown(Key key, KeyModifier modifier) = 0;
    virtual void frameResized(Size pixels) = 0;
    // The window system lost what was shown (uncovered, restored, a reset device): draw again.
    virtual void frameExposed() { }
};

// The small contract between the director and a window system. A feature a backend lacks
// logs one line and does nothing.
class Backend {
public:
    virtual ~Backend() = default;

    virtual const char* name() const = 0;
    // framePixels is the wished size; the backend may give another (see frameSize).
    virtual bool init(Size framePixels) = 0;
    virtual Size frameSize() const = 0;
    // Delivers pending events; false once the user asked to quit.
    virtual bool pollEvents(InputSink& sink) = 0;
    // The renderer for this frame, cleared to the border colour, or null when nothing can draw.
    virtual Renderer* beginFrame(const Viewport& viewport) = 0;
    virtual void present() = 0;
    virtual void setTextInput(bool active, const Rect& pixelRect) = 0;
    // Seconds to advance the next frame by; the window backend also paces the frame rate.
    virtual float nextFrameDelta() = 0;
    // Sleeps until an event is pending (left for pollEvents) or seconds have passed (infinity:
    // until an event). Returns the seconds since the last frame's delta, which the next delta
    // then does not count again. Without events of its own, returns 0 at once.
    virtual double waitForEvents(double seconds)
    {
        (void)seconds;
        return 0;
    }
    // Writes the last drawn frame as PNG.
    virtual bool saveScreenshot(const std::string& path) = 0;
};

} // namespace qh
