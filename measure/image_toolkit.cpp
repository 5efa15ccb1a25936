// The toolkit of the labels drawn into images, kept per thread for the graphics last drawn into.

#include "measure/image_toolkit.h"

#include "zorgx/graphics.h"
#include "zorgx/gui/gui.h"

namespace Measure {

std::shared_ptr<zorgx::gui> imageToolkit(zorgx::Graphics& graphics) {
    // Initialising a toolkit reads the cursor image and the style sheet from disk and builds
    // every style, which costs more than the rest of an overlay; a recording draws all its
    // frames through one graphics on the camera's streaming thread. So each thread keeps the
    // toolkit of its last graphics: one per thread, it needs no lock and is never the GUI
    // thread's view toolkit.
    //
    // The graphics is known by its instance number, which no other Graphics of the process
    // gets (not its address: a graphics freed and another made at the same address never share
    // a toolkit). The toolkit kept over a freed graphics is only released, never used.
    struct Kept {
        int instance = 0;
        std::shared_ptr<zorgx::gui> toolkit;
    };
    thread_local Kept kept;
    if (kept.toolkit && kept.instance == graphics.instanceNumber()) {
        return kept.toolkit;
    }
    kept = Kept{};
    // The driver lives as long as the toolkit, so the images the toolkit made over it (the
    // cursor) go while their driver still lives, as a graphics does with its fonts.
    std::shared_ptr<zorgx::gui> toolkit(
        new zorgx::gui, [driver = graphics.driver()](const zorgx::gui* made) { delete made; });
    toolkit->initialize(graphics);
    kept = Kept{graphics.instanceNumber(), toolkit};
    return toolkit;
}

} // namespace Measure
