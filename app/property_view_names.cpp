// Which property items the "Properties" dock shows and the titles of its pages, groups and rows.

#include <exception>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/property_view_controller.h"
#include "app_core/localization.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"

namespace app {

using namespace zor_imagesource;

namespace {

// The localised text of the key, or nothing when the language file lacks it. A missing key is
// logged the first time only: the dock is built again for every device and format change.
bool lookup(const std::string& key, std::wstring& text) {
    try {
        text = Localization::getString2(key);
        return true;
    } catch (const std::exception& e) {
        if (Localization::firstReport(key)) {
            spdlog::error("Missing localization key: {}\n{}", key, e.what());
        }
        return false;
    }
}

} // namespace

std::vector<std::shared_ptr<property_item>> PropertyViewController::visibleProperties(
    const std::shared_ptr<VideoDeviceController>& device) const {
    std::vector<std::shared_ptr<property_item>> visible;
    if (!device || !device->source) {
        return visible;
    }
    // properties() builds the source's list first when it is empty.
    for (const auto& weak_item : device->source->properties()) {
        auto item = weak_item.lock();
        if (!item) {
            continue;
        }
        bool hidden = false;
        for (const auto type : hiddenItemTypes) {
            hidden = hidden || item->type == type;
        }
        if (!hidden) {
            visible.push_back(std::move(item));
        }
    }
    return visible;
}

std::wstring get_category_name(const std::shared_ptr<property_item>& item) {
    std::wstring text;
    if (lookup(fmt::format("Properties/Categories/{}", item->category), text)) {
        return text;
    }
    return helper::utf8_to_wstring(item->category);
}

std::wstring PropertyViewController::get_page_name(const property_item* item) const {
    std::wstring text;
    const bool own_group = item->type == property_item_type::WhiteBalance ||
                           item->type == property_item_type::Gain ||
                           item->type == property_item_type::Exposure;
    // Single-element items of a category share one group; the three main items never do.
    if (!own_group && item->elements.size() == 1) {
        if (lookup("Messages/Miscellaneous", text)) {
            return text;
        }
        return L"Miscellaneous";
    }
    if (lookup(fmt::format("Properties/{}/Item", property_item_type_name(item->type)), text)) {
        return text;
    }
    return helper::utf8_to_wstring(item->name);
}

std::wstring
PropertyViewController::get_element_name(const std::shared_ptr<property_element>& element,
                                         const std::wstring& default_name) const {
    const property_item* item = element->owner;
    std::wstring text;
    const std::string item_type = item ? property_item_type_name(item->type) : std::string();
    if (lookup(
            fmt::format("Properties/{}/{}", item_type, property_element_type_name(element->type)),
            text)) {
        return text;
    }
    // The single row of a simple item carries the item's name.
    if (item && item->elements.size() == 1) {
        return default_name;
    }
    return helper::utf8_to_wstring(element->name);
}

} // namespace app
