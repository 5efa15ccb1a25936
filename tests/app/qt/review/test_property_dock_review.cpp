// The "Properties" dock filled with every property of the stand-in's colour camera and of the
// stream element, page by category and group by feature, as the property-view controller lays
// it out; pictures in both languages go to <build>/test-output/ for review.
#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "../fake_qt_context.h"
#include "../qt_test_support.h"
#include "app/qt/QtAccordion.h"
#include "app/qt/QtPropertyView.h"
#include "camera_test_support.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"
#include "imagesource/property.h"
#include "temp_folder.h"

namespace {

using namespace zor_imagesource;

// The first interface of the kinds a row shows, in the order the controller looks for them.
std::shared_ptr<property_interface> rowInterface(const property_element& element) {
    // The kinds are tried in this order, so an element that has, say, both a switch and a range
    // interface gets a switch row. find_interface hands back a weak pointer, and lock gives null
    // both when the kind is absent and when it has expired; either way the loop moves on to the
    // next kind.
    for (auto kind : {property_interface_type::type_push, property_interface_type::type_switch,
                      property_interface_type::type_list, property_interface_type::type_abs,
                      property_interface_type::type_range}) {
        if (auto found = element.find_interface(kind).lock()) {
            return found;
        }
    }
    // An element with none of the five kinds gets no row; fill skips it and does not count it.
    return nullptr;
}

// One row per element of every item; returns the number of rows.
int fill(app::IPropertyView& view, imagesource_base& source,
         std::vector<std::shared_ptr<app::IPropertyViewParameter>>& handles) {
    // rows counts only the elements that got a row, so it can be smaller than the number of
    // elements when some are skipped.
    int rows = 0;
    for (const auto& weakItem : source.properties()) {
        // An item whose owner has released it locks to null and is passed over rather than
        // dereferenced.
        const auto item = weakItem.lock();
        if (!item) {
            continue;
        }
        // An item with an empty category goes to a page named "Other", so every row has a
        // non-empty page title. The group is always the item's own name.
        const std::wstring page =
            helper::utf8_to_wstring(item->category.empty() ? "Other" : item->category);
        const std::wstring group = helper::utf8_to_wstring(item->name);
        for (const auto& element : item->elements) {
            const auto interface = rowInterface(*element);
            if (!interface) {
                continue;
            }
            // update is called before any value, minimum or maximum is read below, so the row
            // takes them as they stand after that call.
            interface->update();
            const std::wstring label = helper::utf8_to_wstring(element->name);
            std::shared_ptr<app::IPropertyViewParameter> handle;
            // Each case here is one of the five kinds rowInterface can return, so handle is set on
            // every path that reaches setEnabled. The static_casts rely on interface->type
            // matching the concrete class.
            switch (interface->type) {
            case property_interface_type::type_push:
                handle = view.addPushProperty(page, group, label);
                break;
            case property_interface_type::type_switch:
                handle = view.addSwitchProperty(
                    page, group, label, static_cast<property_switch&>(*interface).get_value());
                break;
            case property_interface_type::type_list: {
                auto& list = static_cast<property_list&>(*interface);
                std::vector<std::wstring> entries;
                for (const auto& entry : list.get_values()) {
                    entries.push_back(helper::utf8_to_wstring(entry));
                }
                handle = view.addListProperty(page, group, label, entries,
                                              helper::utf8_to_wstring(list.get_value()));
                break;
            }
            case property_interface_type::type_abs: {
                auto& abs = static_cast<property_abs&>(*interface);
                // linear_scale chooses the row's dimension function: true gives Linear and false
                // gives Logarithmic. Exposure rows and plain numeric rows both receive it.
                const auto dim = abs.linear_scale ? zorgx::ValueDimFunction::Linear
                                                  : zorgx::ValueDimFunction::Logarithmic;
                // Exposure items get the exposure row. Every other abs item gets a plain numeric
                // row, and of those only Gain items also get the "dB" suffix.
                if (item->type == property_item_type::Exposure) {
                    auto h = view.addExposureProperty(page, group, label, abs.get_value(),
                                                      abs.get_minimum(), abs.get_maximum());
                    // The dimension function and the suffix are set through h, the typed handle
                    // returned by the add call, before handle keeps it.
                    h->setDimFunction(dim);
                    handle = h;
                } else {
                    auto h = view.addAbsProperty(page, group, label, abs.get_value(),
                                                 abs.get_minimum(), abs.get_maximum());
                    h->setDimFunction(dim);
                    if (item->type == property_item_type::Gain) {
                        h->setSuffix(L"dB");
                    }
                    handle = h;
                }
                break;
            }
            case property_interface_type::type_range: {
                auto& range = static_cast<property_range&>(*interface);
                handle = view.addRangeProperty(page, group, label, range.get_value(),
                                               range.get_minimum(), range.get_maximum());
                break;
            }
            }
            // Rows of unavailable interfaces are still added, only disabled, so they appear in the
            // pictures and count towards rows.
            handle->setEnabled(interface->available());
            handles.push_back(handle);
            ++rows;
        }
    }
    return rows;
}

// The camera library is loaded first. The test is skipped rather than failed when the stream
// element is not built.
TEST(PropertyDockReview, FilledFromTheColourCamera) {
    camera_test::ensure_camera_lib();
    if (!camera_test::varnis_available()) {
        GTEST_SKIP() << "the stream element is not built";
    }
    // HOME points at a fresh temporary folder for the length of the test, so anything looked up
    // through HOME resolves into that empty folder.
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.path().string());
    // The cameras are configured for the scope of the test; open_device below opens one of them by
    // its listed name.
    camera_test::ScopedCameras cameras("OVX-Z2000C,47110001,usb,bggr@1920x1080@30+15,lens");
    app_test::ScopedQtContext context;

