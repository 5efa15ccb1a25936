#pragma once

// Where the program's files live: well-known folders, the resource and property-store folders,
// the start folder of file dialogs, and whole-file load, save and remove.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text_codec.h"

namespace enviroment {

// Well-known folders; the numbers are fixed.
enum class special_folder : int {
    root_dir = 5,         // "/"
    config_dir = 26,      // $HOME/.config
    local_data_dir = 28,  // $HOME/.local/share
    system_data_dir = 35, // "/usr/share"
    user_data_dir = 39,   // $HOME/.local/share
};

// The home folder when HOME is unset or empty: by convention a folder that never exists, so
// that nothing is read from or written to the HOME-based folders then.
inline constexpr const char* no_home_folder = "/nonexistent";

// True when HOME names a home folder (set and not empty).
bool home_is_set();

// The folder's path; reads HOME on every call (see no_home_folder). Neither creates nor checks
// the folder. Throws std::runtime_error "Unknow folder: enviroment::get_folder_path" for other
// values.
std::filesystem::path get_folder_path(special_folder folder);

} // namespace enviroment

namespace helper {

// Records the resource folder and the property-store folder (once, at start). When the
// property-store folder exists, creates the empty file "write-test" in it to learn whether
// the file system has to be remounted for writing.
void setup_directory_paths(std::filesystem::path resource_directory,
                           std::filesystem::path propstore_directory);

std::filesystem::path get_resource_directory();

// The folder a file dialog opens in for a remembered folder: that folder when it exists, else
// its nearest existing parent folder, else the user's home folder ("/" without HOME). A
// relative or empty path counts as no folder. The result is always an existing folder, so a
// dialog given it never takes a part of it for a file name.
std::filesystem::path dialog_start_folder(const std::filesystem::path& remembered);

// The whole file, byte for byte; an empty string and a log line when it cannot be opened, is no
// regular file (a folder, a FIFO, a device) or holds more than max_size bytes, and is then never
// read whole (zorgx::load_text_file).
std::string load_text_file(const std::filesystem::path& path,
                           std::size_t max_size = zorgx::max_text_file_size);
std::string load_resource_text_file(const std::filesystem::path& relative_path);
std::string load_propstore_text_file(const std::filesystem::path& relative_path);

// A file save_text_file could not write, and why (the system's text for the error, or
// "not a regular file").
struct WriteFailure {
    std::filesystem::path path;
    std::string reason;
};

// What save_text_file throws: the text names the path, failure() tells why as well.
class write_error : public std::runtime_error {
public:
    write_error(const std::string& text, WriteFailure failure);
    const WriteFailure& failure() const noexcept { return failure_; }

private:
    WriteFailure failure_;
};

// Replaces the file with the bytes. The bytes go to a temporary file in the same folder
// first, which then replaces the target, so a failure never destroys the previous file. A
// symbolic link is written through to the file it names, which is made when it is missing (a
// dangling link), and stays a link. Only a regular file is replaced: a target that is a folder,
// a FIFO, a socket or a device (links followed) is left untouched and the save fails with the
// reason "not a regular file"; links that lead round in a loop are left as they are and the save
// fails with the system's reason ("Too many levels of symbolic links").
// Throws write_error "Failed to open for write : <path>" or "Failed to write to : <path>".
// Every failure is also kept for take_write_failures.
void save_text_file(const std::filesystem::path& path, const std::string& bytes);

// The failures of save_text_file since the last call (the newest 64 at most), oldest first;
// they are cleared. Callers that write in many places (the settings on close) learn here which
// files the user must be told about. Any thread.
std::vector<WriteFailure> take_write_failures();
void save_propstore_text_file(const std::filesystem::path& relative_path, const std::string& bytes);

// Removes the file (a missing file is no error), remounting the file system read-write
// around it when needed.
void remove_file(std::filesystem::path path);

// How long nothing may have written to a save's temporary file before it counts as left behind.
// A save writes and replaces its temporary file within milliseconds; minutes of silence mean
// the save was cut short (killed, crashed), even on a slow or busy disk.
inline constexpr std::chrono::minutes leftover_temporary_age{5};

// Removes the temporary files that saves into the folder left behind when their process ended
// mid-way (killed, crashed): regular ".<name>.tmp<process id>_<number>" files untouched for
// leftover_temporary_age whose process no longer runs here. Everything else stays, a save in
// progress of another instance above all, whatever its process id means here. Errors are
// ignored. Called for the program's data folder at start only: other folders are the user's.
void remove_leftover_temporaries(const std::filesystem::path& folder);

} // namespace helper
