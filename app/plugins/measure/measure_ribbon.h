// The Measure tab of the ribbon: the five command buttons, the eight tool buttons, the Undo and
// Redo buttons of the title bar, and which of them are enabled.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/plugins/measure/tool_input.h"

namespace Measure {
class Tool;
}

namespace app {

namespace Plugin {
class PluginContext;
}
class IMenuButton;
class IViewBase;

// Builds its buttons once through the plug-in's context (GUI thread); the buttons belong to the
// main window. The tools of the tool buttons go to the tool input, a click on a tool button to
// `toolClicked`, and each command button calls its command.
class MeasureRibbon {
public:
    struct Commands {
        std::function<void()> microscope;
        std::function<void()> appearance;
        std::function<void()> save;
        std::function<void()> load;
        std::function<void()> exportCsv;
        std::function<void()> undo;
        std::function<void()> redo;
        std::function<void(IViewBase*)> toolClicked;
    };

    MeasureRibbon(ToolInput& toolInput, Commands commands);

    // The tab with its command buttons, then the tool buttons `addTools` makes (through
    // addToolButton) with Select checked, then Redo and Undo.
    void build(Plugin::PluginContext& context, const std::function<void()>& addTools);
    // A checkable button of the "Tools" group with `tool` as its tool.
    IMenuButton* addToolButton(Plugin::PluginContext& context, const std::wstring& icon,
                               const std::wstring& label, std::shared_ptr<Measure::Tool> tool);
    // With a device open: the dialogs, the tools and Load, Undo and Redo as far as the history
    // goes; Save and Export CSV when there are objects.
    void enable(bool open, bool hasObjects, bool canUndo, bool canRedo);

    IMenuButton* undoButton = nullptr; // observed
    IMenuButton* redoButton = nullptr;
    IMenuButton* microscopeButton = nullptr;
    IMenuButton* appearanceButton = nullptr;
    IMenuButton* saveButton = nullptr;
    IMenuButton* loadButton = nullptr;
    IMenuButton* exportCsvButton = nullptr;

private:
    ToolInput& toolInput_;
    Commands commands_;
};

} // namespace app
