#pragma once

// Per-device file names made from a device's identity, safe to use as one element of a path.

#include <string>

#include "helper/device_id.h"

// File names made from a device's identity. The names come from the device itself (a camera's
// model, type and serial), so they are made safe to use as one element of a path: they can never
// lead a write outside the folder they are joined to.
namespace app {

// The per-device file name: the unique name with each of < > : " / \ ? * and NUL replaced by
// '_'. Throws std::runtime_error for a result of "." or "..".
std::wstring getDeviceFilename(const zor_imagesource::DeviceID& id);

// The text as one path element with only the characters that would change the path replaced:
// '/' and NUL become '_'. Throws std::runtime_error for "." and "..".
std::wstring path_element(std::wstring text);

} // namespace app
