// The drawing layer's resource folder, and text files read relative to it.

#include "zorgx/utils.h"

#include <utility>

namespace zorgx {

namespace {

// Set once at start-up before any reader runs; read-only afterwards.
std::filesystem::path resource_directory_;

} // namespace

std::filesystem::path get_resource_directory() {
    return resource_directory_;
}

void set_resource_directory(std::filesystem::path directory) {
    resource_directory_ = std::move(directory);
}

std::string load_resource_text_file(const std::filesystem::path& relative_path) {
    return load_text_file(resource_directory_ / relative_path);
}

} // namespace zorgx
