#pragma once

// Shared helpers of the drawing layer and the widget toolkit: time base, resource folder, the
// UTF-8 codec and text files.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/text_codec.h"
#include "base/wall_clock.h"

// The folder the graphics layer and the widget toolkit read fonts, images, shaders and style
// sheets from. The UTF-8 codec, text files and the time base of timers and time-outs come from
// the ground folder (base/text_codec.h, base/wall_clock.h).
namespace zorgx {

// The graphics layer's resource folder; empty until set, so relative names resolve against the
// current directory. Set once at start-up, before anything reads it.
std::filesystem::path get_resource_directory();
void set_resource_directory(std::filesystem::path directory);

// load_text_file of the resource folder joined with the relative path.
std::string load_resource_text_file(const std::filesystem::path& relative_path);

} // namespace zorgx
