// The plug-in's side of the Measure ribbon: building it once, and a click on a tool button.

#include "app/plugins/measure/plugin_measure.h"
#include "measure/tools.h"

namespace app {

void PluginMeasure::initializeUI() {
    if (!context) {
        return;
    }
    ribbon.build(*context);
}

void PluginMeasure::onToolButtonClick(IViewBase* sender) {
    std::lock_guard lock(pluginMutex);
    toolInput.chooseButton(sender);
    if (toolInput.currentTool && toolInput.currentTool->type() != Measure::Select) {
        cancelCalibration();
    }
}

} // namespace app
