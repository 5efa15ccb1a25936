// The drawing layer's shared helpers: the checked UTF-8 codec, the millisecond clock, the
// resource folder and text-file reads.

#include "zorgx/utils.h"

#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include <spdlog/spdlog.h>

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
