// GObject property objects over the properties of a simulated camera.
#pragma once

#include "camera_stack/sim/camera_device.h"
#include "ovix/ovix-property.h"

#include <memory>

namespace ovix_sim {

// A new property object for property `index` of `device`, of the GObject type that implements
// the property's typed interface; one reference for the caller. The object keeps the device
// alive; once the device is lost or closed every call on it fails with OVIX_ERROR_DEVICE_LOST.
OvixPropertyBase* create_property_object(const std::shared_ptr<camera_device>& device, int index);

} // namespace ovix_sim
