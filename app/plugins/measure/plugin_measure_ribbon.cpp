// The measurement tab of the ribbon, its tool buttons and the two quick-access buttons.

#include "app/plugins/measure/plugin_measure.h"
#include "app_core/localization.h"
#include "app_core/menu_button.h"
#include "measure/tools.h"

namespace app {

namespace {

constexpr const wchar_t* dialogsGroup = L"dialogs";
constexpr const wchar_t* filesGroup = L"test";
constexpr const wchar_t* toolsGroup = L"Tools";

} // namespace

template <class T>
IMenuButton* PluginMeasure::CreateToolButton(const std::wstring& icon, const std::wstring& label) {
    IMenuButton* button =
        context->addMenuButton(Localization::getString("Measure/Measure"), toolsGroup, label);
    if (button) {
        button->set_image(icon);
        button->set_checkable(true);
        button->onClick += [this](IViewBase* sender) { onToolButtonClick(sender); };
    }
    toolInput.addTool(button, std::make_shared<T>());
    return button;
}

void PluginMeasure::initializeUI() {
    if (!context) {
        return;
    }
    const std::wstring tab = Localization::getString("Measure/Measure");
    const auto command = [&](const wchar_t* group, const char* key, const wchar_t* icon,
                             void (PluginMeasure::*handler)()) {
        IMenuButton* button = context->addMenuButton(tab, group, Localization::getString(key));
        if (button) {
            button->set_image(icon);
            button->onClick += [this, handler](IViewBase*) { (this->*handler)(); };
        }
        return button;
    };
    microscopeButton = command(dialogsGroup, "Measure/Microscope", L"microscope.png",
                               &PluginMeasure::createSettingsDialog);
    appearanceButton = command(dialogsGroup, "Measure/Appearance", L"appearance.png",
                               &PluginMeasure::showAppearanceDialog);
    saveButton = command(filesGroup, "Measure/Save", L"save.png", &PluginMeasure::saveObjects);
    loadButton = command(filesGroup, "Measure/Load", L"load.png", &PluginMeasure::loadObjects);
    exportCsvButton =
        command(filesGroup, "Measure/ExportCSV", L"csv.png", &PluginMeasure::exportCsv);

    CreateToolButton<Measure::SelectTool>(L"select.png", Localization::getString("Measure/Select"));
    CreateToolButton<Measure::LineTool>(L"ruler1.png", Localization::getString("Measure/Line"));
    CreateToolButton<Measure::MultilineTool>(L"kruler.png",
                                             Localization::getString("Measure/Multiline"));
    CreateToolButton<Measure::PolygonTool>(L"polygon.png",
                                           Localization::getString("Measure/Polygon"));
    CreateToolButton<Measure::RectangleTool>(L"rectangle.png",
                                             Localization::getString("Measure/Rectangle"));
    CreateToolButton<Measure::CircleTool>(L"circle.png", Localization::getString("Measure/Circle"));
    CreateToolButton<Measure::AngleTool>(L"angle.png", Localization::getString("Measure/Angle"));
    CreateToolButton<Measure::EraserTool>(L"eraser.png", Localization::getString("Measure/Eraser"));
    selectToolType(Measure::Select);

    redoButton = context->addQickAccessButton(Localization::getString("Measure/Redo"), L"redo.png");
    if (redoButton) {
        redoButton->onClick += [this](IViewBase*) { redoStep(); };
    }
    undoButton = context->addQickAccessButton(Localization::getString("Measure/Undo"), L"undo.png");
    if (undoButton) {
        undoButton->onClick += [this](IViewBase*) { undoStep(); };
    }
}

void PluginMeasure::onToolButtonClick(IViewBase* sender) {
    std::lock_guard lock(pluginMutex);
    toolInput.chooseButton(sender);
    if (toolInput.currentTool && toolInput.currentTool->type() != Measure::Select) {
        cancelCalibration();
    }
}

} // namespace app
