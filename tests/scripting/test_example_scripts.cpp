// The example scripts the program seeds the scripts folder with: each loads, declares its
// parameters and draws without an error, on the live view and into a saved image, well within
// a script's memory limit.
#include <gtest/gtest.h>

#include "controllers/histogram.h"
#include "fake_app_interface.h"
#include "recording_driver.h"
#include "resource_folder.h"
#include "script_files_fixture.h"
#include "scripting/lua_script.h"
#include "scripting/script_memory.h"
#include "zorgx/graphics.h"

namespace {

using scripting_test::ScriptFilesTest;

class ExampleScriptsTest : public ScriptFilesTest {
protected:
    void SetUp() override {
        files = std::make_unique<app::ScriptFileManager>(
            scriptsFolder(), std::filesystem::path(CALIQO_SOURCE_DIR) / "data");
        manager = std::make_unique<app::ScriptManager>(*files);
        manager->setAppInterface(&app);
    }
    void TearDown() override {
        manager.reset();
        files.reset();
    }

    ScopedResourceFolder resources{build_data_folder()};
    scripting_test::FakeAppInterface app;
    std::unique_ptr<app::ScriptFileManager> files;
    std::unique_ptr<app::ScriptManager> manager;
};

struct Example {
    const char* name;
    std::vector<std::wstring> parameters;
    const char* drawCall; // a call each render makes
};

TEST_F(ExampleScriptsTest, EachExampleDeclaresItsParametersAndDrawsOnEveryTarget) {
    const std::vector<Example> examples = {
        {"crosshair", {L"Color", L"Line width", L"Circle diameter"}, "drawLine"},
        {"grid", {L"Spacing", L"Color", L"Opacity"}, "drawLine"},
        {"brightness", {L"Text size", L"Text color", L"Background"}, "drawRectangle"},
    };
    ASSERT_EQ(manager->items().size(), examples.size());
    app.formatSize = {640, 480};
    // A mid-grey frame for the brightness text.
    std::vector<std::uint8_t> grey(640 * 480, 100);
    zor_imagesource::image_descriptor frame{};
    frame.data = grey.data();
    frame.width = 640;
    frame.height = 480;
    frame.pitch = 640;
    frame.type = zor_imagesource::image_type::MONO8;

    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        manager->setEnabled(example.name, true);
        manager->initialize(example.name);
        const auto script = manager->getScript(example.name);
        ASSERT_NE(script, nullptr);
        std::vector<std::wstring> declared;
        for (const auto& parameter : script->parameters.parameterList) {
            declared.push_back(parameter->name);
        }
        EXPECT_EQ(declared, example.parameters);

        for (const bool liveView : {true, false}) {
            auto driver = std::make_shared<zorgx_test::RecordingDriver>();
            zorgx::Graphics graphics(driver, std::make_shared<zorgx_test::FakeContext>(640, 480));
            app.liveView = liveView ? &graphics : nullptr;
            app.ownHistogram.updateHistogram(frame); // asked for once the script reads it
            manager->onRender(&graphics);
            app.ownHistogram.updateHistogram(frame);
            manager->onRender(&graphics);
            EXPECT_GT(driver->count(example.drawCall), 0u) << liveView;
        }
        // The memory limit leaves each example a hundredfold room.
        EXPECT_LT(static_cast<std::size_t>(lua_gc(script->L, LUA_GCCOUNT)) * 1024,
                  LuaContext::ScriptMemory::default_limit / 100);
        manager->setEnabled(example.name, false);
    }
    EXPECT_EQ(log.text().find("error|"), std::string::npos) << log.text();
}

} // namespace
