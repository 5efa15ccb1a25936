// Opening a file with the desktop's program: when no program opens it, the user is told in the
// error box, whatever the language file's text for it holds.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app_core/application_context.h"
#include "app_core/desktop_file.h"
#include "app_core/localization.h"
#include "fake_main_view.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "temp_folder.h"

namespace {

// No application context, so no desktop program: every file fails to open.
class DesktopFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        application::set_context(nullptr);
        helper::setup_directory_paths(folder.path(), folder.path() / "propstore");
        Localization::reset();
    }
    void TearDown() override {
        Localization::reset();
        helper::setup_directory_paths({}, {});
    }

    void use_text(const std::string& text) {
        const nlohmann::json texts = {
            {"Messages", {{"ErrorMessageTitle", "Error"}, {"OpenFileFailed", text}}}};
        std::ofstream(folder.path() / "en-US.json", std::ios::binary) << texts.dump();
        Localization::setLanguage(L"en-US");
    }

    TempFolder folder;
};

} // namespace

TEST_F(DesktopFileTest, TheUserIsToldEvenWhenTheTextCannotBeFilledIn) {
    struct Case {
        const char* text;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {"Cannot open {}.", L"Cannot open /nowhere/script.lua."},
        {"Cannot open {:%Q}.", L"Cannot open {:%Q}."},
        {"Cannot open {} or {}.", L"Cannot open {} or {}."},
        {"Cannot open {", L"Cannot open {"},
    };
    for (const Case& c : cases) {
        use_text(c.text);
        const auto view = std::make_shared<app_test::FakeMainView>();
        LogCapture log;
        bool opened = true;
        EXPECT_NO_THROW(opened = app::openWithDesktop("/nowhere/script.lua", view)) << c.text;
        EXPECT_FALSE(opened) << c.text;
        ASSERT_EQ(view->messages.size(), 1u) << c.text;
        EXPECT_EQ(view->messages[0].title, L"Error");
        EXPECT_EQ(view->messages[0].text, c.shown) << c.text;
    }
}
