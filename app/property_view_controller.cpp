// The life cycle of the "Properties" dock: building it for a device, refreshing its rows from
// the camera, the "Reset" and "Update" buttons and the timed refreshes.

#include "app/property_view_controller.h"

#include <algorithm>

#include "app_core/property_view.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"

namespace app {

using namespace zor_imagesource;

namespace {

bool contains(const std::vector<property_element_type>& types, property_element_type type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Marks the rows as set by the controller for the lifetime of the object: their reports are
// then not taken for edits.
class SettingRows {
public:
    // Nesting is allowed: each guard adds one and removes one on destruction, even when unwinding,
    // so the counter stays above zero until the outermost guard ends.
    explicit SettingRows(int& counter) : counter(counter) { ++counter; }
    ~SettingRows() { --counter; }
    SettingRows(const SettingRows&) = delete;
    SettingRows& operator=(const SettingRows&) = delete;

private:
    int& counter;
};

} // namespace

// Items of the Unknown and OverrideScanningMode types are hidden. With a null view nothing is
// subscribed, and reset and rebuild later do nothing to a dock.
PropertyViewController::PropertyViewController(IPropertyView* view)
    : view(view), hiddenItemTypes{property_item_type::Unknown,
                                  property_item_type::OverrideScanningMode} {
    if (!view) {
        return;
    }
    // The rows are read only after the camera's reset, so they show the values the camera settled
    // on. Without a valid device the button does nothing.
    view->onReset += [this](IViewBase*) {
        if (device && device->isValid()) {
            device->resetProperties();
            updateItems();
        }
    };
    view->onUpdate += [this](IViewBase*) {
        if (device && device->isValid()) {
            updateItems();
        }
    };
}

// The old device's open page is saved under its own id before the device is replaced, so switching
// A to B to A reopens A's page.
void PropertyViewController::reset(std::shared_ptr<VideoDeviceController> new_device) {
    const std::lock_guard lock(resetMutex);
    // Timed refreshes of the old rows must never run against the new ones.
    clearTimeouts();
    if (device && view) {
        selectedCategories[device->device_id] = view->selectedCategory();
    }
    device = std::move(new_device);
    if (view) {
        view->startUpdate([this] { rebuild(); });
    }
}

void PropertyViewController::rebuild() {
    if (!view) {
        return;
    }
    view->beginUpdate();
    parameters.clear();
    view->clear();
    if (device) {
        const auto items = visibleProperties(device);
        // A device with no visible items still gets updateLayout, leaving an empty dock.
        if (!items.empty()) {
            std::wstring selected;
            if (const auto found = selectedCategories.find(device->device_id);
                found != selectedCategories.end()) {
                selected = found->second;
            }
            // This is used when the device was never shown, or its remembered page was empty.
            if (selected.empty()) {
                selected = get_category_name(items.front());
            }

            // Every page and group first; the rows of the open page before the page opens.
            std::vector<std::wstring> categories;
            // `categories` runs parallel to `items`, so the second loop's index i finds item i's
            // page. Example: items A (Exposure), B (Color), C (Exposure) with Exposure selected:
            // the first loop fills A and C, the page opens, and the second loop fills B. A
            // remembered page that no longer exists gets no rows here, and every item is filled
            // after selection.
            for (const auto& item : items) {
                categories.push_back(get_category_name(item));
                view->addPage(categories.back(), get_page_name(item.get()));
                if (categories.back() == selected) {
                    update_elements(item, {}, categories.back(),
                                    helper::utf8_to_wstring(item->name));
                }
            }
            view->selectCategory(selected);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (categories[i] != selected) {
                    update_elements(items[i], {}, categories[i],
                                    helper::utf8_to_wstring(items[i]->name));
                }
            }
        }
        view->updateLayout();
    }
    view->endUpdate();
}

void PropertyViewController::update_elements(const std::shared_ptr<property_item>& item,
                                             std::vector<property_element_type> handled,
                                             const std::wstring& category,
                                             const std::wstring& default_name) {
    // The caller's list is moved in, so types it already handled are never given a second row
    // here.
    std::vector<property_element_type> done = std::move(handled);
    for (const auto type : {property_element_type::Auto, property_element_type::OnePush,
                            property_element_type::Value, property_element_type::AutoReference}) {
        if (auto element = item->find_element(type).lock()) {
            done.push_back(type);
            add_element(element, category, default_name);
        }
    }
    // `done` carries the four types just added, so the general loop in add_elements skips them.
    add_elements(item, std::move(done), category, default_name);
}

void PropertyViewController::add_elements(const std::shared_ptr<property_item>& item,
                                          std::vector<property_element_type> done,
                                          const std::wstring& category,
                                          const std::wstring& default_name) {
    // The pair is placed together only when both exist. A lone one is added by the loop below at
    // its position in `elements`.
    auto max_auto = item->find_element(property_element_type::AutoMaxValueAuto).lock();
    auto max_value = item->find_element(property_element_type::AutoMaxValue).lock();
    if (max_auto && max_value) {
        add_element(max_auto, category, default_name);
        add_element(max_value, category, default_name);
        done.push_back(property_element_type::AutoMaxValueAuto);
        done.push_back(property_element_type::AutoMaxValue);
    }
    // A copy: adding rows must not disturb the walk.
    const auto elements = item->elements;
    for (const auto& element : elements) {
        // Null entries are skipped. A type in `done` skips every element of that type, so a second
        // Value element beyond the one find_element returned gets no row.
        if (element && !contains(done, element->type)) {
            add_element(element, category, default_name);
        }
    }
}

// The enabled state is read before update() and the value after it. A row whose concrete type does
// not match the interface's type keeps its old value.
void PropertyViewController::refresh_row(const PropertyParameter& record) {
    const SettingRows guard(setting_rows);
    auto& property = *record.property;
    record.parameter->setEnabled(property.available());
    property.update();
    switch (property.type) {
    case property_interface_type::type_range:
        if (auto row = std::dynamic_pointer_cast<IPropertyViewRangeParameter>(record.parameter)) {
            row->setValue(static_cast<property_range&>(property).get_value());
        }
        break;
    // An abs value can sit in a plain abs row or an exposure row; the first cast that succeeds is
    // set.
    case property_interface_type::type_abs: {
        const float value = static_cast<property_abs&>(property).get_value();
        if (auto row = std::dynamic_pointer_cast<IPropertyViewAbsParameter>(record.parameter)) {
            row->setValue(value);
        } else if (auto exposure = std::dynamic_pointer_cast<IPropertyViewExposureParameter>(
                       record.parameter)) {
            exposure->setValue(value);
        }
        break;
    }
    case property_interface_type::type_switch:
        if (auto row = std::dynamic_pointer_cast<IPropertyViewSwitchParamater>(record.parameter)) {
            row->setValue(static_cast<property_switch&>(property).get_value());
        }
        break;
    case property_interface_type::type_list:
        // The entries stay as they were when the row was made.
        if (auto row = std::dynamic_pointer_cast<IPropertyViewListParameter>(record.parameter)) {
            row->setValue(
                helper::utf8_to_wstring(static_cast<property_list&>(property).get_value()));
        }
        break;
    // Push rows have no value, so only their enabled state changes.
    case property_interface_type::type_push:
        break;
    }
}

void PropertyViewController::update_property_item_group(property_item_type type,
                                                        property_interface* excluded) {
    // A copy: the records stay as they are while rows are set, but a row's report must never
    // invalidate the walk.
    const auto records = parameters;
    for (const auto& record : records) {
        if (!record.property || !record.parameter || record.property.get() == excluded) {
            continue;
        }
        // A property with no owner element, or an element with no owning item, counts as Unknown.
        const property_element* element = record.property->owner;
        const property_item_type owner_type =
            element && element->owner ? element->owner->type : property_item_type::Unknown;
        // Unknown matches every row. A specific type, say Exposure, also skips ownerless rows,
        // since their Unknown never equals it.
        if (type != property_item_type::Unknown && type != owner_type) {
            continue;
        }
        refresh_row(record);
    }
}

void PropertyViewController::refresh_row_of(const property_interface* property) {
    const auto records = parameters;
    // Every record of the interface is refreshed, not only the first, in case it backs more than
    // one row.
    for (const auto& record : records) {
        if (record.property.get() == property && record.parameter) {
            refresh_row(record);
        }
    }
}

// A null `excluded` matches no record, since records with a null property were already skipped.
void PropertyViewController::updateItems() {
    update_property_item_group(property_item_type::Unknown, nullptr);
}

void PropertyViewController::updateDialog() {
    runTimeouts();
}

// After this, reset and rebuild find no view and touch no dock. The Reset and Update subscriptions
// stay, and they skip their work because `device` is now null.
void PropertyViewController::dispose() {
    parameters.clear();
    view = nullptr;
    device.reset();
}

} // namespace app
