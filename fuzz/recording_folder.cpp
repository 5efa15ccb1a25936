// The user-dirs file ("user-dirs.dirs" in the user's configuration folder), from which the
// recording plug-in takes its default folder: any text read in place of that file. The answer
// is always an existing folder, or "/".

#include "app/plugins/recording/avi_workspace.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "helper/folders.h"
#include "temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A home folder with "Videos" and "Films"; the user-dirs file lies in its ".config".
struct Home {
    Home() {
        std::filesystem::create_directories(folder.path() / ".config");
        std::filesystem::create_directories(folder.path() / "Videos");
        std::filesystem::create_directories(folder.path() / "Films");
    }
    TempFolder folder;
    ScopedEnv home{"HOME", folder.path().string()};
    ScopedEnv config{"XDG_CONFIG_HOME", std::nullopt};
};

} // namespace

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    static Home home;
    caliqo_fuzz::quiet_logger();

    helper::save_text_file(home.folder.path() / ".config" / "user-dirs.dirs",
                           std::string(reinterpret_cast<const char*>(data), size));
    const std::filesystem::path folder = app::defaultRecordingFolder();
    std::error_code ignored;
    if (folder != "/" && !std::filesystem::is_directory(folder, ignored)) {
        std::abort();
    }
    return 0;
}
