#pragma once
// The whole program in a test: the settings file it restores its devices from, and one run of its
// Qt application context the way main() runs it.

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/qt/QtApplicationContext.h"
#include "app_core/application_paths.h"
#include "helper/folders.h"

// The context of the program with the restart recorded instead of done: a restart would start
// the test executable anew.
class RecordingContext : public application::qt_context {
public:
    void restartApplication(int, char**) override { ++restarts; }
    int restarts = 0;
};

// "configuration.json" in the data folder (HOME decides where that is) with one device to
// restore, upright at the given zoom, and the folder that images are saved to.
inline void save_program_configuration(const std::string& device, double zoom,
                                       const std::filesystem::path& image_directory) {
    const nlohmann::json view{
        {"horizontal_flip", false}, {"rotation", 0.0}, {"vertical_flip", false}, {"zoom", zoom}};
    const nlohmann::json settings{{"application-settings",
                                   {{"devices", {{{"name", device}, {"scrollZoom", view}}}},
                                    {"image_directory", image_directory.string()}}}};
    helper::save_text_file(application::data_path() / "configuration.json", settings.dump(4));
}

// Runs the program once on `context` (initialised and made current before) and ends it; the
// context's main-window factory decides what happens while it runs.
inline void run_program(const std::shared_ptr<application::qt_context>& context) {
    char name[] = "Caliqo";
    char* argv[] = {name, nullptr};
    context->run(1, argv);
    context->exit();
    application::set_context(nullptr);
}
