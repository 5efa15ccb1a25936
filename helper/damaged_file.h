#pragma once

// Moving an unreadable settings file aside, so that writing a new one loses nothing the user had.

#include <filesystem>
#include <optional>

namespace helper {

// Moves a settings file that cannot be read out of the way, so that the program can write a
// new one without destroying what the user had: the file is renamed to "<file>.unreadable",
// or "<file>.unreadable-2" up to "-100" when earlier copies are there (an existing name is
// never replaced). The new name, or nothing when the file could not be renamed; the caller
// must then leave the file where it is unwritten.
std::optional<std::filesystem::path> keep_damaged_file(const std::filesystem::path& file);

} // namespace helper
