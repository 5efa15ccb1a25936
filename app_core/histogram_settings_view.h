#pragma once

// IHistogramSettingsView, the histogram dock as the main view controller drives it.

#include <string>

#include "app_core/event.h"

namespace zorgx {
class Graphics;
}

namespace app {

// The histogram dock as the main view controller drives it: it shows the selected device's
// three histogram settings, reports the user's changes of them, and asks its handler to draw
// the histogram whenever its picture paints. GUI thread, except redraw.
class IHistogramSettingsView : public IViewBase {
public:
    Event<bool> onShowZerosChanged;
    Event<std::wstring> onDisplayModeChanged; // "Linear" or "Logarithmic"
    Event<std::wstring> onChannelsChanged;    // "RGB", "R", "G", "B" or "Grayscale"
    // While the picture paints: the Graphics over it, its width and height in pixels.
    Event<zorgx::Graphics*, int, int> onDrawHistogram;
    Event<> onClose;

    // Asks for a repaint of the picture; may be called from any thread.
    virtual void redraw() {}
    // Offers the colour channels when the current format has colour, else "Grayscale" alone;
    // nothing happens while both flags stay as they were. The user's colour choice is kept for
    // when colour returns and is not reported away.
    virtual void updateUi(bool colourFormat, bool colourAvailable) = 0;
    // Shows the three settings without firing events; a text that is no entry is not shown.
    virtual void updateData(bool showZeros, const std::wstring& displayMode,
                            const std::wstring& channels) = 0;
};

} // namespace app
