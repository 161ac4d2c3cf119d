#pragma once

namespace qh {

// Set whenever something that is drawn may have changed (a node on the display moved, changed
// its look, came or went; a texture's pixels changed; the window was exposed or resized). The
// director draws a frame only while it is set, so a still screen costs nothing.
class FrameMark {
public:
    static void set() { s_set = true; }
    static bool isSet() { return s_set; }
    static void clear() { s_set = false; }

private:
    static inline bool s_set = true;
};

} // namespace qh
