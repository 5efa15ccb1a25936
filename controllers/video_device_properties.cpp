// Trigger mode, exposure, the no-image watch, property reset and colour picking of a device.

#include <algorithm>
#include <cstring>

#include <spdlog/spdlog.h>

#include "controllers/video_device_controller.h"
#include "imageutil/image.h"

namespace app {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;
using zor_imagesource::property_element_type;
using zor_imagesource::property_interface;
using zor_imagesource::property_interface_type;
using zor_imagesource::property_item_type;

namespace {

// Looks up an interface by item, element and kind and narrows it to Interface. An expired weak
// pointer and an interface of another class both give an empty pointer, so every caller tests the
// result before use.
template <class Interface>
std::shared_ptr<Interface> find_property(zor_imagesource::imagesource_base& source,
                                         property_item_type item, property_element_type element,
                                         property_interface_type kind) {
    return std::dynamic_pointer_cast<Interface>(source.find_interface(item, element, kind).lock());
}

// The on/off form of trigger mode: the Value element of the TriggerMode item, as a switch.
std::shared_ptr<zor_imagesource::property_switch>
trigger_switch(zor_imagesource::imagesource_base& source) {
    return find_property<zor_imagesource::property_switch>(source, property_item_type::TriggerMode,
                                                           property_element_type::Value,
                                                           property_interface_type::type_switch);
}

// The list form of trigger mode; the callers below read and write its entries as the strings "On"
// and "Off".
std::shared_ptr<zor_imagesource::property_list>
trigger_list(zor_imagesource::imagesource_base& source) {
    return find_property<zor_imagesource::property_list>(source, property_item_type::TriggerMode,
                                                         property_element_type::TriggerMode,
                                                         property_interface_type::type_list);
}

// Gives the byte that pickColor keeps of a 16-bit sample: 0x1234, stored as 34 12, yields 0x12.
std::uint8_t high_byte(const std::uint8_t* sample) {
    return sample[1]; // 16-bit samples are little-endian
}

// memcpy lays the bytes into the result in memory order, so b0 is the first byte of the returned
// value in memory; its integer value then follows the host's byte order.
std::uint32_t pack(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    const std::uint8_t bytes[4] = {b0, b1, b2, b3};
    std::uint32_t colour = 0;
    std::memcpy(&colour, bytes, sizeof colour);
    return colour;
}

// Chooses the cast by the type tag. A dynamic_cast to a reference throws std::bad_cast when the
// tag and the actual class disagree, and resetProperties catches and logs that.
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

// Accepts exactly the two interfaces that trigger_switch and trigger_list look up. An interface
// without an element, or an element without an item, is rejected before either is dereferenced.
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

// The switch is checked first and the list only when no switch exists; a device with neither
// counts as not triggered.
bool VideoDeviceController::triggerEnabled() {
    if (auto on_off = trigger_switch(*source)) {
        return on_off->get_value();
    }
    if (auto list = trigger_list(*source)) {
        return list->get_value() == "On";
    }
    return false;
}

// Uses the same switch-then-list order as triggerEnabled; with neither interface present the call
// does nothing.
void VideoDeviceController::set_trigger(bool on) {
    if (auto on_off = trigger_switch(*source)) {
        on_off->set_value(on);
    } else if (auto list = trigger_list(*source)) {
        list->set_value(on ? "On" : "Off");
    }
}

// Returns 0 when the device has no absolute exposure value.
float VideoDeviceController::exposureTime() {
    auto exposure = find_property<zor_imagesource::property_abs>(
        *source, property_item_type::Exposure, property_element_type::Value,
        property_interface_type::type_abs);
    return exposure ? exposure->get_value() : 0.0f;
}

// Reports false without asking the meter while stopped, with the watch off, in trigger mode or
// while paused.
bool VideoDeviceController::noImagesInLiveMode() {
    if (!running || !meter.watch_enabled() || triggerEnabled() || isPause()) {
        return false;
    }
    // The interval grows with exposure on top of a fixed 5000: an exposure value of 0.5 gives 500
    // + 5000 = 5500, and a device without exposure gets 5000.
    const std::int64_t interval = static_cast<std::int64_t>(exposureTime() * 1000.0f) + 5000;
    return meter.watch_reports(interval, source_mutex);
}

// Only trigger interfaces are handled, and nothing happens while switching_trigger is set.
void VideoDeviceController::on_property_changed(property_interface& changed) {
    if (!is_trigger_interface(changed) || switching_trigger) {
        return;
    }
    const bool triggered = triggerEnabled();
    // When trigger mode has just been turned off, stop() then start() restart the stream; when it
    // has been turned on, the stream keeps running.
    if (!triggered) {
        // A camera leaving trigger mode streams again at once.
        stop();
        start();
    }
    {
        // The counts are reset under source_mutex, the same lock that watch_reports receives.
        std::lock_guard lock(source_mutex);
        meter.restart_counts();
    }
    // A camera in trigger mode may legitimately send nothing.
    meter.restart_interval(!triggered);
}

// Walks every item, element and interface and sets each back to its default. Expired items are
// skipped, and the loops iterate copies of the element and interface lists.
void VideoDeviceController::resetProperties() {
    for (const auto& weak_item : source->properties()) {
        const auto item = weak_item.lock();
        if (!item) {
            continue;
        }
        const auto elements = item->elements;
        for (const auto& element : elements) {
            const auto interfaces = element->interfaces;
            for (const auto& interface : interfaces) {
                // A failure on one interface is logged as "item::element" and the walk goes on, so
                // one failing property does not stop the reset of the rest.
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

// Packs red, green, blue, then alpha or 0, in memory order. It returns 0 for a type without a
// known pixel size or for an empty image.
std::uint32_t VideoDeviceController::pickColor(int x, int y) {
    const image_descriptor image = isPause() ? snapshot.picture() : last_image;
    const std::uint32_t bpp = ImageUtil::bytes_per_pixel(image.type);
    if (bpp == 0 || !image.data || image.width == 0 || image.height == 0) {
        return 0;
    }

    // Coordinates outside the image are clamped to its edge: x = -3 gives column 0, and x = width
    // + 10 gives width - 1.
    const auto column = static_cast<std::uint32_t>(std::clamp(x, 0, int(image.width) - 1));
    auto row = static_cast<std::uint32_t>(std::clamp(y, 0, int(image.height) - 1));
    // A bottom-up image stores its top line last, so the row is mirrored; an RGB24 row is used as
    // given.
    if (image.bottom_up && image.type != image_type::RGB24) {
        row = image.height - 1 - row;
    }
    const std::uint8_t* line = image.data + static_cast<std::size_t>(row) * image.pitch;
    const std::uint8_t* pixel = line + static_cast<std::size_t>(column) * bpp;

    switch (image.type) {
    // RGB32 bytes are blue, green, red, alpha, so red is moved first and alpha is kept.
    case image_type::RGB32:
        return pack(pixel[2], pixel[1], pixel[0], pixel[3]);
    case image_type::RGB24:
        return pack(pixel[2], pixel[1], pixel[0], 0);
    // RGB64 holds 16-bit blue, green and red words at byte offsets 0, 2 and 4; only the high byte
    // of each is kept.
    case image_type::RGB64:
        return pack(high_byte(pixel + 4), high_byte(pixel + 2), high_byte(pixel), 0);
    // Mono and 8-bit Bayer samples become a gray with the stored sample in all three channels;
    // Bayer frames are not demosaiced here.
    case image_type::MONO8:
    case image_type::RGGB8:
    case image_type::GRBG8:
    case image_type::GBRG8:
    case image_type::BGGR8:
        return pack(pixel[0], pixel[0], pixel[0], 0);
    case image_type::MONO16:
    case image_type::RGGB16:
    case image_type::GRBG16:
    case image_type::GBRG16:
    case image_type::BGGR16:
        return pack(high_byte(pixel), high_byte(pixel), high_byte(pixel), 0);
    // Two pixels share four bytes. For column 5 the pair starts at byte 8, and the odd pixel
    // passes byte 10 first, while bytes 9 and 11 serve both pixels.
    case image_type::YUV422: {
        const std::uint8_t* pair = line + static_cast<std::size_t>(column / 2) * 4;
        std::uint8_t rgba[4];
        ImageUtil::yuv_to_rgba(column % 2 == 0 ? pair[0] : pair[2], pair[1], pair[3], rgba);
        return pack(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    default:
        return 0;
    }
}

} // namespace app
