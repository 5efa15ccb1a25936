// The property model of image sources: names, element order, step sizes, the property tree and
// finding interfaces.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imagesource/imagesource_base.h"
#include "imagesource/property.h"
#include "property_fakes.h"

using namespace zor_imagesource;
using test_fakes::FakeRange;
using test_fakes::FakeSource;
using test_fakes::FakeSwitch;

// Each enum is checked at both ends of its named range: a value one past the last named
// enumerator, or -1, gives an empty string rather than a name or an error.
TEST(PropertyNames, EnumeratorNamesByValue) {
    EXPECT_EQ(property_item_type_name(property_item_type::Unknown), "Unknown");
    EXPECT_EQ(property_item_type_name(static_cast<property_item_type>(20)), "Hue");
    EXPECT_EQ(property_item_type_name(static_cast<property_item_type>(27)), "Exposure");
    EXPECT_EQ(property_item_type_name(static_cast<property_item_type>(47)), "TriggerMode");
    EXPECT_EQ(property_item_type_name(static_cast<property_item_type>(60)), "Display");
    EXPECT_EQ(property_item_type_name(static_cast<property_item_type>(66)), "ClaimHDRGain");
    // 66 is the last value that has a name here, so 67 is the first one that comes back empty.
    EXPECT_EQ(property_item_type_name(static_cast<property_item_type>(67)), "");
    EXPECT_EQ(property_item_type_name(static_cast<property_item_type>(-1)), "");

    EXPECT_EQ(property_element_type_name(static_cast<property_element_type>(2)), "Value");
    EXPECT_EQ(property_element_type_name(static_cast<property_element_type>(62)),
              "MultiSlope_ResetValue0");
    EXPECT_EQ(property_element_type_name(static_cast<property_element_type>(77)),
              "MultiSlope_SlopeValue7");
    EXPECT_EQ(property_element_type_name(static_cast<property_element_type>(100)), "TriggerSource");
    EXPECT_EQ(property_element_type_name(static_cast<property_element_type>(120)),
              "HDR_BrightenUpShadows");
    // For elements, "Unknown" is the last named value, at 137, and 138 is the first unnamed one.
    EXPECT_EQ(property_element_type_name(static_cast<property_element_type>(137)), "Unknown");
    EXPECT_EQ(property_element_type_name(static_cast<property_element_type>(138)), "");
}

// prepare() reorders the elements by type rather than keeping insertion order: pushed as Value,
// Auto, AutoReference, they come out as Auto, Value, AutoReference.
TEST(PropertyModel, PrepareSortsElementsByType) {
    property_item item("Exposure", "Exposure", property_item_type::Exposure);
    for (auto type : {property_element_type::Value, property_element_type::Auto,
                      property_element_type::AutoReference}) {
        // All three elements share the name "x", so the order after prepare() can only come from
        // their types.
        item.elements.push_back(std::make_shared<property_element>(&item, "x", type));
    }
    item.prepare();
    ASSERT_EQ(item.elements.size(), 3u);
    EXPECT_EQ(item.elements[0]->type, property_element_type::Auto);
    EXPECT_EQ(item.elements[1]->type, property_element_type::Value);
    EXPECT_EQ(item.elements[2]->type, property_element_type::AutoReference);

    // find_element returns a weak_ptr that points at the element in its sorted position, index 1.
    // A type with no element gives an expired pointer, not an exception.
    EXPECT_EQ(item.find_element(property_element_type::Value).lock(), item.elements[1]);
    EXPECT_TRUE(item.find_element(property_element_type::OnePush).expired());
}

TEST(PropertyModel, DefaultStepSizes) {
    test_fakes::Log log;
    // A null owner is accepted here because the element only hosts the two fake interfaces.
    property_element element(nullptr, "e", property_element_type::Value);
    FakeRange range(&element, "r", log, 3);
    test_fakes::FakeAbs abs(&element, "a", log, 1.5f);
    // The range starts at 3 and the abs at 1.5, yet their steps are 1 and 1.0, so the default step
    // size does not follow the current value.
    EXPECT_EQ(range.get_stepsize(), 1);
    EXPECT_EQ(abs.get_stepsize(), 1.0f);
    // Each interface carries a type tag, which is what find_interface later matches against.
    EXPECT_EQ(range.type, property_interface_type::type_range);
    EXPECT_EQ(abs.type, property_interface_type::type_abs);
}

