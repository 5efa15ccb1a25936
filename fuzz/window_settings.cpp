// The window settings file ("window_settings.json"): any text read as the file from a temporary
// data folder. What is read must be written and read back to the same language and rectangle.

#include "app/window_settings.h"
#include "fuzz/fuzz_target.h"
#include "helper/folders.h"
#include "temp_folder.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <string>

namespace {

// The data folder lives in a temporary HOME for the whole run.
struct Home {
    TempFolder folder;
    ScopedEnv env{"HOME", folder.path().string()};
};

bool same(const app::MainWindowSettings& a, const app::MainWindowSettings& b) {
    return a.language == b.language && a.rect == b.rect;
}

} // namespace

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    static Home home;
    static const bool quiet = [] {
        spdlog::set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;

    helper::save_text_file(app::main_window_settings_path(),
                           std::string(reinterpret_cast<const char*>(data), size));
    const app::MainWindowSettings read = app::load_main_window_settings();
    if (read.rect.right - read.rect.left == 0 || read.rect.bottom - read.rect.top == 0) {
        std::abort(); // a zero size is replaced by the default one
    }

    app::save_main_window_settings(
        read.language, {read.rect.left, read.rect.top},
        {read.rect.right - read.rect.left, read.rect.bottom - read.rect.top});
    if (!same(app::load_main_window_settings(), read)) {
        std::abort();
    }
    return 0;
}
