#pragma once

// MeasureAppearance, the process-wide drawing settings of every measurement workspace.

#include "helper/parameter_container.h"

namespace Measure {

// The drawing settings shared by every measurement workspace: line widths and colours of the
// objects, colours and font size of their labels, which measurands the labels list, and the
// overlay and scale-bar switches. Colours are INT parameters holding 0xAARRGGBB.
//
// One process-wide instance; readers look values up by name when they use them. No lock: the
// settings are read and changed on the GUI thread.
class MeasureAppearance : public helper::ParameterContainer {
public:
    // Declares every setting with its range and default.
    MeasureAppearance();

    // The process-wide settings, created on the first call.
    static MeasureAppearance& Instance();
};

} // namespace Measure
