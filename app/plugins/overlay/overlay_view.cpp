// The "Overlay" dock: the scripts of the selected device, the enabled switch, the parameters
// of the chosen script, and the buttons that create and open script files.
#include <exception>
#include <fstream>

#include <spdlog/spdlog.h>

#include "app/plugins/overlay/plugin_overlay.h"
#include "app_core/application_context.h"
#include "app_core/application_paths.h"
#include "app_core/desktop_file.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "app_core/property_view.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"
#include "scripting/lua_script.h"

namespace app {

const char* const PluginOverlay::scriptTemplate = "function onInitialize()\n"
                                                  "-- initialization code here\n"
                                                  "end\n"
                                                  "\n"
                                                  "function onLoad()\n"
                                                  "-- initialization code here\n"
                                                  "end\n"
                                                  "\n"
                                                  "function onRender()\n"
                                                  "-- rendering code here.\n"
                                                  "end\n"
                                                  "\n"
                                                  "function onClose()\n"
                                                  "-- deinitialization code here\n"
                                                  "end\n";

namespace {

std::wstring generalPage() {
    return Localization::getString("Overlay/GeneralTab");
}
std::wstring parametersPage() {
    return Localization::getString("Overlay/Parameters");
}

} // namespace

void PluginOverlay::showOverlayView() {
    std::lock_guard lock(overlayMutex);
    if (overlayView) {
        updateOverlyaView();
        if (overlayView) {
            overlayView->focus();
        }
        return;
    }
    overlayView = context->createPropertyView(L"Overlay");
    if (!overlayView) {
        return;
    }
    overlayView->onClose += [this](IViewBase*) { overlayView = nullptr; };

    scriptsRow = overlayView->addListProperty(
        L"", generalPage(), Localization::getString("Overlay/Overlays"), availableScripts(), L"");
    if (scriptsRow) {
        scriptsRow->onValueChanged += [this](IViewBase*, std::wstring) {
            if (updating) {
                return;
            }
            std::lock_guard lock(overlayMutex);
            updateOverlyaView();
        };
    }
    enabledRow = overlayView->addSwitchProperty(L"", generalPage(),
                                                Localization::getString("Overlay/Enabled"), false);
    if (enabledRow) {
        enabledRow->onValueChanged += [this](IViewBase*, bool on) { onEnabledChanged(on); };
    }
    newScriptButton = overlayView->addPushProperty(L"", generalPage(), L"New Script");
    if (newScriptButton) {
        newScriptButton->setDescText(L"");
        newScriptButton->setButtonText(L"New Script");
        newScriptButton->onClick += [this](IViewBase*) { newScript(); };
    }
    editScriptButton = overlayView->addPushProperty(L"", generalPage(), L"Edit Script");
    if (editScriptButton) {
        editScriptButton->setDescText(L"");
        editScriptButton->setButtonText(L"Edit Script");
        editScriptButton->setEnabled(false);
        editScriptButton->onClick += [this](IViewBase*) { editScript(); };
    }
    overlayView->selectCategory(generalPage());
    updateOverlyaView();
    if (overlayView) {
        overlayView->focus();
    }
}

void PluginOverlay::updateOverlyaView() {
    if (!overlayView) {
        return;
    }
    ScriptManager* manager = getScriptManager();
    if (!manager) {
        IPropertyView* closing = overlayView;
        overlayView = nullptr;
        closing->close();
        return;
    }
    // The watcher calls it under the manager's lock: it only queues work for the GUI thread.
    manager->setReloadCallback([this](const std::wstring& name) {
        beginInvoke([this, name] { onScriptReloaded(name); });
    });

    const std::wstring name = scriptsRow ? scriptsRow->value() : L"";
    const bool enabled = manager->getEnabled(helper::wstring_to_utf8(name));
    overlayView->clear(parametersPage());
    updating = true;
    if (enabledRow) {
        enabledRow->setValue(enabled);
    }
    updating = false;
    if (enabled) {
        updateScriptContext();
        initializeScript(name);
        if (const auto script = getScript(name)) {
            overlayView->addParameters(parametersPage(), script->parameters.parameterList);
        }
    }
    if (editScriptButton) {
        editScriptButton->setEnabled(enabled);
    }
}

void PluginOverlay::onEnabledChanged(bool on) {
    if (updating) {
        return;
    }
    std::lock_guard lock(overlayMutex);
    if (!overlayView) {
        return;
    }
    overlayView->clear(parametersPage());
    const std::wstring name = scriptsRow ? scriptsRow->value() : L"";
    setScriptEnabled(name, on);
    try {
        if (on) {
            updateScriptContext();
            initializeScript(name);
            deserializeScript(helper::wstring_to_utf8(name));
            updateOverlyaView();
        } else {
            serializeScript(helper::wstring_to_utf8(name));
        }
    } catch (const std::exception& e) {
        spdlog::error("The overlay parameters of {} could not be stored. what(): {}",
                      helper::wstring_to_utf8(name), e.what());
    }
    if (editScriptButton) {
        editScriptButton->setEnabled(on);
    }
}

void PluginOverlay::onScriptReloaded(const std::wstring& name) {
    std::lock_guard lock(overlayMutex);
    if (overlayView && scriptsRow && scriptsRow->value() == name) {
        updateOverlyaView();
    }
}

void PluginOverlay::newScript() {
    // No lock here: the restart closes the devices, whose close takes overlayMutex, and the
    // dialogs' event loops paint the live views.
    const auto application = application::context();
    if (!application) {
        return;
    }
    std::wstring text;
    if (!application->showInputDialog(L"New Script File", L"Filename", text) || text.empty()) {
        return;
    }
    const auto window = context->mainView();
    // A script is a file of the scripts folder: a name with a folder in it, or "..", would
    // write elsewhere.
    if (!helper::is_plain_file_name(text)) {
        if (window) {
            window->showMessageBox(L"Error", Localization::getString("Overlay/InvalidScriptName"),
                                   nullptr, nullptr);
        }
        return;
    }
    const std::filesystem::path path =
        application::data_path() / "scripts" / helper::to_path(text + L".lua");
    std::error_code error;
    if (std::filesystem::exists(path, error) &&
        !(window && window->showMessageBoxYesNo(
                        L"Error", L"The file already exists. Do you want to overwrite it?"))) {
        return;
    }
    {
        // The scripts folder is made when the scripts are first read; it may be gone since.
        // Only it is made again, never the data folder around it (which may not be ours to
        // make). A file that cannot be made gets nothing; the question below is still asked.
        std::filesystem::create_directory(path.parent_path(), error);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (file) {
            file << scriptTemplate;
        }
    }
    if (!window ||
        !window->showMessageBoxYesNo(L"Warning", L"Application needs to be restarted. Continue?")) {
        return;
    }
    // The close handlers save the window and every device's settings and release the
    // plug-ins: this object may be gone afterwards.
    window->onClose(nullptr);
    application->closeApplication(-1);
}

std::filesystem::path PluginOverlay::scriptFile(const std::wstring& name) {
    ScriptManager* manager = getScriptManager();
    if (!manager) {
        return {};
    }
    const std::string stem = helper::wstring_to_utf8(name);
    for (const ScriptItem& item : manager->items()) {
        if (item.stem() == stem) {
            return item.path;
        }
    }
    return {};
}

void PluginOverlay::editScript() {
    const auto application = application::context();
    if (!application || !scriptsRow) {
        return;
    }
    // The listed file itself, whatever the letter case of its extension. Opened by the
    // desktop, never through a shell.
    const std::filesystem::path path = scriptFile(scriptsRow->value());
    if (!path.empty()) {
        openWithDesktop(path, context->mainView());
    }
}

} // namespace app
