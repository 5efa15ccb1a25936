// The property consumer: type numbers, errors as status, the properties a provider publishes,
// and a simulated camera's properties read and written.

#include "lib/gst-helper/src/gst-helper/ovixprop1_consumer.h"
#include "test_provider_object.h"
#include "tests/lib/gst-helper/fake_property_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

using namespace ovixprop1;
using namespace ovixprop1_consumer;
using test_support::gerror_holder;

// Each prop_type maps to its OVIX type number, and an out-of-range value such as 9 falls back to
// the integer type.
TEST(Consumer, TypeNumbers) {
    EXPECT_EQ(convert_prop_type(prop_type::boolean), OVIX_PROPERTY_TYPE_BOOLEAN);
    EXPECT_EQ(convert_prop_type(prop_type::integer), OVIX_PROPERTY_TYPE_INTEGER);
    EXPECT_EQ(convert_prop_type(prop_type::floating), OVIX_PROPERTY_TYPE_FLOAT);
    EXPECT_EQ(convert_prop_type(prop_type::command), OVIX_PROPERTY_TYPE_COMMAND);
    EXPECT_EQ(convert_prop_type(prop_type::enumeration), OVIX_PROPERTY_TYPE_ENUMERATION);
    EXPECT_EQ(convert_prop_type(prop_type::string), OVIX_PROPERTY_TYPE_STRING);
    EXPECT_EQ(convert_prop_type(static_cast<prop_type>(9)), OVIX_PROPERTY_TYPE_INTEGER);
}

TEST(Consumer, GErrorToStatus) {
    // Each pair is an OVIX error code and the status number it must convert to; several codes
    // share a status, e.g. 21 and 22 both give 11, and 1 and 99 both give 1.
    const std::pair<int, int> table[] = {{3, 2},   {4, 12}, {10, 2}, {11, 3},  {12, 4},
                                         {13, 6},  {14, 8}, {15, 5}, {20, 10}, {21, 11},
                                         {22, 11}, {1, 1},  {99, 1}};
    for (auto [code, st] : table) {
        SCOPED_TRACE(code);
        // Each round builds a fresh GError in the OVIX domain with the code under test.
        const auto ec =
            impl::convert_GError_to_error_code_consumer(g_error_new(OVIX_ERROR, code, "x"));
        EXPECT_EQ(ec, make_error_code(static_cast<status>(st)));
    }
    // A null error and OVIX code 0 both convert to an empty error_code, which tests as false.
    EXPECT_FALSE(impl::convert_GError_to_error_code_consumer(nullptr));
    EXPECT_FALSE(impl::convert_GError_to_error_code_consumer(g_error_new(OVIX_ERROR, 0, "ok")));
    // An error from another domain is not looked up by code; it becomes EPROTO in the generic
    // category.
    const auto foreign =
        impl::convert_GError_to_error_code_consumer(g_error_new(G_FILE_ERROR, 1, "io"));
    EXPECT_EQ(foreign, std::error_code(EPROTO, std::generic_category()));
}

TEST(Consumer, NullProvider) {
    // A null provider never crashes the queries: the lookups report parameter_null, the noerror
    // variant gives an empty list, and the has-query gives false.
    EXPECT_FALSE(has_property_interface(nullptr, "Gain"));
    EXPECT_EQ(get_property_names(nullptr).error(), make_error_code(status::parameter_null));
    EXPECT_TRUE(get_property_names_noerror(nullptr).empty());
    EXPECT_EQ(get_property_interface(nullptr, "Gain").error(),
              make_error_code(status::parameter_null));
    EXPECT_EQ(get_OvixPropertyProvider(nullptr), nullptr);
}

