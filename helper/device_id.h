#pragma once

// DeviceID: the name and serial that identify one image source, the key of all per-device state.

#include <string>

namespace zor_imagesource {

// Identity of one image source: the key of everything the application keeps per device.
// Two identities with the same unique name are the same device.
struct DeviceID {
    std::wstring name;
    std::wstring serial; // may be empty

    // name, followed by " (" serial ")" when the serial is not empty.
    std::wstring uniqueName() const;

    // Orders by unique name, character by character.
    bool operator<(const DeviceID& other) const;
    // The same device: both name and serial are equal.
    bool operator==(const DeviceID& other) const = default;
};

} // namespace zor_imagesource
