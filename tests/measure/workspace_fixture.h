#pragma once

// The measurement workspace tests' fixture: a temporary home, one open device with a live view,
// and workspaces made the way the plug-in makes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fake_plugin_app.h"
#include "measure/line_objects.h"
#include "measure/workspace.h"
#include "temp_folder.h"

namespace measure_test {

// A file's bytes as they are on disk ("" for a missing file).
inline std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Writes exactly these bytes, replacing the file.
inline void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A workspace that counts a given graphics as its live view's (the real one recognises the
// OpenGL back end, which tests do not have).
class TestWorkspace : public Measure::Workspace {
public:
    using Measure::Workspace::Workspace;
    bool drawsIntoLiveView(zorgx::Graphics* graphics) override {
        return graphics && graphics == liveGraphics;
    }
    zorgx::Graphics* liveGraphics = nullptr;
};

// A temporary HOME (the data folder), one open device "Cam (1)" with a 640 x 480 format and a
// live view, and workspaces made the way the plug-in makes them.
class WorkspaceTest : public ::testing::Test {
protected:
    using Point = zorgx::Vec2<float>;

    std::shared_ptr<TestWorkspace> make(const zor_imagesource::DeviceID& id) {
        auto workspace = std::make_shared<TestWorkspace>(&app);
        workspace->setID(id);
        workspace->state_changed_callback = [this](app::Plugin::IWorkspace*) { ++notified; };
        return workspace;
    }
    std::shared_ptr<TestWorkspace> make() { return make(camera); }

    static std::shared_ptr<Measure::LineObject> lineOn(Measure::ITransformContext* context, Point a,
                                                       Point b) {
        return std::make_shared<Measure::LineObject>(context, Measure::VertexObject::Points{a, b});
    }

    TempFolder home;
    ScopedEnv homeVariable{"HOME", home.path().string()};
    FakePluginContext app;
    zor_imagesource::DeviceID camera{L"Cam", L"1"};
    std::shared_ptr<DeviceView> view = app.addDevice(camera, 640, 480);
    int notified = 0;
};

} // namespace measure_test