// Both directions meet: the consumer reads objects published by the provider.
TEST(Consumer, WrapsPublishedPropertiesOfEveryKind) {
    test_support::fake_list list;
    // These integer settings are changed on the fake before the list is published.
    list.i().c.representation = 4;
    list.i().c.unit = "px";
    list.i().c.visibility = 7;
    test_support::gobj<OvixPropertyProvider> obj(test_support::make_provider_object());
    test_support::provider_of(obj.get()).create_list(&list);

    auto names = get_property_names(obj.get());
    ASSERT_TRUE(names);
    // All six fakes are implemented and visible by default, so all six names appear.
    EXPECT_EQ(names.value().size(), 6u);
    // The type argument must match as well, so the integer property is not found when asked for as
    // float.
    EXPECT_TRUE(has_property_interface(obj.get(), "Int", OVIX_PROPERTY_TYPE_INTEGER));
    EXPECT_FALSE(has_property_interface(obj.get(), "Int", OVIX_PROPERTY_TYPE_FLOAT));
    EXPECT_FALSE(has_property_interface(obj.get(), "Nope"));

    auto missing = get_property_interface(obj.get(), "Nope");
    EXPECT_EQ(missing.error(), make_error_code(status::property_is_not_implemented));

    auto i = get_property_interface(obj.get(), "Int");
    ASSERT_TRUE(i);
    // get_property_interface returns a base pointer, and its dynamic type tells the property's
    // kind.
    auto* ii = dynamic_cast<property_interface_integer*>(i.value().get());
    ASSERT_NE(ii, nullptr);
    EXPECT_EQ(ii->get_representation(), 4u);
    EXPECT_EQ(ii->get_unit(), "px");
    // Visibility 7 set on the fake reads back as 3 through the provider and consumer.
    EXPECT_EQ(ii->get_property_info().visibility, 3u);
    EXPECT_EQ(ii->get_property_info().display_name, "Int display");
    EXPECT_EQ(ii->get_property_range().value().max, 100);
    // Setters return an error_code, so false means success.
    EXPECT_FALSE(ii->set_property_value(8));
    EXPECT_EQ(ii->get_property_value().value(), 8);
    // The state is changed after the wrapper was made, and the next query already shows the lock.
    list.i().c.state = {true, true, true, false};
    auto st = ii->get_property_state();
    ASSERT_TRUE(st);
    EXPECT_TRUE(st.value().is_implemented && st.value().is_available && st.value().is_locked);
    EXPECT_FALSE(st.value().is_hidden);

    auto e = get_property_interface(obj.get(), "Enum");
    auto* ee = dynamic_cast<property_interface_enumeration*>(e.value().get());
    ASSERT_NE(ee, nullptr);
    EXPECT_EQ(ee->get_property_range().value(), (std::vector<std::string>{"Off", "Continuous"}));
    // The fake's parameter_out_of_range reaches the consumer unchanged.
    EXPECT_EQ(ee->set_property_value("Sideways"), make_error_code(status::parameter_out_of_range));
    EXPECT_FALSE(ee->set_property_value("Continuous"));
    EXPECT_EQ(ee->get_property_value().value(), "Continuous");

    auto s = get_property_interface(obj.get(), "Str");
    auto* ss = dynamic_cast<property_interface_string*>(s.value().get());
    ASSERT_NE(ss, nullptr);
    EXPECT_EQ(ss->get_property_value().value(), "hello");
    EXPECT_FALSE(ss->set_property_value("bye"));
    // The write goes through to the fake itself.
    EXPECT_EQ(list.s().value, "bye");

    auto c = get_property_interface(obj.get(), "Cmd");
    ASSERT_NE(dynamic_cast<property_interface_command*>(c.value().get()), nullptr);
    EXPECT_FALSE(dynamic_cast<property_interface_command*>(c.value().get())->execute_command());
    // One call through the wrapper runs the fake command exactly once.
    EXPECT_EQ(list.cmd().executed.load(), 1);

    auto b = get_property_interface(obj.get(), "Bool");
    ASSERT_NE(dynamic_cast<property_interface_boolean*>(b.value().get()), nullptr);
    auto f = get_property_interface(obj.get(), "Float");
    ASSERT_NE(dynamic_cast<property_interface_float*>(f.value().get()), nullptr);

    // Withdrawn: the wrappers report the closed device.
    test_support::provider_of(obj.get()).clear_list();
    // After clear_list the existing wrapper still answers but reports device_closed, while a new
    // name query reports device_not_opened.
    EXPECT_EQ(ii->get_property_value().error(), make_error_code(status::device_closed));
    EXPECT_EQ(get_property_names(obj.get()).error(), make_error_code(status::device_not_opened));
}

