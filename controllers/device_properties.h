// DeviceProperties, the few properties of one device the application acts on itself: the trigger
// mode, the exposure time and the reset of every property to its default.
#pragma once

#include "imagesource/imagesource_base.h"

namespace app {

// The properties of one device the application acts on itself, over its image source's
// property model.
//
// The trigger mode comes in two shapes: the TriggerMode item's Value element as a switch, or
// its TriggerMode element as a list with "On" and "Off". Missing properties are no error: the
// queries answer false or 0 and the setter does nothing. The property's own exceptions
// propagate, except in the reset, which logs each failure and goes on. GUI thread, or the thread
// on which the source reports a property change; no lock is taken.
class DeviceProperties {
public:
    // The source outlives the object (both belong to one device controller).
    explicit DeviceProperties(zor_imagesource::imagesource_base& source) : source_(source) {}

    bool triggerEnabled();
    void set_trigger(bool on);
    // Seconds; 0 without an exposure property.
    float exposureTime();
    // Every property of the source back to its default, items and elements in the source's
    // order; failures are logged as "Failed to reset '<item>::<element>': <what>" and skipped.
    void resetProperties();

private:
    zor_imagesource::imagesource_base& source_;
};

// True for the trigger-mode switch (the TriggerMode item's Value element as a switch) and the
// trigger-mode list (its TriggerMode element as a list).
bool is_trigger_interface(const zor_imagesource::property_interface& candidate);

} // namespace app
