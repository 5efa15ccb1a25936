// The window settings file ("window_settings.json"): any text read as the file from a temporary
// data folder. What is read must be written and read back to the same language and rectangle.

#include "app/window_settings.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "helper/folders.h"

#include <cstdlib>
#include <string>

namespace {

bool same(const app::MainWindowSettings& a, const app::MainWindowSettings& b) {
    return a.language == b.language && a.rect == b.rect;
}

} // namespace

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    static caliqo_fuzz::TemporaryHome home; // the data folder, for the whole run
    caliqo_fuzz::quiet_logger();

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
