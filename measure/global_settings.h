#pragma once

// GlobalSettings, the measurement plug-in's general settings (the folder its file dialogs open in).

#include "helper/parameter_container.h"

namespace app {

// The measurement plug-in's general settings: "lastDirectory", the folder its dialogs for
// saving and loading objects and exporting CSV open in. One process-wide instance.
class GlobalSettings : public helper::ParameterContainer {
public:
    // Declares "lastDirectory" with the root folder as its default.
    GlobalSettings();

    // The process-wide settings, created on the first call.
    static GlobalSettings& Instance();
};

} // namespace app
