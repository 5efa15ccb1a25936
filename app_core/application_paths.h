#pragma once

// The program's version and name, its data folder and the folder of its executable.

#include <filesystem>
#include <string>

// The program's identity and the folders every part of the application names its files by.
namespace application {

// "3.0.0.503".
const char* get_program_version_string();

// The program version, an underscore and the build tag: "3.0.0.503_1vuz191".
const char* get_full_program_version_string();

// The product name, one blank and the program version: "Caliqo 3.0.0.503". Names the data
// folder.
std::string name();

// The data folder, ".config/<name()>" in the folder named by HOME, where every settings file of
// the program lives. Created with its parents when it does not exist. A folder that cannot be
// made (a read-only home, HOME a file or not set) is returned all the same: nothing can be read
// from it or written to it, and data_folder_problem tells why.
std::filesystem::path data_path();

// Why the settings files cannot be kept in the data folder: "HOME is not set", the system's
// text for why the folder cannot be made, or folder_write_problem of it; empty when they can.
std::string data_folder_problem();

// Why the settings files cannot be written into `folder` (the system's text, for example
// "Read-only file system"); empty when they can. Looks only: nothing in the folder changes.
std::string folder_write_problem(const std::filesystem::path& folder);

// True when `file` lies inside `folder` (both taken as written, without resolving links).
bool is_inside(const std::filesystem::path& file, const std::filesystem::path& folder);

// The folder that holds the running executable (not the file itself); empty when the process's
// own link cannot be read.
std::filesystem::path get_main_executable_path();

} // namespace application