    // The whole open, fill, picture and clear cycle runs once per language, with a new controller
    // and view each time. The suffix "en" or "de" keeps the two sets of pictures apart.
    for (const wchar_t* language : {L"en-US", L"de-DE"}) {
        app_test::ScopedLanguage scoped(language);
        auto controller = std::make_shared<app::VideoDeviceController>(false);
        // Both callbacks are given empty bodies before open_device, so the controller always has
        // something to call.
        controller->image_ready_callback = [](app::VideoDeviceController&,
                                              const image_descriptor&) {};
        controller->pipeline_update_callback = [](app::VideoDeviceController&) {};
        ASSERT_TRUE(controller->open_device(L"OVX-Z2000C - usb (47110001)"));

        app::QtView::QtPropertyView view(L"Properties", nullptr, true, false);
        std::vector<std::shared_ptr<app::IPropertyViewParameter>> handles;
        // beginUpdate and endUpdate bracket every add call made by fill.
        view.beginUpdate();
        const int rows = fill(view, *controller->source, handles);
        view.endUpdate();
        // These are lower bounds only, since the exact counts follow the camera's property list.
        EXPECT_GT(rows, 10);
        EXPECT_GT(view.accordion()->pages().size(), 2u);

        view.resize(400, 1000);
        view.show();
        // The first picture is taken after selectCategory with an empty name, the second after
        // expandAll. settle runs between them so that zero-delay timers and deferred deletions
        // land before each grab.
        view.selectCategory(L"");
        app_test::settle();
        const std::string suffix = language == std::wstring(L"en-US") ? "en" : "de";
        app_test::saveShot(view, "property_dock_first_page_" + suffix + ".png");
        view.expandAll();
        app_test::settle();
        app_test::saveShot(view, "property_dock_all_pages_" + suffix + ".png");

        // The order of teardown is handles first, then the view's contents, and the device last.
        // The view itself is destroyed at the end of each pass.
        handles.clear();
        view.clear();
        controller->close();
    }
}

} // namespace
