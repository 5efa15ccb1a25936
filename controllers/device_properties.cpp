// DeviceProperties: the trigger mode in its two shapes, the exposure time and the reset of every
// property to its default.

#include "controllers/device_properties.h"

#include <spdlog/spdlog.h>

namespace app {

using zor_imagesource::property_element_type;
using zor_imagesource::property_interface;
using zor_imagesource::property_interface_type;
using zor_imagesource::property_item_type;

namespace {

// Empty when the source has no such interface, when it has expired, or when it is of another class
// than Interface.
template <class Interface>
std::shared_ptr<Interface> find_property(zor_imagesource::imagesource_base& source,
                                         property_item_type item, property_element_type element,
                                         property_interface_type kind) {
    return std::dynamic_pointer_cast<Interface>(source.find_interface(item, element, kind).lock());
}

// The trigger mode as an on/off switch on the TriggerMode item's Value element; the callers try
// this shape before the list.
std::shared_ptr<zor_imagesource::property_switch>
trigger_switch(zor_imagesource::imagesource_base& source) {
    return find_property<zor_imagesource::property_switch>(source, property_item_type::TriggerMode,
                                                           property_element_type::Value,
                                                           property_interface_type::type_switch);
}

// The trigger mode as a list on the TriggerMode element, whose entries the callers compare with
// "On" and "Off".
std::shared_ptr<zor_imagesource::property_list>
trigger_list(zor_imagesource::imagesource_base& source) {
    return find_property<zor_imagesource::property_list>(source, property_item_type::TriggerMode,
                                                         property_element_type::TriggerMode,
                                                         property_interface_type::type_list);
}

// The type tag picks the cast; if the tag and the object's class disagree, the reference
// dynamic_cast throws std::bad_cast, which resetProperties catches and logs like any other
// failure.
void reset_to_default(property_interface& interface) {
    switch (interface.type) {
    case property_interface_type::type_range: {
        auto& range = dynamic_cast<zor_imagesource::property_range&>(interface);
        range.set_value(range.get_default());
        break;
    }
    case property_interface_type::type_abs: {
        auto& abs = dynamic_cast<zor_imagesource::property_abs&>(interface);
        abs.set_value(abs.get_default());
        break;
    }
    case property_interface_type::type_switch: {
        auto& on_off = dynamic_cast<zor_imagesource::property_switch&>(interface);
        on_off.set_value(on_off.get_default());
        break;
    }
    case property_interface_type::type_list: {
        auto& list = dynamic_cast<zor_imagesource::property_list&>(interface);
        list.set_value(list.get_default());
        break;
    }
    default: // commands have no value
        break;
    }
}

} // namespace

// Walks from the interface up to its element and item; an interface without an element, or an
// element without an item, is not a trigger interface. It matches exactly the two shapes that
// triggerEnabled and set_trigger look up.
bool is_trigger_interface(const property_interface& candidate) {
    const zor_imagesource::property_element* element = candidate.owner;
    if (!element || !element->owner || element->owner->type != property_item_type::TriggerMode) {
        return false;
    }
    return (element->type == property_element_type::Value &&
            candidate.type == property_interface_type::type_switch) ||
           (element->type == property_element_type::TriggerMode &&
            candidate.type == property_interface_type::type_list);
}

bool DeviceProperties::triggerEnabled() {
    // A device offering both shapes is read through the switch alone.
    if (auto on_off = trigger_switch(source_)) {
        return on_off->get_value();
    }
    if (auto list = trigger_list(source_)) {
        // Only the exact entry "On" means enabled; any other entry, such as "Off", reads as false.
        return list->get_value() == "On";
    }
    return false;
}

void DeviceProperties::set_trigger(bool on) {
    if (auto on_off = trigger_switch(source_)) {
        on_off->set_value(on);
    } else if (auto list = trigger_list(source_)) {
        list->set_value(on ? "On" : "Off");
    }
}

float DeviceProperties::exposureTime() {
    auto exposure = find_property<zor_imagesource::property_abs>(
        source_, property_item_type::Exposure, property_element_type::Value,
        property_interface_type::type_abs);
    // 0 also stands for a missing property, so the result alone does not tell a missing exposure
    // from a zero one.
    return exposure ? exposure->get_value() : 0.0f;
}

void DeviceProperties::resetProperties() {
    for (const auto& weak_item : source_.properties()) {
        // Items that have expired are skipped.
        const auto item = weak_item.lock();
        if (!item) {
            continue;
        }
        // The loops walk copies of the element and interface lists, and a failing interface is
        // logged while the next one is still reset.
        const auto elements = item->elements;
        for (const auto& element : elements) {
            const auto interfaces = element->interfaces;
            for (const auto& interface : interfaces) {
                try {
                    reset_to_default(*interface);
                } catch (const std::exception& e) {
                    spdlog::error("Failed to reset '{0}': {1}", item->name + "::" + element->name,
                                  e.what());
                }
            }
        }
    }
}

} // namespace app
