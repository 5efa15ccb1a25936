// The camera's properties into the source's property tree: every property an element offers
// that the name table knows, is visible and available, becomes a typed interface of its item's
// element.

#include "imagesource/ovix_property_scan.h"

#include <memory>
#include <string>
#include <utility>

#include <ovix/ovix-property.h>
#include <spdlog/spdlog.h>

#include "imagesource/glib_ref.h"
#include "imagesource/ovix_helper.h"
#include "imagesource/ovix_property.h"

namespace zor_imagesource {

void scan_ovix_properties(imagesource_base& source, GstElement* element) {
    // A null element, or one without the camera stack's property-provider interface, returns here
    // before the final loop, so in that case no item is prepared either.
    if (!element || !G_TYPE_CHECK_INSTANCE_TYPE(element, ovix_property_provider_get_type())) {
        return;
    }
    auto* provider = OVIX_PROPERTY_PROVIDER(element);

    GError* error = nullptr;
    // The name list is freed on the error path as well; the return skips both the loop and the
    // final prepare pass.
    GSList* names = ovix_property_provider_get_ovix_property_names(provider, &error);
    if (ovix_helper::check_error(error)) {
        g_slist_free_full(names, g_free);
        return;
    }

    for (GSList* it = names; it; it = it->next) {
        // A null entry becomes an empty name, because building a std::string from a null pointer
        // is undefined.
        const std::string name = it->data ? static_cast<const char*>(it->data) : "";
        GError* fetch_error = nullptr;
        // The wrappers below hold references of their own; this one ends with the iteration.
        const gobject_ref<OvixPropertyBase> prop(
            ovix_property_provider_get_ovix_property(provider, name.c_str(), &fetch_error));
        // A failed or empty fetch only skips this name; the scan goes on with the rest of the
        // list.
        if (ovix_helper::check_error(fetch_error) || !prop) {
            continue;
        }
        // Properties whose visibility is above 2 never enter the tree.
        if (ovix_property_base_get_visibility(prop.get()) > 2) {
            continue;
        }
        GError* avail_error = nullptr;
        // Availability is checked only here, so a property that is unavailable at scan time gets
        // no interface from this pass.
        const gboolean available = ovix_property_base_is_available(prop.get(), &avail_error);
        if (ovix_helper::check_error(avail_error) || !available) {
            continue;
        }
        // Both values are read before the table lookup because the unknown-name warning prints
        // them, and the category also names a new item.
        const char* category = ovix_property_base_get_category(prop.get());
        const char* description = ovix_property_base_get_description(prop.get());

        auto entry = ovix_property_dict.find(name);
        if (entry == ovix_property_dict.end()) {
            const char* display = ovix_property_base_get_display_name(prop.get());
            spdlog::warn(
                "Unknown Property -> Name:'{}'\ndesc:'{}'\nCategory: {}\nDisplayName: {}\n\n", name,
                description ? description : "", category ? category : "", display ? display : "");
            continue;
        }
        const QuilPropertyInfo info = entry->second;
        std::shared_ptr<property_item> item;
        // The first existing item of the same type is reused, so several camera properties that
        // map to one item share it.
        for (const auto& existing : source.property_items) {
            if (existing && existing->type == info.item) {
                item = existing;
                break;
            }
        }
        // The item search runs before this check, so a property without a category can still join
        // an item that already exists; it is dropped only when a new item would have to be made.
        if (!item && !category) {
            // A new group is named after the property's category: without one it cannot be made.
            spdlog::error("Failed to instance property '{}'. what() = {}", name,
                          "property has no category");
            continue;
        }

        // Any exception from add_property, the element or a wrapper constructor is logged and only
        // skips this name; an element already pushed at the line below the lookup stays in the
        // item.
        try {
            if (!item) {
                std::string item_name = property_item_type_name(info.item);
                property_item_type item_type = info.item;
                item = source.add_property(item_name, category, item_type);
            }
            // Creating an element only when the lookup comes back empty keeps at most one element
            // per type in an item, which prepare() relies on.
            auto element_ptr = item->find_element(info.element).lock();
            if (!element_ptr) {
                // A new element takes the name of the first camera property mapped to it; later
                // properties with the same item and element only add interfaces to it.
                element_ptr = std::make_shared<property_element>(item.get(), name, info.element);
                item->elements.push_back(element_ptr);
            }

            std::shared_ptr<property_interface> wrapper;
            // The library's property type picks the wrapper: 0 switch, 1 range, 2 abs, 3 list, 4
            // push; any other value leaves wrapper empty, so no interface is added.
            switch (static_cast<int>(ovix_property_base_get_property_type(prop.get()))) {
            case 0:
                wrapper =
                    std::make_shared<ovix_switch_interface>(element, prop.get(), element_ptr.get());
                break;
            case 1:
                wrapper =
                    std::make_shared<ovix_range_interface>(element, prop.get(), element_ptr.get());
                break;
            case 2:
                // Only these three Exposure elements get the wrapper that turns library
                // microseconds into seconds; every other abs property keeps the library's units.
                if (info.item == property_item_type::Exposure &&
                    (info.element == property_element_type::Value ||
                     info.element == property_element_type::AutoMaxValue ||
                     info.element == property_element_type::AutoMinValue)) {
                    wrapper = std::make_shared<ovix_exposure_abs_wrapper_interface>(
                        element, prop.get(), element_ptr.get());
                } else {
                    wrapper = std::make_shared<ovix_abs_interface>(element, prop.get(),
                                                                   element_ptr.get());
                }
                break;
            case 3:
                wrapper =
                    std::make_shared<ovix_list_interface>(element, prop.get(), element_ptr.get());
                break;
            case 4:
                wrapper =
                    std::make_shared<ovix_push_interface>(element, prop.get(), element_ptr.get());
                break;
            default:
                break;
            }
            if (wrapper) {
                element_ptr->interfaces.push_back(std::move(wrapper));
            }
        } catch (const std::exception& e) {
            spdlog::error("Failed to instance property '{}'. what() = {}", name, e.what());
        }
    }
    // The names were copied into std::string, so nothing built in the loop still points into the
    // list when it is freed.
    g_slist_free_full(names, g_free);

    // Every item is sorted, including items that existed before this scan.
    for (const auto& item : source.property_items) {
        if (item) {
            item->prepare();
        }
    }
}

} // namespace zor_imagesource