namespace {

// Runs the ovixsrc element against a simulated camera chosen through OVIX_SIM_CAMERAS, and skips
// the test when the element cannot be made.
class CameraConsumer : public ::testing::Test {
protected:
    void SetUp() override {
        // The camera also offers the string and read-only properties of its device facts.
        setenv("OVIX_SIM_CAMERAS", "OVX-Z2000C,47110001,usb,bggr@640x480@30,device-info", 1);
        gst_init(nullptr, nullptr);
        src = gst_element_factory_make("ovixsrc", nullptr);
        if (src == nullptr) {
            GTEST_SKIP() << "ovixsrc not found; GST_PLUGIN_PATH must name the stand-in's folder";
        }
        // ref_sink takes the floating reference, so the unref in TearDown releases the element.
        gst_object_ref_sink(src);
        // The serial is the one given for the simulated camera in OVIX_SIM_CAMERAS.
        g_object_set(src, "serial", "47110001", nullptr);
        ASSERT_EQ(gst_element_set_state(src, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
        provider = get_OvixPropertyProvider(src);
        ASSERT_NE(provider, nullptr);
    }
    void TearDown() override {
        // src stays null when SetUp skipped; otherwise the element goes to NULL before its last
        // reference is dropped.
        if (src != nullptr) {
            gst_element_set_state(src, GST_STATE_NULL);
            gst_object_unref(src);
        }
    }
    GstElement* src = nullptr;
    OvixPropertyProvider* provider = nullptr;
};

} // namespace

TEST_F(CameraConsumer, ReadsAndWritesCameraProperties) {
    EXPECT_TRUE(has_OvixPropertyProvider(src));
    // Gain is offered as a float property, so the integer query is false.
    EXPECT_TRUE(has_property_interface(provider, "Gain", OVIX_PROPERTY_TYPE_FLOAT));
    EXPECT_FALSE(has_property_interface(provider, "Gain", OVIX_PROPERTY_TYPE_INTEGER));

    auto exposure = get_property_interface(provider, "ExposureTime");
    ASSERT_TRUE(exposure);
    auto* ef = dynamic_cast<property_interface_float*>(exposure.value().get());
    ASSERT_NE(ef, nullptr);
    // Exact comparisons: the camera's range values must come through unchanged.
    EXPECT_EQ(ef->get_property_range().value().min, 20.0);
    EXPECT_EQ(ef->get_property_range().value().max, 4000000.0);

    auto user = get_property_interface(provider, "DeviceUserID");
    ASSERT_TRUE(user);
    auto* us = dynamic_cast<property_interface_string*>(user.value().get());
    ASSERT_NE(us, nullptr);
    // DeviceUserID is writable, and the written text reads back.
    EXPECT_FALSE(us->set_property_value("bench-3"));
    EXPECT_EQ(us->get_property_value().value(), "bench-3");

    auto width = get_property_interface(provider, "SensorWidth");
    auto* wi = dynamic_cast<property_interface_integer*>(width.value().get());
    ASSERT_NE(wi, nullptr);
    // SensorWidth is one of the read-only device facts, and a write on it reports
    // property_is_locked.
    EXPECT_EQ(wi->set_property_value(10), make_error_code(status::property_is_locked));

    auto zoom = get_property_interface(provider, "Zoom");
    // Zoom may be absent; if present, it must be unavailable or its state query must fail.
    if (zoom) {
        auto st = zoom.value()->get_property_state();
        EXPECT_TRUE(!st || !st.value().is_available);
    }
    EXPECT_EQ(get_property_interface(provider, "NoSuchThing").error(),
              make_error_code(status::property_is_not_implemented));
    EXPECT_FALSE(get_property_names_noerror(provider).empty());

    // The wrapper outlives the camera: calls then report the closed device.
    gst_element_set_state(src, GST_STATE_NULL);
    // ef points into the wrapper held by exposure, which outlives the camera; the read then fails
    // instead of giving a value.
    auto v = ef->get_property_value();
    EXPECT_FALSE(v);
}
