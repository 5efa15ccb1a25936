// The property-tree helpers of imagesource_base: building the tree on first use, and connecting
// its interfaces to the source's change callbacks.

#include "imagesource/imagesource_base.h"

namespace zor_imagesource {

std::vector<std::weak_ptr<property_item>> imagesource_base::properties() {
    if (property_items.empty()) {
        init_properties();
    }
    return {property_items.begin(), property_items.end()};
}

std::weak_ptr<property_interface>
imagesource_base::find_interface(property_item_type item_type, property_element_type element_type,
                                 property_interface_type kind) {
    if (property_items.empty()) {
        init_properties();
    }
    for (const auto& item : property_items) {
        if (!item || item->type != item_type) {
            continue;
        }
        if (auto element = item->find_element(element_type).lock()) {
            if (auto itf = element->find_interface(kind).lock()) {
                return itf;
            }
        }
    }
    return {};
}

void imagesource_base::connect_interfaces(property_item& item) {
    // The functions borrow the source and look its callbacks up at each call.
    for (const auto& element : item.elements) {
        if (!element) {
            continue;
        }
        for (const auto& itf : element->interfaces) {
            if (!itf) {
                continue;
            }
            itf->before_change = [this](property_interface& changed) {
                if (on_property_changing) {
                    on_property_changing(changed);
                }
            };
            itf->after_change = [this](property_interface& changed) {
                if (on_property_changed) {
                    on_property_changed(changed);
                }
            };
        }
    }
}

} // namespace zor_imagesource
