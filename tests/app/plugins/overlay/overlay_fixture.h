#pragma once

// The overlay plug-in over a fake application: a plug-in context with devices, live views and
// histograms the test sets up, a main window that answers its questions from a list, a dock
// that records what the plug-in puts into it, and an application context whose dialogs answer
// from the test. Every test runs in a temporary HOME whose scripts folder holds the test's own
// scripts (written before the first script manager of the process lists the folder).

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/plugins/overlay/plugin_overlay.h"
#include "app_core/application_paths.h"
#include "app_core/localization.h"
#include "controllers/histogram.h"
#include "controllers/live_view_controller.h"
#include "controllers/plugin_context_base.h"
#include "controllers/video_device_controller.h"
#include "fake_application_context.h"
#include "fake_main_view.h"
#include "fake_property_view.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "log_capture.h"
#include "scripting/lua_script.h"
#include "temp_folder.h"

namespace overlay_test {

// The device every test's camera is: a name the tests' data folder files are named after.
inline const zor_imagesource::DeviceID cam{L"Cam", L""};

// The scripts every test sees, in the scripts folder of the process's HOME.
//   params:   one parameter of each kind a script can declare;
//   recorder: appends "<callback> <device name>" to calls.txt of the HOME folder;
//   drawer:   fills a rectangle on every render;
//   Caps.LUA: a script whose extension is written in capitals.
inline const std::map<std::string, std::string>& scripts() {
    static const std::map<std::string, std::string> all = {
        {"params.lua", "function onLoad()\n"
                       "  addIntParameter('Size', 0, 100, 10)\n"
                       "  addFloatParameter('Ratio', 0, 1, 0.5)\n"
                       "  addBoolParameter('Show', true)\n"
                       "  addListParamater('Mode', 'Green', {'Red', 'Green', 'Blue'})\n"
                       "  addColorParameter('Tint', 0xFF0000)\n"
                       "end\n"},
        {"recorder.lua", "local function note(what)\n"
                         "  local f = io.open(os.getenv('HOME') .. '/calls.txt', 'a')\n"
                         "  f:write(what .. ' ' .. deviceName() .. '\\n')\n"
                         "  f:close()\n"
                         "end\n"
                         "function onLoad() note('onLoad') end\n"
                         "function onInitialize() note('onInitialize') end\n"
                         "function onRender() note('onRender') end\n"
                         "function onClose() note('onClose') end\n"},
        {"drawer.lua", "function onRender() drawFilledRect(1, 2, 3, 4) end\n"},
        {"Caps.LUA", "function onRender() end\n"},
    };
    return all;
}

// One temporary HOME for the whole process: the process-wide script-file manager lists its
// scripts folder once.
class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home = std::make_unique<TempFolder>();
        homeEnv = std::make_unique<ScopedEnv>("HOME", home->path().string());
        const auto folder = application::data_path() / "scripts";
        std::filesystem::create_directories(folder);
        for (const auto& [name, text] : scripts()) {
            std::ofstream(folder / name, std::ios::binary) << text;
        }
    }
    void TearDown() override {
        homeEnv.reset();
        home.reset();
    }
    static std::filesystem::path homePath() { return std::filesystem::path(std::getenv("HOME")); }

    std::unique_ptr<TempFolder> home;
    std::unique_ptr<ScopedEnv> homeEnv;
};

// The dock: records the pages it was asked to empty, the parameters it was given and whether
// it was closed; close() fires onClose as the real dock does.
class OverlayDock : public test_fakes::FakePropertyView {
public:
    void close() override {
        FakePropertyView::close();
        onClose(this);
    }
    void clear(const std::wstring& page) override {
        calls.push_back("clear:" + test_fakes::narrow(page));
    }
    void addParameters(const std::wstring& title, const Parameters& parameters) override {
        std::string line = "addParameters:" + test_fakes::narrow(title);
        for (const auto& parameter : parameters) {
            line += " " + test_fakes::narrow(parameter->name);
        }
        calls.push_back(line);
        shownParameters = parameters;
    }
    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& call : calls) {
            n += call.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return n;
    }
    Parameters shownParameters;
};

// The window: Yes/No questions are answered from `answers` (No when it runs out) and recorded.
class Window : public app_test::FakeMainView {
public:
    bool showMessageBoxYesNo(const std::wstring& title, const std::wstring& text) override {
        questions.push_back({title, text});
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<Message> questions;
    std::deque<bool> answers;
};

class Application : public app_test::FakeApplicationContext {
public:
    bool showInputDialog(std::wstring title, std::wstring label, std::wstring& text) override {
        inputs.push_back(title + L"|" + label);
        if (!input) {
            return false;
        }
        text = *input;
        return !text.empty();
    }
    bool openFile(const std::wstring& path) override {
        opened.push_back(path);
        return opens;
    }
    void closeApplication(int code) override { exitCodes.push_back(code); }

