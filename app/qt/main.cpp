// The program's entry: folders, the logger and its start banner, then the whole Qt application
// on the Qt application context.

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "app/log_file_sink.h"
#include "app/qt/QtApplicationContext.h"
#include "app/qt/QtMainView.h"
#include "app_core/application_context.h"
#include "app_core/application_paths.h"
#include "helper/folders.h"
#include "zorgx/utils.h"

namespace {

// The main window the context shows; the one place where the program names its window class.
application::MainWindowFactory main_window_factory() {
    return [](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        return application::MainWindow{std::shared_ptr<app::IMainView>(window), window};
    };
}

// The application context of this process: the Qt one.
std::shared_ptr<application::IApplicationContext> get_application_context() {
    auto context = std::make_shared<application::qt_context>();
    context->main_window_factory = main_window_factory();
    return context;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path executable_folder = application::get_main_executable_path();
    const std::filesystem::path propstore_folder =
        executable_folder.parent_path() / application::name();
    const std::filesystem::path resource_folder = executable_folder / "data";
    helper::setup_directory_paths(resource_folder, propstore_folder);
    zorgx::set_resource_directory(executable_folder / "data");

    auto context = get_application_context();
    context->init(application::name());
    application::set_context(context);
    context.reset();

    try {
        const std::filesystem::path log_file = application::data_path() / "log.txt";
        auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
        // A log file that cannot be opened or written does not stop the program: its lines go to
        // standard error instead.
        auto file = application::make_log_file_sink(log_file, 5242880, 3);
        auto logger =
            std::make_shared<spdlog::logger>("Caliqo", spdlog::sinks_init_list{console, file});
        // The file must hold the last lines before a crash or a kill: warnings and errors
        // reach it at once, every other line within a second.
        logger->flush_on(spdlog::level::warn);
        spdlog::set_default_logger(logger);
        spdlog::flush_every(std::chrono::seconds(1));
        spdlog::info("################## new session ####################");
        spdlog::info("Version: {}", application::name());
        spdlog::info("###################################################");

        application::run(argc, argv);
    } catch (const std::exception& e) {
        application::exit();
        spdlog::error("Unhandled Exception: {}", e.what());
        return -1;
    }
    application::exit();
    return 0;
}
