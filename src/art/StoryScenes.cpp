/*
 * Finds the first dedicated scene whose file name equals the entry's, paints it between save and
 * restore, and returns false when no table has one.
 */
#include "StoryScenes.h"

#include "Canvas.h"
#include "StoryArt.h"

namespace qh::art {

bool paintDedicated(Canvas& canvas, const StoryArtEntry& entry)
{
    for (auto scenes : {portraitScenes(), placeScenes(), photoScenes()}) {
        for (const DedicatedScene& scene : scenes) {
            if (scene.file == entry.file) {
                canvas.save();
                scene.paint(canvas, entry);
                canvas.restore();
                return true;
            }
        }
    }
    return false;
}

} // namespace qh::art