    std::optional<std::wstring> input;
    std::vector<std::wstring> inputs;
    std::vector<std::wstring> opened;
    bool opens = true; // whether the desktop has a program for the file
    std::vector<int> exitCodes;
};

// A device of the fake application: its controller (not opened), live view and histogram.
struct Device {
    std::shared_ptr<app::VideoDeviceController> controller;
    std::shared_ptr<app_test::KeyedLiveView> view;
    std::shared_ptr<app::LiveViewController> liveView; // empty: no live view
    app::Histogram histogram;
};

class Context : public app::Plugin::PluginContextBase {
public:
    std::vector<std::shared_ptr<app::VideoDeviceController>> devices() override {
        std::vector<std::shared_ptr<app::VideoDeviceController>> result;
        for (auto& [name, device] : open) {
            result.push_back(device->controller);
        }
        return result;
    }
    app::IPropertyView* createPropertyView(const std::wstring& title) override {
        titles.push_back(title);
        docks.push_back(std::make_unique<OverlayDock>());
        return docks.back().get();
    }
    app::IMenuButton* addMenuButton(const std::wstring& tab, const std::wstring& group,
                                    const std::wstring& label) override {
        return window->addMenuButton(tab, group, label);
    }
    app::IMenuButton* addQickAccessButton(const std::wstring&, const std::wstring&) override {
        return nullptr;
    }
    app::IMenuListButton* addMenuListButton(const std::wstring&, const std::wstring&,
                                            const std::wstring&) override {
        return nullptr;
    }
    std::shared_ptr<app::VideoDeviceController> device() override {
        const auto found = open.find(selected);
        return found == open.end() ? nullptr : found->second->controller;
    }
    std::shared_ptr<app::LiveViewController>
    getLiveView(const zor_imagesource::DeviceID& id) override {
        const auto found = open.find(id.uniqueName());
        return found == open.end() ? nullptr : found->second->liveView;
    }
    app::Histogram* histogram(const zor_imagesource::DeviceID& id) override {
        const auto found = open.find(id.uniqueName());
        return found == open.end() ? nullptr : &found->second->histogram;
    }
    std::shared_ptr<app::IMainView> mainView() override { return window; }

    // Opens a device (with a live view unless told otherwise) and selects it.
    Device& add(const std::wstring& name, bool withLiveView = true) {
        auto device = std::make_unique<Device>();
        device->controller = std::make_shared<app::VideoDeviceController>(true);
        device->controller->device_id = {name, L""};
        if (withLiveView) {
            device->view = std::make_shared<app_test::KeyedLiveView>(name);
            device->liveView = std::make_shared<app::LiveViewController>(device->view);
        }
        Device& added = *device;
        open[name] = std::move(device);
        selected = name;
        return added;
    }
    void remove(const std::wstring& name) {
        open.erase(name);
        if (selected == name) {
            selected = open.empty() ? L"" : open.begin()->first;
        }
    }

    std::map<std::wstring, std::unique_ptr<Device>> open;
    std::wstring selected;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::vector<std::wstring> titles;
    std::vector<std::unique_ptr<OverlayDock>> docks;
};

class OverlayTest : public ::testing::Test {
protected:
    OverlayTest() {
        application::set_context(application);
        Localization::setLanguage(L"en-US");
    }
    ~OverlayTest() override {
        plugin.reset();
        application::set_context(nullptr);
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(application::data_path())) {
            if (entry.path().extension() == ".json") {
                std::filesystem::remove(entry.path(), ignored);
            }
        }
        std::filesystem::remove(HomeEnvironment::homePath() / "calls.txt", ignored);
    }

    static std::filesystem::path dataFile(const std::string& name) {
        return application::data_path() / name;
    }
    // The callbacks the recorder script made so far, and forgets them.
    static std::string takeCalls() {
        const auto file = HomeEnvironment::homePath() / "calls.txt";
        std::string text = helper::load_text_file(file);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return text;
    }
    app::ScriptManager& managerOf(const std::wstring& device) {
        return *plugin->getScriptManager(zor_imagesource::DeviceID{device, L""});
    }
    std::size_t workspaces() {
        std::lock_guard lock(plugin->plugin_mutex);
        return plugin->workspace_map.size();
    }

    LogCapture log;
    std::shared_ptr<Application> application = std::make_shared<Application>();
    Context context;
    std::unique_ptr<app::PluginOverlay> plugin = std::make_unique<app::PluginOverlay>(&context);
};

} // namespace overlay_test
