#pragma once

// PropertyViewController, which fills the camera's "Properties" dock from a device's property tree
// and writes the user's edits back to the camera.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app_core/timeout_controller.h"
#include "helper/device_id.h"
#include "imagesource/property.h"

namespace app {

class IPropertyView;
class IPropertyViewParameter;
class VideoDeviceController;

// Fills the camera's "Properties" dock from the property tree of one device and writes the
// user's edits back to the camera.
//
// The dock has a page per category, titled groups inside a page and one row per element of a
// property item. The rows are read when the dock is built, after an edit (at once and on timers,
// since the camera may change related values and locks in response) and on the dock's "Update"
// and "Reset" buttons; the dock is never polled.
//
// Writing rules: only a user's edit of an enabled row writes to the camera. Building the dock
// and refreshing rows from the camera never write (the dock reports values set by the program
// like edits, so the controller ignores its rows' reports while it sets them), and a property
// that the camera reports as locked (not available) is never written: the edit is dropped and
// the row shows the camera's value again.
//
// Everything runs on the GUI thread. The owner runs updateDialog on every tick, which runs the
// timed refreshes of this controller's own timer list.
class PropertyViewController : public TimeoutController {
public:
    // The record of one row: the dock's handle and the interface behind it.
    struct PropertyParameter {
        // Declared in this order so that the interface is released before the handle.
        std::shared_ptr<IPropertyViewParameter> parameter;
        std::shared_ptr<zor_imagesource::property_interface> property;
    };

    // Subscribes to the dock's "Reset" and "Update" buttons for the dock's whole life: the
    // controller must live as long as the dock can fire them, or be disposed before.
    explicit PropertyViewController(IPropertyView* view);
    PropertyViewController(const PropertyViewController&) = delete;
    PropertyViewController& operator=(const PropertyViewController&) = delete;

    // Rebuilds the dock for the device (null: an empty dock). The category page open for the
    // previous device is remembered and reopened when that device comes back.
    void reset(std::shared_ptr<VideoDeviceController> new_device);
    // Runs the due timed refreshes.
    void updateDialog();
    // Drops the rows, the dock and the device; the owner destroys the controller right after.
    void dispose();

    // Refreshes every row's enabled state and value from the camera.
    void updateItems();
    // Refreshes the rows of items of that type (Unknown: every row), except the row of
    // `excluded`. Never writes to the camera.
    void update_property_item_group(zor_imagesource::property_item_type type,
                                    zor_imagesource::property_interface* excluded);

    // The items the dock shows, in the source's order: all but the hidden types.
    std::vector<std::shared_ptr<zor_imagesource::property_item>>
    visibleProperties(const std::shared_ptr<VideoDeviceController>& device) const;
    // Title of the item's group inside its page.
    std::wstring get_page_name(const zor_imagesource::property_item* item) const;
    // Label of the element's row; `default_name` is the item's name.
    std::wstring get_element_name(const std::shared_ptr<zor_imagesource::property_element>& element,
                                  const std::wstring& default_name) const;

    // Rows of one item: Auto, OnePush, Value, AutoReference first, then add_elements.
    void update_elements(const std::shared_ptr<zor_imagesource::property_item>& item,
                         std::vector<zor_imagesource::property_element_type> handled,
                         const std::wstring& category, const std::wstring& default_name);
    // AutoMaxValueAuto and AutoMaxValue (when both exist), then every element not yet handled.
    void add_elements(const std::shared_ptr<zor_imagesource::property_item>& item,
                      std::vector<zor_imagesource::property_element_type> done,
                      const std::wstring& category, const std::wstring& default_name);
    void add_element(const std::shared_ptr<zor_imagesource::property_element>& element,
                     const std::wstring& category, const std::wstring& default_name);

    IPropertyView* view = nullptr; // not owned; null after dispose
    std::shared_ptr<VideoDeviceController> device;
    std::vector<PropertyParameter> parameters;
    const std::vector<zor_imagesource::property_item_type> hiddenItemTypes;
    // Per device, the page that was open when the dock last left it.
    std::map<zor_imagesource::DeviceID, std::wstring> selectedCategories;

private:
    void rebuild();
    void add_element_impl(const std::shared_ptr<zor_imagesource::property_element>& element,
                          const std::wstring& category, const std::wstring& default_name);
    // Sets the row's enabled state and value from its interface, without writing back.
    void refresh_row(const PropertyParameter& record);
    // The row of this interface again from the camera (after a dropped edit of a locked one).
    void refresh_row_of(const zor_imagesource::property_interface* property);
    // True when an edit of this interface may be written: not while the controller sets rows
    // itself, and not while the camera reports the property as locked.
    bool may_write(zor_imagesource::property_interface& property);
    // The group refresh right after an edit: every other row of the interface's item type, so
    // the edited row keeps the user's value.
    void refresh_group_of(zor_imagesource::property_interface* property);
    // The later refreshes after an edit: every row of the item type, the edited one included,
    // while the device is valid.
    void
    add_group_refresh_timer(const std::shared_ptr<zor_imagesource::property_interface>& property,
                            int count, bool keep);

    std::mutex resetMutex; // held for the whole of reset; serialises reset against itself
    int setting_rows = 0;  // > 0 while the controller itself sets row values
};

// Title of the category page of an item.
std::wstring get_category_name(const std::shared_ptr<zor_imagesource::property_item>& item);

} // namespace app
