#pragma once

// The build's resource folder, and a guard that points the graphics layer at it for one test.

#include <filesystem>

#include "zorgx/utils.h"

// The build's resource folder (fonts, cursor, shaders), as copied beside the program.
inline std::filesystem::path build_data_folder() {
    return std::filesystem::path(CALIQO_BUILD_DIR) / "bin" / "data";
}

// Sets the graphics layer's resource folder for the lifetime of the object.
class ScopedResourceFolder {
public:
    explicit ScopedResourceFolder(const std::filesystem::path& folder)
        : previous_(zorgx::get_resource_directory()) {
        zorgx::set_resource_directory(folder);
    }
    ~ScopedResourceFolder() { zorgx::set_resource_directory(previous_); }
    ScopedResourceFolder(const ScopedResourceFolder&) = delete;
    ScopedResourceFolder& operator=(const ScopedResourceFolder&) = delete;

private:
    std::filesystem::path previous_;
};
