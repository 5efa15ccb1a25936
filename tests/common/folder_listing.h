#pragma once

// Every entry below a folder with the bytes of its regular files, for telling whether anything
// in the folder changed.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "helper/folders.h"

inline std::vector<std::string> folder_listing(const std::filesystem::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        entries.push_back(entry.path().string() + " " +
                          (entry.is_regular_file() ? helper::load_text_file(entry.path()) : ""));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}
