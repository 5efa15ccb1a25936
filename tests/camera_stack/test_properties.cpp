// Camera properties of an opened "ovixsrc" through the property library's public calls.
#include "sim_test_support.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using namespace sim_test;

namespace {

// Fixture that opens TST-C, serial 9001, by bringing an ovixsrc to READY. TearDown closes and
// drops the element; the property objects gathered by prop live in objects_ and are unreffed
// afterwards, when the fixture is destroyed.
class OpenCamera : public GstTest {
protected:
    void SetUp() override {
        GstTest::SetUp();
        src_ = gst_element_factory_make("ovixsrc", "source");
        ASSERT_NE(src_, nullptr);
        // Sinks the floating reference so src_ is owned here and TearDown's single unref frees it.
        gst_object_ref_sink(src_);
        g_object_set(src_, "serial", "9001", nullptr);
        // The device is opened on the way to READY; the provider calls need an open device, as
        // ProviderBeforeOpenReportsDeviceNotOpened shows.
        ASSERT_EQ(gst_element_set_state(src_, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
        provider_ = OVIX_PROPERTY_PROVIDER(src_);
    }
    void TearDown() override {
        if (src_) {
            gst_element_set_state(src_, GST_STATE_NULL);
            gst_object_unref(src_);
        }
    }
    // Fetches a property by name and fails the test on any error. The returned object carries a
    // reference that is handed to objects_; fetching the same name twice stores two references to
    // one object, each dropped once.
    OvixPropertyBase* prop(const char* name) {
        GErrorHolder e;
        OvixPropertyBase* p = ovix_property_provider_get_ovix_property(provider_, name, e.out());
        EXPECT_EQ(e.err, nullptr) << name << ": " << (e.err ? e.err->message : "");
        objects_.emplace_back(p);
        return p;
    }

    GstElement* src_ = nullptr;
    OvixPropertyProvider* provider_ = nullptr;
    struct ObjUnref {
        void operator()(gpointer p) const {
            if (p) {
                g_object_unref(p);
            }
        }
    };
    // The deleter skips null, so a failed fetch can be stored like any other.
    std::vector<std::unique_ptr<OvixPropertyBase, ObjUnref>> objects_;
};

} // namespace

// Pins the number of each listed error code to its enumeration name; the class is reffed for the
// lookup and released at the end.
TEST(PropertyLibrary, ErrorEnumerationNamesTheCodes) {
    EXPECT_EQ(ovix_error_quark(), OVIX_ERROR);
    GEnumClass* klass = G_ENUM_CLASS(g_type_class_ref(ovix_error_get_type()));
    struct {
        int code;
        const char* name;
    } table[] = {{0, "OVIX_ERROR_SUCCESS"},
                 {10, "OVIX_ERROR_UNKNOWN"},
                 {11, "OVIX_ERROR_PROPERTY_NOT_AVAILABLE"},
                 {12, "OVIX_ERROR_PROPERTY_NOT_WRITEABLE"},
                 {13, "OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE"},
                 {14, "OVIX_ERROR_PROPERTY_DEFAULT_NOT_AVAILABLE"},
                 {15, "OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE"},
                 {20, "OVIX_ERROR_DEVICE_NOT_OPENED"},
                 {21, "OVIX_ERROR_DEVICE_LOST"}};
    for (const auto& row : table) {
        GEnumValue* v = g_enum_get_value(klass, row.code);
        ASSERT_NE(v, nullptr) << row.code;
        EXPECT_STREQ(v->value_name, row.name);
    }
    g_type_class_unref(klass);
}

// Null objects are reported as OVIX_ERROR_PARAMETER_NULL through the GError, and get_name on null
// returns null. A plain GObject that does not implement the provider interface gets the same code
// as null.
TEST(PropertyLibrary, CallsOnNullObjectsReportAnError) {
    GErrorHolder e;
    EXPECT_EQ(ovix_property_provider_get_ovix_property_names(nullptr, e.out()), nullptr);
    EXPECT_EQ(e.code(), OVIX_ERROR_PARAMETER_NULL);
    ovix_property_float_set_value(nullptr, 1.0, e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PARAMETER_NULL);
    EXPECT_EQ(ovix_property_base_get_name(nullptr), nullptr);
    // A plain GObject is no provider.
    GObject* plain = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    // reinterpret_cast skips any type check on this side, so it is the library that must detect
    // the wrong kind of object.
    EXPECT_EQ(ovix_property_provider_get_ovix_property(
                  reinterpret_cast<OvixPropertyProvider*>(plain), "Gain", e.out()),
              nullptr);
    EXPECT_EQ(e.code(), OVIX_ERROR_PARAMETER_NULL);
    g_object_unref(plain);
}

// With no serial set and no READY state the device is not open, so listing names gives null and
// OVIX_ERROR_DEVICE_NOT_OPENED.
TEST_F(GstTest, ProviderBeforeOpenReportsDeviceNotOpened) {
    GstElement* src = gst_element_factory_make("ovixsrc", nullptr);
    gst_object_ref_sink(src);
    GErrorHolder e;
    EXPECT_EQ(ovix_property_provider_get_ovix_property_names(OVIX_PROPERTY_PROVIDER(src), e.out()),
              nullptr);
    EXPECT_EQ(e.code(), OVIX_ERROR_DEVICE_NOT_OPENED);
    gst_object_unref(src);
}

// Serial "0000" is not in the camera list, so the change to READY fails; the element is still
// taken back to NULL before it is freed.
TEST_F(GstTest, UnknownSerialFailsToOpen) {
    GstElement* src = gst_element_factory_make("ovixsrc", nullptr);
    gst_object_ref_sink(src);
    g_object_set(src, "serial", "0000", nullptr);
    EXPECT_EQ(gst_element_set_state(src, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    gst_element_set_state(src, GST_STATE_NULL);
    gst_object_unref(src);
}

// The names must include these, though others may follow; each name must then fetch an object that
// reports the same name, a non-empty category and a type no greater than
// OVIX_PROPERTY_TYPE_STRING.
TEST_F(OpenCamera, NamesListTheCameraProperties) {
    GErrorHolder e;
    auto names = take_list(ovix_property_provider_get_ovix_property_names(provider_, e.out()));
    ASSERT_EQ(e.err, nullptr);
    for (const char* expected : {"ExposureTime",
                                 "ExposureAuto",
                                 "Gain",
                                 "GainAuto",
                                 "BalanceWhiteAuto",
                                 "BalanceWhiteRed",
                                 "BalanceWhiteGreen",
                                 "BalanceWhiteBlue",
                                 "ClaimBalanceWhiteSoftware",
                                 "ClaimHDRGain",
                                 "HDRGain",
                                 "BlackLevel",
                                 "Iris",
                                 "IrisAuto",
                                 "Focus",
                                 "FocusAuto",
                                 "TriggerMode",
                                 "TriggerSoftware",
                                 "DeviceUserID",
                                 "SensorWidth",
                                 "DeviceTemperature",
                                 "Zoom"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    // Every listed name can be fetched, and every object has a category and a kind.
    for (const auto& n : names) {
        OvixPropertyBase* p = prop(n.c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(ovix_property_base_get_name(p), n.c_str());
        EXPECT_NE(ovix_property_base_get_category(p), nullptr);
        EXPECT_GT(std::strlen(ovix_property_base_get_category(p)), 0u);
        EXPECT_LE(ovix_property_base_get_property_type(p), OVIX_PROPERTY_TYPE_STRING);
    }
}

// TST-M, serial 9002, is a mono camera without a lens, so no white balance, iris or focus
// properties are listed. A null error argument is accepted.
TEST_F(GstTest, MonoCameraHasNoColourOrLensProperties) {
    GstElement* src = gst_element_factory_make("ovixsrc", nullptr);
    gst_object_ref_sink(src);
    g_object_set(src, "serial", "9002", nullptr);
    ASSERT_EQ(gst_element_set_state(src, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    auto names = take_list(
        ovix_property_provider_get_ovix_property_names(OVIX_PROPERTY_PROVIDER(src), nullptr));
    EXPECT_NE(std::find(names.begin(), names.end(), "ExposureTime"), names.end());
    for (const char* absent :
         {"BalanceWhiteRed", "ClaimBalanceWhiteSoftware", "Iris", "FocusAuto"}) {
        EXPECT_EQ(std::find(names.begin(), names.end(), absent), names.end()) << absent;
    }
    gst_element_set_state(src, GST_STATE_NULL);
    gst_object_unref(src);
}

// ExposureTime ranges from 20 to 4000000 with default 10000, its unit is µs in UTF-8 and it is
// shown logarithmically. A write inside the range is read back exactly.
TEST_F(OpenCamera, FloatPropertyValueRangeDefaultUnit) {
    auto* p = prop("ExposureTime");
    ASSERT_TRUE(OVIX_IS_PROPERTY_FLOAT(p));
    auto* f = OVIX_PROPERTY_FLOAT(p);
    GErrorHolder e;
    double min = 0, max = 0, step = 0;
    ovix_property_float_get_range(f, &min, &max, &step, e.out());
    EXPECT_EQ(e.err, nullptr);
    EXPECT_DOUBLE_EQ(min, 20.0);
    EXPECT_DOUBLE_EQ(max, 4000000.0);
    EXPECT_GT(step, 0.0);
    EXPECT_DOUBLE_EQ(ovix_property_float_get_default(f, e.out()), 10000.0);
    EXPECT_STREQ(ovix_property_float_get_unit(f), "\xC2\xB5s");
    EXPECT_EQ(ovix_property_float_get_representation(f),
              OVIX_PROPERTY_FLOAT_REPRESENTATION_LOGARITHMIC);
    ovix_property_float_set_value(f, 2500.0, e.out());
    EXPECT_EQ(e.err, nullptr);
    EXPECT_DOUBLE_EQ(ovix_property_float_get_value(f, e.out()), 2500.0);
    // Range and NaN refusals keep the value.
    for (double bad : {10.0, 5e6, std::nan("")}) {
        ovix_property_float_set_value(f, bad, e.out());
        EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE) << bad;
    }
    EXPECT_DOUBLE_EQ(ovix_property_float_get_value(f, nullptr), 2500.0);
    // Range pointers may be NULL.
    ovix_property_float_get_range(f, nullptr, &max, nullptr, nullptr);
    // The provider's by-name calls reach the same value.
    EXPECT_DOUBLE_EQ(ovix_property_provider_get_float(provider_, "ExposureTime", e.out()), 2500.0);
    ovix_property_provider_set_float(provider_, "Gain", 6.0, e.out());
    EXPECT_EQ(e.err, nullptr);
    EXPECT_DOUBLE_EQ(ovix_property_provider_get_float(provider_, "Gain", nullptr), 6.0);
}

// Focus ranges from 0 to 1000 in steps of 1 with default 500 and no unit, so its unit is null.
// 1001 is refused, and the provider then still reads 123.
TEST_F(OpenCamera, IntegerPropertyValueRangeDefault) {
    auto* i = OVIX_PROPERTY_INTEGER(prop("Focus"));
    GErrorHolder e;
    gint64 min = -1, max = -1, step = -1;
    ovix_property_integer_get_range(i, &min, &max, &step, e.out());
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 1000);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(ovix_property_integer_get_default(i, e.out()), 500);
    EXPECT_EQ(ovix_property_integer_get_unit(i), nullptr);
    ovix_property_integer_set_value(i, 123, e.out());
    EXPECT_EQ(e.err, nullptr);
    EXPECT_EQ(ovix_property_integer_get_value(i, e.out()), 123);
    ovix_property_integer_set_value(i, 1001, e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE);
    EXPECT_EQ(ovix_property_provider_get_integer(provider_, "Focus", nullptr), 123);
}

// The boolean starts false as its default; writes through the object and through the provider are
// both seen by the other way of reading.
TEST_F(OpenCamera, BooleanPropertyValueDefault) {
    auto* b = OVIX_PROPERTY_BOOLEAN(prop("ClaimBalanceWhiteSoftware"));
    GErrorHolder e;
    EXPECT_FALSE(ovix_property_boolean_get_default(b, e.out()));
    EXPECT_FALSE(ovix_property_boolean_get_value(b, e.out()));
    ovix_property_boolean_set_value(b, TRUE, e.out());
    EXPECT_EQ(e.err, nullptr);
    EXPECT_TRUE(ovix_property_boolean_get_value(b, e.out()));
    ovix_property_provider_set_boolean(provider_, "ClaimBalanceWhiteSoftware", FALSE, e.out());
    EXPECT_FALSE(
        ovix_property_provider_get_boolean(provider_, "ClaimBalanceWhiteSoftware", e.out()));
    EXPECT_EQ(e.err, nullptr);
}

// Entries come in the order Off, Continuous, Once, and Continuous is both the default and the
// value right after opening.
TEST_F(OpenCamera, EnumerationEntriesValueDefault) {
    auto* en = OVIX_PROPERTY_ENUMERATION(prop("BalanceWhiteAuto"));
    GErrorHolder e;
    auto entries = take_list(ovix_property_enumeration_get_enum_entries(en, e.out()));
    EXPECT_EQ(entries, (std::vector<std::string>{"Off", "Continuous", "Once"}));
    EXPECT_STREQ(ovix_property_enumeration_get_default(en, e.out()), "Continuous");
    const gchar* first = ovix_property_enumeration_get_value(en, e.out());
    EXPECT_STREQ(first, "Continuous");
    // The enumeration getter returns a pointer the object owns; it is never freed here and reading
    // twice without a change gives the same pointer.
    EXPECT_EQ(first,
              ovix_property_enumeration_get_value(en, nullptr)); // owned by the object, stable
    // The continuous balance holds the gains that turn the sensor's cast neutral.
    EXPECT_GT(ovix_property_provider_get_float(provider_, "BalanceWhiteRed", nullptr), 1.3);
    EXPECT_GT(ovix_property_provider_get_float(provider_, "BalanceWhiteBlue", nullptr), 1.1);

    ovix_property_enumeration_set_value(en, "Off", e.out());
    EXPECT_EQ(e.err, nullptr);
    EXPECT_STREQ(ovix_property_provider_get_enumeration(provider_, "BalanceWhiteAuto", nullptr),
                 "Off");
    // Once the automatic is Off, the red gain can be written, here to 1.0.
    ovix_property_provider_set_float(provider_, "BalanceWhiteRed", 1.0, e.out());
    EXPECT_EQ(e.err, nullptr);
    ovix_property_enumeration_set_value(en, "Sometimes", e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE);
    // An unknown entry and a null entry are both refused with OUT_OF_RANGE, not PARAMETER_NULL,
    // and the value stays "Off".
    ovix_property_enumeration_set_value(en, nullptr, e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_VALUE_OUT_OF_RANGE);
    EXPECT_STREQ(ovix_property_enumeration_get_value(en, nullptr), "Off");
    // "Once" balances and returns to "Off".
    ovix_property_enumeration_set_value(en, "Once", e.out());
    EXPECT_EQ(e.err, nullptr);
    EXPECT_STREQ(ovix_property_enumeration_get_value(en, nullptr), "Off");
    EXPECT_GT(ovix_property_provider_get_float(provider_, "BalanceWhiteRed", nullptr), 1.3);
}

// Unlike the enumeration getter, the string getter returns a copy the caller frees with g_free;
// DeviceUserID starts empty.
TEST_F(OpenCamera, StringProperty) {
    auto* s = OVIX_PROPERTY_STRING(prop("DeviceUserID"));
    GErrorHolder e;
    gchar* v = ovix_property_string_get_value(s, e.out());
    EXPECT_STREQ(v, "");
    g_free(v);
    ovix_property_string_set_value(s, "left microscope", e.out());
    EXPECT_EQ(e.err, nullptr);
    v = ovix_property_string_get_value(s, e.out());
    EXPECT_STREQ(v, "left microscope");
    g_free(v);
    EXPECT_EQ(ovix_property_base_get_property_type(OVIX_PROPERTY_BASE(s)),
              OVIX_PROPERTY_TYPE_STRING);
}

// A command runs through its object and through the provider. Typed provider calls check the
// property's kind: an integer write to ClaimHDRGain and a command on Gain give TYPE_INCOMPATIBLE.
// An unknown name gives OVIX_ERROR_UNKNOWN and a null name PARAMETER_NULL.
TEST_F(OpenCamera, CommandRunsAndTypedProviderCallsCheckTheKind) {
    GErrorHolder e;
    auto* c = OVIX_PROPERTY_COMMAND(prop("TriggerSoftware"));
    ovix_property_command_set_command(c, e.out());
    EXPECT_EQ(e.err, nullptr);
    ovix_property_provider_set_command(provider_, "TriggerSoftware", e.out());
    EXPECT_EQ(e.err, nullptr);
    ovix_property_provider_set_integer(provider_, "ClaimHDRGain", 1, e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE);
    ovix_property_provider_set_command(provider_, "Gain", e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE);
    EXPECT_EQ(ovix_property_provider_get_ovix_property(provider_, "NoSuchThing", e.out()), nullptr);
    EXPECT_EQ(e.code(), OVIX_ERROR_UNKNOWN);
    EXPECT_EQ(ovix_property_provider_get_ovix_property(provider_, nullptr, e.out()), nullptr);
    EXPECT_EQ(e.code(), OVIX_ERROR_PARAMETER_NULL);
    // Fetching one name twice gives the same object.
    auto* a = prop("Gain");
    auto* b = prop("Gain");
    EXPECT_EQ(a, b);
}

// SensorWidth is read-only, so it is always locked; its value 64 is TST-C's width, and a write is
// refused as NOT_WRITEABLE.
TEST_F(OpenCamera, LockedHiddenAndUnavailableProperties) {
    GErrorHolder e;
    // Read-only: always locked.
    auto* width = prop("SensorWidth");
    EXPECT_TRUE(ovix_property_base_is_locked(width, e.out()));
    EXPECT_EQ(ovix_property_base_get_access(width), OVIX_PROPERTY_ACCESS_READ_ONLY);
    EXPECT_EQ(ovix_property_integer_get_value(OVIX_PROPERTY_INTEGER(width), nullptr), 64);
    ovix_property_integer_set_value(OVIX_PROPERTY_INTEGER(width), 32, e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_NOT_WRITEABLE);

    // Locked while its automatic runs.
    auto* exposure = prop("ExposureTime");
    EXPECT_FALSE(ovix_property_base_is_locked(exposure, e.out()));
    // Setting ExposureAuto to Continuous locks ExposureTime, and writes fail with NOT_WRITEABLE
    // until the automatic is Off again.
    ovix_property_provider_set_enumeration(provider_, "ExposureAuto", "Continuous", e.out());
    ASSERT_EQ(e.err, nullptr);
    EXPECT_TRUE(ovix_property_base_is_locked(exposure, e.out()));
    ovix_property_float_set_value(OVIX_PROPERTY_FLOAT(exposure), 1000.0, e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_NOT_WRITEABLE);
    ovix_property_provider_set_enumeration(provider_, "ExposureAuto", "Off", e.out());
    ovix_property_float_set_value(OVIX_PROPERTY_FLOAT(exposure), 1000.0, e.out());
    EXPECT_EQ(e.err, nullptr);

    // Hidden.
    EXPECT_EQ(ovix_property_base_get_visibility(prop("DeviceTemperature")),
              OVIX_PROPERTY_VISIBILITY_INVISIBLE);
    // Gain's visibility is no higher than GURU, unlike DeviceTemperature, which is INVISIBLE.
    EXPECT_LE(ovix_property_base_get_visibility(prop("Gain")), OVIX_PROPERTY_VISIBILITY_GURU);

    // Unavailable.
    auto* zoom = prop("Zoom");
    EXPECT_FALSE(ovix_property_base_is_available(zoom, e.out()));
    EXPECT_EQ(e.err, nullptr);
    ovix_property_integer_get_value(OVIX_PROPERTY_INTEGER(zoom), e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_NOT_AVAILABLE);
    ovix_property_integer_set_value(OVIX_PROPERTY_INTEGER(zoom), 2, e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_NOT_AVAILABLE);
}

TEST_F(OpenCamera, ObjectsFailWithDeviceLostAfterClose) {
    auto* gain = prop("Gain");
    g_object_ref(gain); // survives the close
    gst_element_set_state(src_, GST_STATE_NULL);
    GErrorHolder e;
    EXPECT_EQ(ovix_property_float_get_value(OVIX_PROPERTY_FLOAT(gain), e.out()), -1.0);
    EXPECT_EQ(e.code(), OVIX_ERROR_DEVICE_LOST);
    EXPECT_STREQ(ovix_property_base_get_name(gain), "Gain"); // texts stay readable
    EXPECT_EQ(ovix_property_provider_get_ovix_property_names(provider_, e.out()), nullptr);
    EXPECT_EQ(e.code(), OVIX_ERROR_DEVICE_NOT_OPENED);
    g_object_unref(gain);
}

TEST_F(OpenCamera, DeviceSignalsAreEmitted) {
    // SetUp already opened the device, so it is closed first; the handlers connected after it then
    // count exactly one open and one close.
    gst_element_set_state(src_, GST_STATE_NULL);
    int opened = 0, closed = 0;
    // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK.
    auto count = +[](GstElement*, gpointer counter) { ++*static_cast<int*>(counter); };
    g_signal_connect(src_, "device-open", G_CALLBACK(count), &opened);
    g_signal_connect(src_, "device-close", G_CALLBACK(count), &closed);
    ASSERT_EQ(gst_element_set_state(src_, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 0);
    gst_element_set_state(src_, GST_STATE_NULL);
    EXPECT_EQ(closed, 1);
    // The counters live on this stack frame; disconnecting stops any later emission, such as one
    // from TearDown, from writing to them.
    g_signal_handlers_disconnect_by_data(src_, &opened);
    g_signal_handlers_disconnect_by_data(src_, &closed);
}

// TST-C's modes are bggr+bggr16+YUY2 and GRAY8, all at 64x48, so READY lists three structures:
// bayer with a two-format list and a framerate list of 200 and 100, then YUY2, then GRAY8.
TEST_F(OpenCamera, CapsQueryInReadyListsOneStructurePerMode) {
    GstPad* pad = gst_element_get_static_pad(src_, "src");
    GstCaps* caps = gst_pad_query_caps(pad, nullptr);
    ASSERT_EQ(gst_caps_get_size(caps), 3u); // bayer formats, YUY2, GRAY8
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    EXPECT_TRUE(gst_structure_has_name(s, "video/x-bayer"));
    EXPECT_EQ(gst_value_list_get_size(gst_structure_get_value(s, "format")), 2u);
    int w = 0, h = 0;
    EXPECT_TRUE(gst_structure_get_int(s, "width", &w));
    EXPECT_TRUE(gst_structure_get_int(s, "height", &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_TRUE(GST_VALUE_HOLDS_LIST(gst_structure_get_value(s, "framerate")));
    EXPECT_STREQ(gst_structure_get_string(gst_caps_get_structure(caps, 1), "format"), "YUY2");
    // YUY2 is full range, and only its structure says so.
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        // Only the YUY2 structure at index 1 carries colorimetry "1:4:0:0"; the bayer and GRAY8
        // structures have no such field.
        EXPECT_STREQ(gst_structure_get_string(gst_caps_get_structure(caps, i), "colorimetry"),
                     i == 1 ? "1:4:0:0" : nullptr)
            << i;
    }
    gst_caps_unref(caps);
    gst_object_unref(pad);
}

// TST-M has one plain mode at 32x24 and one binned mode at 16x12, so only the second structure
// carries binning "2x2".
TEST_F(GstTest, BinningModesCarryTheirFactors) {
    GstElement* src = gst_element_factory_make("ovixsrc", nullptr);
    gst_object_ref_sink(src);
    g_object_set(src, "serial", "9002", nullptr);
    ASSERT_EQ(gst_element_set_state(src, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    GstPad* pad = gst_element_get_static_pad(src, "src");
    GstCaps* caps = gst_pad_query_caps(pad, nullptr);
    ASSERT_EQ(gst_caps_get_size(caps), 2u);
    EXPECT_EQ(gst_structure_get_string(gst_caps_get_structure(caps, 0), "binning"), nullptr);
    EXPECT_STREQ(gst_structure_get_string(gst_caps_get_structure(caps, 1), "binning"), "2x2");
    gst_caps_unref(caps);
    gst_object_unref(pad);
    gst_element_set_state(src, GST_STATE_NULL);
    gst_object_unref(src);
}

// Six threads run 2000 rounds each: odd threads write and read Gain, even threads toggle
// BalanceWhiteAuto and ask whether it is locked. Any failed fetch, any GError or any value outside
// the written set marks the run failed. Each round drops the reference its fetch returned.
TEST_F(OpenCamera, ConcurrentCallsFromManyThreads) {
    // Readers, writers and fetchers on the same objects, as the application's polling threads do.
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([this, t, &failed] {
            for (int i = 0; i < 2000; ++i) {
                GError* err = nullptr;
                OvixPropertyBase* p = ovix_property_provider_get_ovix_property(
                    provider_, t % 2 ? "Gain" : "BalanceWhiteAuto", &err);
                if (!p) {
                    failed = true;
                    g_clear_error(&err);
                    return;
                }
                if (t % 2) {
                    // Written values run from 0.0 to 47.9; a read may see another thread's write,
                    // so it is checked against the range 0 to 48, not against the value just
                    // written.
                    ovix_property_float_set_value(OVIX_PROPERTY_FLOAT(p), (i % 480) / 10.0, &err);
                    double v = ovix_property_float_get_value(OVIX_PROPERTY_FLOAT(p), &err);
                    if (v < 0.0 || v > 48.0) {
                        failed = true;
                    }
                } else {
                    ovix_property_enumeration_set_value(OVIX_PROPERTY_ENUMERATION(p),
                                                        i % 2 ? "Off" : "Continuous", &err);
                    const gchar* v =
                        ovix_property_enumeration_get_value(OVIX_PROPERTY_ENUMERATION(p), &err);
                    if (v == nullptr ||
                        (std::string(v) != "Off" && std::string(v) != "Continuous")) {
                        failed = true;
                    }
                    // The lock state is not checked, only that asking for it raises no error while
                    // other threads switch the automatic.
                    ovix_property_base_is_locked(OVIX_PROPERTY_BASE(p), &err);
                }
                if (err) {
                    failed = true;
                    g_clear_error(&err);
                }
                g_object_unref(p);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_FALSE(failed);
}
