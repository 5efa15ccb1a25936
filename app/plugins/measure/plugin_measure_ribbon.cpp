// The plug-in's side of the Measure ribbon: building it once, and a click on a tool button.

#include "app/plugins/measure/plugin_measure.h"
#include "app_core/localization.h"
#include "measure/tools.h"

namespace app {

void PluginMeasure::initializeUI() {
    if (!context) {
        return;
    }
    // The eight tools in the ribbon's order, each a new tool of its kind.
    const auto text = [](const char* key) { return Localization::getString(key); };
    ribbon.build(*context, [&] {
        CreateToolButton<Measure::SelectTool>(L"select.png", text("Measure/Select"));
        CreateToolButton<Measure::LineTool>(L"ruler1.png", text("Measure/Line"));
        CreateToolButton<Measure::MultilineTool>(L"kruler.png", text("Measure/Multiline"));
        CreateToolButton<Measure::PolygonTool>(L"polygon.png", text("Measure/Polygon"));
        CreateToolButton<Measure::RectangleTool>(L"rectangle.png", text("Measure/Rectangle"));
        CreateToolButton<Measure::CircleTool>(L"circle.png", text("Measure/Circle"));
        CreateToolButton<Measure::AngleTool>(L"angle.png", text("Measure/Angle"));
        CreateToolButton<Measure::EraserTool>(L"eraser.png", text("Measure/Eraser"));
    });
}

void PluginMeasure::onToolButtonClick(IViewBase* sender) {
    std::lock_guard lock(pluginMutex);
    toolInput.chooseButton(sender);
    if (toolInput.currentTool && toolInput.currentTool->type() != Measure::Select) {
        cancelCalibration();
    }
}

} // namespace app
