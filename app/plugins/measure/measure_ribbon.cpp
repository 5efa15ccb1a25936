// The Measure tab of the ribbon: building its buttons in their order and enabling them.

#include "app/plugins/measure/measure_ribbon.h"

#include "app_core/localization.h"
#include "app_core/menu_button.h"
#include "app_core/plugin.h"
#include "measure/tools.h"

namespace app {

namespace {

constexpr const wchar_t* dialogsGroup = L"dialogs";
constexpr const wchar_t* filesGroup = L"test";
constexpr const wchar_t* toolsGroup = L"Tools";

// A command left empty in `Commands` makes its button do nothing.
void run(const std::function<void()>& command) {
    if (command) {
        command();
    }
}

// Skips buttons the context did not create, so a missing button never stops the others from being
// enabled.
void setEnabled(IMenuButton* button, bool enabled) {
    if (button) {
        button->set_enabled(enabled);
    }
}

} // namespace

MeasureRibbon::MeasureRibbon(ToolInput& toolInput, Commands commands)
    : toolInput_(toolInput), commands_(std::move(commands)) {}

IMenuButton* MeasureRibbon::addToolButton(Plugin::PluginContext& context, const std::wstring& icon,
                                          const std::wstring& label,
                                          std::shared_ptr<Measure::Tool> tool) {
    IMenuButton* button =
        context.addMenuButton(Localization::getString("Measure/Measure"), toolsGroup, label);
    // The tool is registered even when no button was created, in which case it is registered with
    // a null button.
    if (button) {
        button->set_image(icon);
        button->set_checkable(true);
        // The sender is passed on so that `toolClicked` can tell which tool's button was pressed;
        // the handler holds `this`, so the ribbon must outlive its buttons.
        button->onClick += [this](IViewBase* sender) {
            if (commands_.toolClicked) {
                commands_.toolClicked(sender);
            }
        };
    }
    toolInput_.addTool(button, std::move(tool));
    return button;
}

void MeasureRibbon::build(Plugin::PluginContext& context, const std::function<void()>& addTools) {
    const std::wstring tab = Localization::getString("Measure/Measure");
    // The handler is a pointer to a member of `Commands`, so each click calls whatever `commands_`
    // holds at that moment, not at build time.
    const auto command = [&](const wchar_t* group, const char* key, const wchar_t* icon,
                             std::function<void()> MeasureRibbon::Commands::*handler) {
        IMenuButton* button = context.addMenuButton(tab, group, Localization::getString(key));
        if (button) {
            button->set_image(icon);
            button->onClick += [this, handler](IViewBase*) { run(commands_.*handler); };
        }
        return button;
    };
    microscopeButton =
        command(dialogsGroup, "Measure/Microscope", L"microscope.png", &Commands::microscope);
    appearanceButton =
        command(dialogsGroup, "Measure/Appearance", L"appearance.png", &Commands::appearance);
    saveButton = command(filesGroup, "Measure/Save", L"save.png", &Commands::save);
    loadButton = command(filesGroup, "Measure/Load", L"load.png", &Commands::load);
    exportCsvButton = command(filesGroup, "Measure/ExportCSV", L"csv.png", &Commands::exportCsv);

    // Tool buttons come after the dialog and file buttons, and before Select is chosen, so that
    // Select is already registered when it is selected.
    if (addTools) {
        addTools();
    }
    toolInput_.selectToolType(Measure::Select);

    redoButton = context.addQickAccessButton(Localization::getString("Measure/Redo"), L"redo.png");
    if (redoButton) {
        redoButton->onClick += [this](IViewBase*) { run(commands_.redo); };
    }
    undoButton = context.addQickAccessButton(Localization::getString("Measure/Undo"), L"undo.png");
    if (undoButton) {
        undoButton->onClick += [this](IViewBase*) { run(commands_.undo); };
    }
}

// Dialog, tool and load buttons follow `open`; save and export depend on `hasObjects` alone; undo
// and redo need both `open` and their own flag.
void MeasureRibbon::enable(bool open, bool hasObjects, bool canUndo, bool canRedo) {
    setEnabled(redoButton, open && canRedo);
    setEnabled(undoButton, open && canUndo);
    setEnabled(microscopeButton, open);
    setEnabled(appearanceButton, open);
    // Covers every tool registered through `toolInput_`, including any added outside
    // `addToolButton`.
    for (const auto& [button, tool] : toolInput_.tools) {
        setEnabled(button, open);
    }
    setEnabled(loadButton, open);
    setEnabled(saveButton, hasObjects);
    setEnabled(exportCsvButton, hasObjects);
}

} // namespace app