// properties() runs the source's init hook whenever it finds the item list empty. With build_tree
// false nothing gets added, so two calls make two init calls.
TEST(ImageSourceBase, PropertiesBuildsTheTreeWhileEmpty) {
    FakeSource source;
    EXPECT_TRUE(source.properties().empty());
    EXPECT_TRUE(source.properties().empty());
    EXPECT_EQ(source.init_calls, 2);

    // Once the fake builds its tree, the third call fills the list with two items. The fourth call
    // then sees a non-empty list and skips init, so the count stays at 3.
    source.build_tree = true;
    EXPECT_EQ(source.properties().size(), 2u);
    EXPECT_EQ(source.properties().size(), 2u);
    EXPECT_EQ(source.init_calls, 3); // not called again once filled
}

// find_interface fills the tree first if needed, costing one init call. It then needs the item
// type, element type and interface type to all match.
TEST(ImageSourceBase, FindInterface) {
    FakeSource source;
    source.build_tree = true;
    auto found = source
                     .find_interface(property_item_type::Exposure, property_element_type::Value,
                                     property_interface_type::type_abs)
                     .lock();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->owner->name, "ExposureTime");
    EXPECT_EQ(source.init_calls, 1);

    // The item and element are the same as above, but interface type 3 does not match, so the
    // lookup fails.
    EXPECT_TRUE(source
                    .find_interface(property_item_type::Exposure, property_element_type::Value,
                                    static_cast<property_interface_type>(3))
                    .expired());
    // No Gain match exists in the fake tree, so the result is expired rather than
    // null-dereferenced.
    EXPECT_TRUE(source
                    .find_interface(property_item_type::Gain, property_element_type::Value,
                                    property_interface_type::type_abs)
                    .expired());
    // TriggerMode is found through a switch interface, so lookups are not limited to abs
    // interfaces.
    auto trigger =
        source
            .find_interface(property_item_type::TriggerMode, property_element_type::Value,
                            property_interface_type::type_switch)
            .lock();
    ASSERT_TRUE(trigger);
}

namespace {

// An item that brings its elements along, so add_property finds interfaces to connect.
class PrefilledItem : public property_item {
public:
    // The element and its FakeSwitch are built inside the constructor, so they already exist when
    // add_property connects the source's callbacks to the new item.
    PrefilledItem(std::string name, std::string category, property_item_type type)
        : property_item(std::move(name), std::move(category), type) {
        auto element =
            std::make_shared<property_element>(this, "TriggerMode", property_element_type::Value);
        element->interfaces.push_back(
            std::make_shared<FakeSwitch>(element.get(), "TriggerMode", log, false));
        elements.push_back(element);
    }
    // This is the log handed to the switch that the constructor creates.
    test_fakes::Log log;
};

} // namespace

// add_property hooks the change callbacks onto the interfaces the new item holds at that moment.
// Elements added later stay unhooked.
TEST(ImageSourceBase, AddPropertyConnectsOnlyInterfacesPresentAtThatMoment) {
    FakeSource source;
    std::vector<std::string> calls;
    source.on_property_changing = [&](property_interface&) { calls.push_back("changing"); };
    source.on_property_changed = [&](property_interface&) { calls.push_back("changed"); };

    std::string name = "TriggerMode";
    auto type = property_item_type::TriggerMode;
    // The template argument chooses the item class, and name, category and type are forwarded to
    // its constructor.
    auto item = source.add_property<PrefilledItem>(name, "Special", type);
    ASSERT_EQ(source.property_items.size(), 1u);
    EXPECT_EQ(item->name, "TriggerMode");
    EXPECT_EQ(item->category, "Special");
    auto sw = std::dynamic_pointer_cast<FakeSwitch>(item->elements[0]->interfaces[0]);
    // This first set changes false to true, so "changing" fires and then "changed", in that order.
    sw->set_value(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"changing", "changed"}));
    sw->set_value(true); // unchanged: neither callback
    EXPECT_EQ(calls.size(), 2u);

    // A plain item has no elements; interfaces attached afterwards stay unconnected.
    std::string plain_name = "Exposure";
    auto plain_type = property_item_type::Exposure;
    auto plain = source.add_property(plain_name, "Exposure", plain_type);
    EXPECT_TRUE(plain->elements.empty());
    // The element and its interface are attached only after add_property has returned.
    auto element = std::make_shared<property_element>(plain.get(), "ExposureAuto",
                                                      property_element_type::Auto);
    auto late = std::make_shared<FakeSwitch>(element.get(), "ExposureAuto", sw->log, false);
    element->interfaces.push_back(late);
    plain->elements.push_back(element);
    // The value still changes, but no callback runs, so the count stays at 2.
    late->set_value(true);
    EXPECT_TRUE(late->value);
    EXPECT_EQ(calls.size(), 2u);

    // Connected interfaces with no callback set do nothing.
    source.on_property_changing = nullptr;
    source.on_property_changed = nullptr;
    // This is a real change from true to false, so the connection would fire here if callbacks
    // were set.
    sw->set_value(false);
    EXPECT_FALSE(sw->value);
}
