// Opening a file with the desktop's program through the application context, and the error box
// when that fails.

#include "app_core/desktop_file.h"

#include <spdlog/spdlog.h>

#include "app_core/application_context.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "app_core/path_text.h"

namespace app {

bool openWithDesktop(const std::filesystem::path& file, const std::shared_ptr<IMainView>& window) {
    const std::wstring path = to_wstring(file);
    const auto context = application::context();
    if (context && context->openFile(path)) {
        return true;
    }
    spdlog::warn("No program could open the file {}", file.string());
    if (window) {
        window->showMessageBox(Localization::getString("Messages/ErrorMessageTitle"),
                               Localization::format("Messages/OpenFileFailed", path), window,
                               nullptr);
    }
    return false;
}

} // namespace app
