// The rows of the "Properties" dock: one row per element, its kind chosen by the element's
// interfaces, and the edit handlers that write the user's edits to the camera.

#include <spdlog/spdlog.h>

#include "app/property_view_controller.h"
#include "app_core/property_view.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"

namespace app {

using namespace zor_imagesource;

namespace {

// The element's first interface of that kind, when it still exists and is of the kind's class.
template <class Interface>
std::shared_ptr<Interface> interface_of(const property_element& element,
                                        property_interface_type kind) {
    // A null result, whether the interface has expired, was never found or is of another class,
    // makes add_element_impl fall through to the next row kind.
    return std::dynamic_pointer_cast<Interface>(element.find_interface(kind).lock());
}

// Walks from interface to element to item; Unknown when either link is null, so a detached
// interface still yields a type for the group refresh.
property_item_type item_type_of(const property_interface& property) {
    if (property.owner && property.owner->owner) {
        return property.owner->owner->type;
    }
    return property_item_type::Unknown;
}

// Milliseconds between the timed group refreshes that add_group_refresh_timer schedules after an
// edit.
constexpr std::int64_t refresh_interval_ms = 500;

// Float and exposure rows: enabled state, scale, then the value set from the minimum up, so that
// the slider is placed by the scale just set.
template <class Row>
void set_up_float_row(Row& row, property_abs& abs, float value, float minimum) {
    // A row whose property is unavailable is shown disabled; may_write still drops any edit that
    // arrives for it anyway.
    row.setEnabled(abs.available());
    row.setDimFunction(abs.linear_scale ? zorgx::ValueDimFunction::Linear
                                        : zorgx::ValueDimFunction::Logarithmic);
    row.setValue(minimum);
    row.setValue(value);
}

} // namespace

// Forwards unchanged; every check and the choice of row kind happen in add_element_impl.
void PropertyViewController::add_element(const std::shared_ptr<property_element>& element,
                                         const std::wstring& category,
                                         const std::wstring& default_name) {
    add_element_impl(element, category, default_name);
}

void PropertyViewController::add_element_impl(const std::shared_ptr<property_element>& element,
                                              const std::wstring& category,
                                              const std::wstring& default_name) {
    // Without a view there is nowhere to add a row, and without an owning item there is no group
    // name or item type, so the element is skipped without a message.
    if (!view || !element || !element->owner) {
        return;
    }
    const property_item* item = element->owner;
    // Single-element items other than white balance, gain and exposure land in the shared
    // Miscellaneous group here.
    const std::wstring group = get_page_name(item);
    const std::wstring label = get_element_name(element, default_name);

    // The kinds are tried in a fixed order (push, switch, list, abs, range) and the first present
    // decides the row; each branch returns, so an element gets at most one row, and none when it
    // has none of these interfaces.
    if (auto push = interface_of<property_push>(*element, property_interface_type::type_push)) {
        auto row = view->addPushProperty(category, group, label);
        // A null row from the view means nothing was added, so the interface is not recorded in
        // parameters either.
        if (!row) {
            return;
        }
        row->setEnabled(push->available());
        row->onClick += [this, push](IViewBase*) {
            if (!may_write(*push)) {
                return;
            }
            push->push();
            // After a one-shot push the item's group is refreshed repeatedly on a timer (count 10,
            // callback keeps returning true) while the camera carries it out.
            add_group_refresh_timer(push, 10, true);
        };
        parameters.push_back({row, push});
        return;
    }

    if (auto toggle =
            interface_of<property_switch>(*element, property_interface_type::type_switch)) {
        // The interface is refreshed before its value is read, so the row starts from what
        // update() fetched.
        toggle->update();
        auto row = view->addSwitchProperty(category, group, label, toggle->get_value());
        if (!row) {
            return;
        }
        row->setEnabled(toggle->available());
        row->onValueChanged += [this, toggle](IViewBase*, bool value) {
            if (!may_write(*toggle)) {
                return;
            }
            toggle->set_value(value);
            // An immediate group refresh with this interface passed along, followed by the timed
            // ones with no interface.
            refresh_group_of(toggle.get());
            add_group_refresh_timer(toggle, 10, true);
        };
        parameters.push_back({row, toggle});
        return;
    }

    if (auto list = interface_of<property_list>(*element, property_interface_type::type_list)) {
        std::vector<std::wstring> entries;
        for (const auto& entry : list->get_values()) {
            entries.push_back(helper::utf8_to_wstring(entry));
        }
        list->update();
        auto row = view->addListProperty(category, group, label, entries,
                                         helper::utf8_to_wstring(list->get_value()));
        if (!row) {
            return;
        }
        row->setEnabled(list->available());
        row->onValueChanged += [this, list](IViewBase*, std::wstring value) {
            if (!may_write(*list)) {
                return;
            }
            list->set_value(helper::wstring_to_utf8(value));
            refresh_group_of(list.get());
            // The list's timer callback returns false, unlike the push and switch timers, whose
            // callbacks return true.
            add_group_refresh_timer(list, -1, false);
        };
        parameters.push_back({row, list});
        return;
    }

    if (auto abs = interface_of<property_abs>(*element, property_interface_type::type_abs)) {
        abs->update();
        const float value = abs->get_value();
        const float minimum = abs->get_minimum();
        const float maximum = abs->get_maximum();
        // Exposure elements get the exposure row, whose edits arrive in seconds; every other abs
        // element gets a plain float row.
        if (item->type == property_item_type::Exposure) {
            auto row = view->addExposureProperty(category, group, label, value, minimum, maximum);
            if (!row) {
                return;
            }
            set_up_float_row(*row, *abs, value, minimum);
            // The timeout holds only a weak reference, so a row removed before it fires is skipped
            // rather than kept alive.
            std::weak_ptr<IPropertyViewExposureParameter> weak_row = row;
            row->onValueChanged += [this, abs, weak_row](IViewBase*, float seconds) {
                if (!may_write(*abs)) {
                    return;
                }
                abs->set_value(seconds);
                // Zero delay: the row re-reads its value on the next timer pass, outside its own
                // change handler, and returning false lets it run just once.
                addTimeout({TimeoutController::now(), 0, -1, [weak_row] {
                                if (auto shown = weak_row.lock()) {
                                    shown->update();
                                }
                                return false;
                            }});
            };
            parameters.push_back({row, abs});
            return;
        }
        auto row = view->addAbsProperty(category, group, label, value, minimum, maximum);
        if (!row) {
            return;
        }
        set_up_float_row(*row, *abs, value, minimum);
        if (item->type == property_item_type::Gain) {
            // Only the label changes; the value is written to the camera exactly as the slider
            // gives it.
            row->setSuffix(L"dB");
        }
        // Plain float and range edits are written without any group refresh or timer.
        row->onValueChanged += [this, abs](IViewBase*, float value) {
            if (may_write(*abs)) {
                abs->set_value(value);
            }
        };
        parameters.push_back({row, abs});
        return;
    }

    if (auto range = interface_of<property_range>(*element, property_interface_type::type_range)) {
        range->update();
        auto row = view->addRangeProperty(category, group, label, range->get_value(),
                                          range->get_minimum(), range->get_maximum());
        if (!row) {
            return;
        }
        row->setEnabled(range->available());
        row->onValueChanged += [this, range](IViewBase*, int value) {
            if (may_write(*range)) {
                range->set_value(value);
            }
        };
        parameters.push_back({row, range});
    }
}

bool PropertyViewController::may_write(property_interface& property) {
    // While setting_rows is above zero every change event is dropped, with no log and no row
    // refresh.
    if (setting_rows > 0) {
        return false;
    }
    if (!property.available()) {
        spdlog::debug("Edit of a locked property dropped: {}",
                      property.owner ? property.owner->name : std::string());
        // The rejected row is refreshed from the property so it does not keep showing the dropped
        // edit.
        refresh_row_of(&property);
        return false;
    }
    return true;
}

void PropertyViewController::refresh_group_of(property_interface* property) {
    // Passes the edited interface along; the timed refreshes pass null instead.
    update_property_item_group(item_type_of(*property), property);
}

void PropertyViewController::add_group_refresh_timer(
    const std::shared_ptr<property_interface>& property, int count, bool keep) {
    // Starts now and repeats every refresh_interval_ms; the lambda holds the interface by
    // shared_ptr, and an invalid or missing device only skips the refresh, not the timer, whose
    // outcome still follows keep.
    addTimeout({TimeoutController::now(), refresh_interval_ms, count, [this, property, keep] {
                    // By now the camera has taken the edit: the edited row shows what the
                    // camera holds as well (a one-shot choice that has ended, a refused value).
                    if (device && device->isValid()) {
                        update_property_item_group(item_type_of(*property), nullptr);
                    }
                    return keep;
                }});
}

} // namespace app
