// The program's version texts and name, and finding or making its data folder and the folder of
// its executable.

#include "app_core/application_paths.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "helper/folders.h"

namespace application {

namespace {

constexpr const char* product_name = "Caliqo";
constexpr const char* program_version = "3.0.0.503";
constexpr const char* full_program_version = "3.0.0.503_1vuz191";

} // namespace

const char* get_program_version_string() {
    return program_version;
}

const char* get_full_program_version_string() {
    return full_program_version;
}

std::string name() {
    return std::string(product_name) + " " + program_version;
}

namespace {

std::filesystem::path data_folder() {
    return enviroment::get_folder_path(enviroment::special_folder::config_dir) / name();
}

// Makes the data folder when it is missing (a fresh home folder may not even have ".config"
// yet); the reason when it cannot be made. Without a home folder nothing is made.
std::error_code make_data_folder(const std::filesystem::path& folder) {
    if (!enviroment::home_is_set()) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error;
}

} // namespace

std::filesystem::path data_path() {
    const std::filesystem::path folder = data_folder();
    make_data_folder(folder);
    return folder;
}

std::string data_folder_problem() {
    if (!enviroment::home_is_set()) {
        return "HOME is not set";
    }
    const std::filesystem::path folder = data_folder();
    if (const std::error_code error = make_data_folder(folder)) {
        return error.message();
    }
    return folder_write_problem(folder);
}

std::string folder_write_problem(const std::filesystem::path& folder) {
    // Asked with the rights the process writes with (its effective ones, which may lack root's
    // override of permissions); it answers for a read-only file system too, where even root may
    // not write.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
        return {};
    }
    return std::generic_category().message(errno);
}

bool is_inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const std::filesystem::path relative =
        file.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

std::filesystem::path get_main_executable_path() {
    const std::filesystem::path link =
        std::filesystem::path("/proc") / std::to_string(::getpid()) / "exe";
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink(link, error);
    if (error) {
        return {};
    }
    return executable.parent_path();
}

} // namespace application
