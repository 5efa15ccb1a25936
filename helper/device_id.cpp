// DeviceID's unique name ("name (serial)") and its ordering.

#include "helper/device_id.h"

namespace zor_imagesource {

std::wstring DeviceID::uniqueName() const {
    if (serial.empty()) {
        return name;
    }
    return name + L" (" + serial + L")";
}

bool DeviceID::operator<(const DeviceID& other) const {
    return uniqueName() < other.uniqueName();
}

} // namespace zor_imagesource
