// Keeps an unreadable settings file by renaming it to the first free "<file>.unreadable" name.

#include "helper/damaged_file.h"

#include <string>
#include <system_error>

namespace helper {

namespace {

constexpr const char* damaged_suffix = ".unreadable";
constexpr int max_kept_copies = 100;

} // namespace

std::optional<std::filesystem::path> keep_damaged_file(const std::filesystem::path& file) {
    std::error_code error;
    for (int copy = 1; copy <= max_kept_copies; ++copy) {
        std::filesystem::path aside = file;
        aside += damaged_suffix;
        if (copy > 1) {
            aside += "-" + std::to_string(copy);
        }
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, error))) {
            continue;
        }
        std::filesystem::rename(file, aside, error);
        if (error) {
            return std::nullopt;
        }
        return aside;
    }
    return std::nullopt;
}

} // namespace helper
