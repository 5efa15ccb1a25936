// The parameter and the process-wide instance of the measurement plug-in's general settings.

#include "measure/global_settings.h"

#include "helper/folders.h"

namespace app {

GlobalSettings::GlobalSettings() {
    addStringParameter(L"lastDirectory",
                       enviroment::get_folder_path(enviroment::special_folder::root_dir).wstring());
}

GlobalSettings& GlobalSettings::Instance() {
    static GlobalSettings instance;
    return instance;
}

} // namespace app
