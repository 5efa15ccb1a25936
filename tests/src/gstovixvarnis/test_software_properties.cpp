// The element's own properties through the property library: values read back, clamping and
// refusals, availability, held objects after a close, serialising, concurrent clients.

#include "lib/gst-helper/src/ovixprop1.0_gobject/property_serialize.h"
#include "tests/src/gstovixvarnis/varnis_test_support.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace varnis_test;
using ovixvarnis::varnis_prop;
using test_support::gobj;
using test_support::names_of;

// Each helper passes e.out(), so after a call e holds that call's error, if any.
class SoftwareProperties : public VarnisTest {
protected:
    double get_f(const char* name) { return ovix_property_provider_get_float(p(), name, e.out()); }
    void set_f(const char* name, double v) {
        ovix_property_provider_set_float(p(), name, v, e.out());
    }
    gint64 get_i(const char* name) {
        return ovix_property_provider_get_integer(p(), name, e.out());
    }
    void set_i(const char* name, gint64 v) {
        ovix_property_provider_set_integer(p(), name, v, e.out());
    }
    std::string get_e(const char* name) {
        const gchar* s = ovix_property_provider_get_enumeration(p(), name, e.out());
        // A null result becomes "<null>" so callers can compare it with std::string without
        // building one from a null pointer.
        return s != nullptr ? s : "<null>";
    }
    void set_e(const char* name, const char* v) {
        ovix_property_provider_set_enumeration(p(), name, v, e.out());
    }

    // The list is withdrawn before the engine changes state and recreated after, so the published
    // objects reflect the new path's support and frame rate.
    void stream(const img::transform_params_support& support, double fps = 30.0) {
        test_support::provider_of(p()).clear_list();
        engine->enter_streaming(support, fps);
        test_support::provider_of(p()).create_list(engine.get());
    }
};

TEST_F(SoftwareProperties, WithoutPublishedListNothingIsListed) {
    // Nothing has been connected or published, so listing fails with code 20 and the float getter
    // returns 0.
    EXPECT_TRUE(names_of(p(), e.out()).empty());
    EXPECT_EQ(e.code(), 20);
    EXPECT_EQ(e.message(), "Error: Device not opened");
    EXPECT_EQ(get_f("Hue"), 0.0);
    EXPECT_EQ(e.code(), 20);
}

TEST_F(SoftwareProperties, FreshEngineValues) {
    connect_and_publish();
    EXPECT_DOUBLE_EQ(get_f("Saturation"), 100.0);
    EXPECT_DOUBLE_EQ(get_f("Gamma"), 1.0);
    EXPECT_DOUBLE_EQ(get_f("TonemappingIntensity"), 1.0);
    EXPECT_DOUBLE_EQ(get_f("Hue"), 0.0);
    EXPECT_DOUBLE_EQ(get_f("BalanceWhiteRed"), 1.0);
    EXPECT_DOUBLE_EQ(get_f("ColorTransformation_Value_Gain00"), 1.0);
    EXPECT_DOUBLE_EQ(get_f("ColorTransformation_Value_Gain01"), 0.0);
    EXPECT_DOUBLE_EQ(get_f("ColorTransformation_Value_Gain22"), 1.0);
    EXPECT_EQ(get_i("ExposureAutoReference"), 128);
    EXPECT_EQ(get_e("ExposureAuto"), "Continuous");
    EXPECT_EQ(get_e("GainAuto"), "Continuous");
    EXPECT_EQ(get_e("PolarizationVisualizationMode"), "Intensity");
    EXPECT_EQ(e.err, nullptr) << e.message();
    // The engine derives its own transform fields from these defaults. The default gains give
    // colour matrix entries 90 and -13 at positions 0 and 1.
    const auto tp = engine->transform_params_copy();
    EXPECT_EQ(tp.color_matrix.q6[0], 90);
    EXPECT_EQ(tp.color_matrix.q6[1], -13);
    EXPECT_FLOAT_EQ(tp.tonemapping_intensity, 1.f);
}

TEST_F(SoftwareProperties, EveryKindReadsBackWhatWasWritten) {
    connect_and_publish();
    ovix_property_provider_set_boolean(p(), "TonemappingEnable", TRUE, e.out());
    EXPECT_TRUE(ovix_property_provider_get_boolean(p(), "TonemappingEnable", e.out()));
    set_i("Denoise", 7);
    EXPECT_EQ(get_i("Denoise"), 7);
    set_f("TonemappingGlobalBrightness", 0.5);
    EXPECT_DOUBLE_EQ(get_f("TonemappingGlobalBrightness"), 0.5);
    set_e("PolarizationVisualizationMode", "Reduced Reflection");
    EXPECT_EQ(get_e("PolarizationVisualizationMode"), "Reduced Reflection");
    set_e("ExposureAuto", "Off");
    EXPECT_EQ(get_e("ExposureAuto"), "Off");
    EXPECT_EQ(e.err, nullptr) << e.message();
    // The enumeration write reaches the engine by entry position: "Reduced Reflection" is entry 4
    // of the polarization list, so polarization_mode becomes 4.
    EXPECT_EQ(engine->transform_params_copy().polarization_mode, 4);
    // ExposureAuto "Off" turns off the engine's exposure automatic.
    EXPECT_FALSE(engine->auto_params_copy().exposure.auto_enabled);
}

// Out-of-range numbers are clamped silently, with no error. For example, Hue 270 becomes 180, and
// Gamma 0 becomes its minimum 0.01.
TEST_F(SoftwareProperties, NumericWritesAreClampedToTheTableRange) {
    connect_and_publish();
    struct fcase {
        const char* name;
        double write;
        double read;
    };
    // SoftwareBrightness is a float row but reads back truncated, so 12.9 becomes 12. Infinity is
    // clamped to 255 rather than refused. ExposureAutoLowerLimit uses the camera-set range
    // 20..4000000.
    const fcase float_cases[] = {
        {"Hue", 270.0, 180.0},
        {"Hue", -400.0, -180.0},
        {"Hue", 90.0, 90.0},
        {"SoftwareBrightness", 12.9, 12.0},
        {"SoftwareBrightness", 1e300, 255.0},
        {"SoftwareBrightness", -1e300, 0.0},
        {"SoftwareBrightness", std::numeric_limits<double>::infinity(), 255.0},
        {"Saturation", 50.0, 50.0},
        {"Saturation", 1000.0, 400.0},
        {"Gamma", -1.0, 0.01},
        {"Gamma", 0.0, 0.01},
        {"Gamma", 9.0, 4.0},
        {"TonemappingIntensity", -20.0, -8.0},
        {"BalanceWhiteBlue", 5.0, 4.0},
        {"ColorTransformation_Value_Gain12", -3.0, -1.0},
        {"ExposureAutoLowerLimit", 1e12, 4000000.0},
        {"ExposureAutoLowerLimit", -5.0, 20.0},
        {"GainAutoLowerLimit", -5.0, 0.0},
    };
    for (const auto& c : float_cases) {
        SCOPED_TRACE(std::string(c.name) + " <- " + std::to_string(c.write));
        set_f(c.name, c.write);
        EXPECT_EQ(e.err, nullptr) << e.message();
        EXPECT_NEAR(get_f(c.name), c.read, 1e-6);
    }
    struct icase {
        const char* name;
        gint64 write;
        gint64 read;
    };
    // Denoise receives 2^32 + 3 and reads 25, so the full 64-bit value is clamped rather than cut
    // to its low 32 bits, which would give 3.
    const icase int_cases[] = {
        {"Contrast", 1000, 255}, {"Contrast", std::numeric_limits<gint64>::min(), -64},
        {"Contrast", -20, -20},  {"Denoise", (gint64(1) << 32) + 3, 25}, // not the low 32 bits
        {"Sharpness", -1, 0},    {"ExposureAutoReference", 300, 255},
    };
    for (const auto& c : int_cases) {
        SCOPED_TRACE(c.name);
        set_i(c.name, c.write);
        EXPECT_EQ(get_i(c.name), c.read);
    }
}

// The engine fields are scaled from the listed values. Saturation 50 % gives 0.5. Hue 270 is
// clamped to 180 and gives 1.0. Gamma -3 is clamped to 0.01.
TEST_F(SoftwareProperties, EngineFieldsOfTheMappingExamples) {
    connect_and_publish();
    set_f("Saturation", 50.0);
    set_f("Hue", 270.0);
    set_f("Gamma", -3.0);
    const auto tp = engine->transform_params_copy();
    EXPECT_FLOAT_EQ(tp.saturation, 0.5f);
    EXPECT_FLOAT_EQ(tp.hue, 1.0f);
    EXPECT_GT(tp.gamma, 0.f);
    EXPECT_FLOAT_EQ(tp.gamma, 0.01f);

    // The engine itself never lets a non-positive gamma in, whoever writes.
    engine->set_property(varnis_prop::Gamma, ovixvarnis::prop_value::from_double(-1.0));
    engine->set_property(varnis_prop::Gamma, ovixvarnis::prop_value::from_double(1e-60));
    EXPECT_FLOAT_EQ(engine->transform_params_copy().gamma, 0.01f);
    // Doubles outside the int32 range saturate.
    engine->set_property(varnis_prop::SoftwareBrightness,
                         ovixvarnis::prop_value::from_double(1e20));
    // The raw write is not held to the listed 0..255 range here: 1e20 reaches the field as int32
    // max.
    EXPECT_EQ(engine->transform_params_copy().brightness, std::numeric_limits<std::int32_t>::max());
    engine->set_property(varnis_prop::SoftwareBrightness,
                         ovixvarnis::prop_value::from_double(std::nan("")));
    EXPECT_EQ(engine->transform_params_copy().brightness, 0);
    // Identifiers beyond the table read 0 and ignore writes.
    engine->set_property(static_cast<varnis_prop>(40), ovixvarnis::prop_value::from_int(5));
    EXPECT_EQ(engine->get_property(static_cast<varnis_prop>(40)).as_int(), 0);
}

// NaN is refused with code 13, unlike infinity, and the earlier value of 45 is kept.
TEST_F(SoftwareProperties, NotANumberIsRefused) {
    connect_and_publish();
    set_f("Hue", 45.0);
    set_f("Hue", std::nan(""));
    EXPECT_EQ(e.code(), 13);
    EXPECT_EQ(e.message(), "Error: Parameter out of range");
    EXPECT_DOUBLE_EQ(get_f("Hue"), 45.0);
}

// Entry names are matched case-sensitively, and a null name is refused as well. After both
// refusals the value stays Off.
TEST_F(SoftwareProperties, EnumerationEntriesMustMatchExactly) {
    connect_and_publish();
    set_e("GainAuto", "continuous");
    EXPECT_EQ(e.code(), 13);
    EXPECT_EQ(e.message(), "Error: Parameter out of range");
    set_e("GainAuto", "Off");
    EXPECT_EQ(e.err, nullptr);
    set_e("GainAuto", nullptr);
    EXPECT_EQ(e.code(), 13);
    EXPECT_EQ(get_e("GainAuto"), "Off");
}

// FocusAuto "Once" starts a search and reads back Off. BalanceWhiteAuto "Once" reads back as Once,
// sets the engine's one-push flag and clears its continuous flag.
TEST_F(SoftwareProperties, FocusOnceAndWhiteBalanceOnce) {
    connect_and_publish();
    set_e("FocusAuto", "Once");
    EXPECT_EQ(e.err, nullptr);
    EXPECT_EQ(get_e("FocusAuto"), "Off");
    EXPECT_TRUE(engine->auto_params_copy().focus.run);

    set_e("BalanceWhiteAuto", "Continuous");
    EXPECT_EQ(get_e("BalanceWhiteAuto"), "Continuous");
    set_e("BalanceWhiteAuto", "Once");
    EXPECT_EQ(get_e("BalanceWhiteAuto"), "Once");
    const auto ap = engine->auto_params_copy();
    EXPECT_FALSE(ap.wb_continuous);
    EXPECT_TRUE(ap.wb_one_push);
}

TEST_F(SoftwareProperties, HiddenIdentifierAndUpperLimitFollowingTheFrameRate) {
    // The hidden identifier has no name lookup, even before connecting.
    EXPECT_EQ(engine->find_property("ExposureAutoUpperLimitAuto"), nullptr);
    connect_and_publish();
    EXPECT_TRUE(engine->get_property(varnis_prop::ExposureAutoUpperLimitAuto).as_bool());
    // At 50 fps the automatic upper limit follows the frame time, 1 s / 50 = 20000 µs.
    stream({}, 50.0);
    EXPECT_DOUBLE_EQ(get_f("ExposureAutoUpperLimit"), 20000.0);
    // Turning off the frame-rate following lets a manual upper limit stick, and the engine keeps
    // it as the integer 10000.
    engine->set_property(varnis_prop::ExposureAutoUpperLimitAuto,
                         ovixvarnis::prop_value::from_bool(false));
    set_f("ExposureAutoUpperLimit", 10000.0);
    EXPECT_DOUBLE_EQ(get_f("ExposureAutoUpperLimit"), 10000.0);
    EXPECT_EQ(engine->get_exposure_auto_upper_limit_value(), 10000);
}

// Without a gain control the gain rows are dropped, leaving 32 of the 35 names. A write to the
// unlisted GainAuto fails with code 10.
TEST_F(SoftwareProperties, CameraWithoutGainOffersNoGainAuto) {
    env.gain.reset();
    connect_and_publish();
    const auto names = names_of(p());
    EXPECT_EQ(std::count(names.begin(), names.end(), "GainAuto"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "GainAutoUpperLimit"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "ExposureAuto"), 1);
    EXPECT_EQ(names.size(), 32u);
    set_e("GainAuto", "Off");
    EXPECT_EQ(e.code(), 10);
}

TEST_F(SoftwareProperties, AvailabilityFollowsConnectionAndPath) {
    connect_and_publish();
    EXPECT_EQ(names_of(p()).size(), 35u);

    // Streaming on a path with a colour matrix: the gains are locked until enabled.
    img::transform_params_support support{};
    support.color_matrix = true;
    // Colour matrix support makes the gains available, but they stay locked until
    // ColorTransformationEnable is set.
    stream(support);
    gobj<OvixPropertyBase> gain(
        ovix_property_provider_get_ovix_property(p(), "ColorTransformation_Value_Gain11", nullptr));
    ASSERT_NE(gain, nullptr);
    EXPECT_TRUE(ovix_property_base_is_available(gain.get(), e.out()));
    EXPECT_TRUE(ovix_property_base_is_locked(gain.get(), e.out()));
    ovix_property_provider_set_boolean(p(), "ColorTransformationEnable", TRUE, e.out());
    EXPECT_FALSE(ovix_property_base_is_locked(gain.get(), e.out()));
    // Paths without saturation support: listed but not available.
    gobj<OvixPropertyBase> sat(
        ovix_property_provider_get_ovix_property(p(), "Saturation", nullptr));
    // This support value leaves saturation and white balance unsupported, so those rows are listed
    // but report unavailable.
    EXPECT_FALSE(ovix_property_base_is_available(sat.get(), e.out()));
    gobj<OvixPropertyBase> wb(
        ovix_property_provider_get_ovix_property(p(), "BalanceWhiteRed", nullptr));
    EXPECT_FALSE(ovix_property_base_is_available(wb.get(), e.out()));

    // Disconnected: only the camera-driven automatics stay implemented.
    test_support::provider_of(p()).clear_list();
    engine->disconnect();
    test_support::provider_of(p()).create_list(engine.get());
    const auto names = names_of(p());
    EXPECT_EQ(names.size(), 14u);
    EXPECT_EQ(names.front(), "ExposureAuto");
    EXPECT_EQ(names.back(), "BalanceWhiteBlue");

    // A camera that keeps hue for itself.
    test_support::provider_of(p()).clear_list();
    // A control marked not_offered removes just that row, 35 - 1 = 34.
    env.ctrl_hue = ovixvarnis::software_control_add::not_offered;
    connect_and_publish();
    const auto connected = names_of(p());
    EXPECT_EQ(std::count(connected.begin(), connected.end(), "Hue"), 0);
    EXPECT_EQ(connected.size(), 34u);
}

TEST_F(SoftwareProperties, HeldObjectsFailAfterTheDeviceClosed) {
    connect_and_publish();
    // The raw pointer is not wrapped in gobj, so it survives the list being cleared and must be
    // unreffed by hand.
    OvixPropertyBase* hue = ovix_property_provider_get_ovix_property(p(), "Hue", e.out());
    ASSERT_NE(hue, nullptr);
    test_support::provider_of(p()).clear_list();
    engine->disconnect();

    // A held object whose device is closed fails with code 21 and returns -1 instead of a value,
    // while its name stays readable.
    EXPECT_EQ(ovix_property_float_get_value(OVIX_PROPERTY_FLOAT(hue), e.out()), -1.0);
    EXPECT_EQ(e.code(), 21);
    EXPECT_EQ(e.message(), "Error: device-closed");
    ovix_property_float_set_value(OVIX_PROPERTY_FLOAT(hue), 10.0, e.out());
    EXPECT_EQ(e.code(), 21);
    EXPECT_STREQ(ovix_property_base_get_name(hue), "Hue");
    g_object_unref(hue);
    // After disconnecting, the engine reads Hue as 0.
    EXPECT_DOUBLE_EQ(engine->get_property(varnis_prop::Hue).as_double(), 0.0);
}

// Structure fields go through the same checked writes. Failures are reported through the callback,
// and the other fields are still applied, including clamping.
TEST_F(SoftwareProperties, InitStructureTakesTheSameCheckedWrites) {
    connect_and_publish();
    GstStructure* s = gst_structure_from_string(
        "init,Hue=270.0,Gamma=-5.0,Saturation=(int)50,Unknown=1,Contrast=abc,GainAuto=Off,"
        "ExposureAuto=continuous,Denoise=(int)100,PolarizationVisualizationMode=(int)2",
        nullptr);
    ASSERT_NE(s, nullptr);
    std::vector<std::pair<std::string, int>> reports;
    ovixprop1_gobj::apply_properties(p(), *s,
                                     [&](const GError& err, const std::string& name,
                                         const GValue*) { reports.emplace_back(name, err.code); });
    gst_structure_free(s);
    // Only three reports come back: an unknown name gives 10, text for an integer gives 15, and a
    // wrongly cased entry gives 13. The integer Saturation=50 is accepted for a float row.
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, int>>{
                           {"Unknown", 10}, {"Contrast", 15}, {"ExposureAuto", 13}}));
    EXPECT_DOUBLE_EQ(get_f("Hue"), 180.0);
    EXPECT_NEAR(get_f("Gamma"), 0.01, 1e-6);
    EXPECT_FLOAT_EQ(engine->transform_params_copy().saturation, 0.5f);
    EXPECT_EQ(get_i("Denoise"), 25);
    EXPECT_EQ(get_e("GainAuto"), "Off");
    EXPECT_EQ(get_e("ExposureAuto"), "Continuous");
    // An integer for an enumeration selects by position, so 2 selects AoLP.
    EXPECT_EQ(get_e("PolarizationVisualizationMode"), "AoLP");
}

TEST_F(SoftwareProperties, SerialisedValuesApplyToAnotherEngine) {
    // Enabling every support flag on both engines makes every row available, so each serialised
    // field can be applied.
    img::transform_params_support all{true, true, true, true, true, true, true, true, true, true};
    connect_and_publish();
    stream(all);
    set_f("Hue", -30.0);
    set_i("Contrast", 12);
    set_e("BalanceWhiteAuto", "Off");
    set_f("BalanceWhiteRed", 1.5);
    ovix_property_provider_set_boolean(p(), "ColorTransformationEnable", TRUE, e.out());
    set_f("ColorTransformation_Value_Gain01", 0.25);
    GstStructure* s = gst_structure_new_empty("ovixvarnis");
    ovixprop1_gobj::serialize_properties(p(), *s);
    // One field per listed row. Integer rows are written as 64-bit integers.
    EXPECT_EQ(gst_structure_n_fields(s), 35);
    EXPECT_EQ(gst_structure_get_field_type(s, "Contrast"), G_TYPE_INT64);

    ovixvarnis::varnis_environment env2;
    fill_full_environment(env2);
    // A second engine, connected and streaming like the first, receives the values through its own
    // provider.
    ovixvarnis::VarnisImpl other(env2);
    other.connect_to_camera(env2);
    other.enter_streaming(all, 30.0);
    test_support::gobj<OvixPropertyProvider> obj2(test_support::make_provider_object());
    test_support::provider_of(obj2.get()).create_list(&other);
    std::vector<std::string> failed;
    ovixprop1_gobj::apply_properties(obj2.get(), *s,
                                     [&](const GError& err, const std::string& n, const GValue*) {
                                         failed.push_back(n + ": " + err.message);
                                     });
    gst_structure_free(s);
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_NEAR(other.get_property(varnis_prop::Hue).as_double(), -30.0, 1e-4);
    EXPECT_EQ(other.get_property(varnis_prop::Contrast).as_int(), 12);
    // "Off" is entry 0 of BalanceWhiteAuto.
    EXPECT_EQ(other.get_property(varnis_prop::BalanceWhiteAuto).as_int(), 0);
    EXPECT_DOUBLE_EQ(other.get_property(varnis_prop::BalanceWhiteRed).as_double(), 1.5);
    EXPECT_DOUBLE_EQ(other.get_property(varnis_prop::ColorTransformation_Value_Gain01).as_double(),
                     0.25);
    // The provider's list is withdrawn while other, which it was created from, is still alive.
    test_support::provider_of(obj2.get()).clear_list();
}

// Four clients write, read and enumerate while the main thread withdraws and republishes the list
// 50 times.
TEST_F(SoftwareProperties, ConcurrentClientsAndRepublishing) {
    connect_and_publish();
    // A client whose first write meets a withdrawn list may still read the value before it, so
    // the test starts from a value every successful read must agree with.
    set_f("Hue", 180.0);
    std::vector<std::thread> clients;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            for (int n = 0; n < 300; ++n) {
                GError* err = nullptr;
                // Odd passes write +400 and even passes write -400; both are clamped to ±180, so
                // any successful read must have magnitude 180.
                const double hue = (n % 2 ? 1 : -1) * 400.0;
                ovix_property_provider_set_float(p(), "Hue", hue, &err);
                g_clear_error(&err);
                const double read = ovix_property_provider_get_float(p(), "Hue", &err);
                if (err == nullptr) {
                    if (std::fabs(read) != 180.0) {
                        ++failures;
                    }
                } else if (err->code != 20 && err->code != 21) {
                    ++failures;
                }
                g_clear_error(&err);
                // Contrast writes stay inside -64..255; for example thread 3 writes 30 to 34.
                // Their errors are discarded.
                ovix_property_provider_set_integer(p(), "Contrast", t * 10 + n % 5, &err);
                g_clear_error(&err);
                const char* mode =
                    ovix_property_provider_get_enumeration(p(), "BalanceWhiteAuto", &err);
                // A successful enumeration read must never return null.
                if (err == nullptr && mode == nullptr) {
                    ++failures;
                }
                g_clear_error(&err);
            }
        });
    }
    for (int n = 0; n < 50; ++n) {
        test_support::provider_of(p()).clear_list();
        test_support::provider_of(p()).create_list(engine.get());
        std::this_thread::yield();
    }
    for (auto& c : clients) {
        c.join();
    }
    EXPECT_EQ(failures.load(), 0);
    // Once all clients have joined, the last write wins, so Hue is either +180 or -180.
    EXPECT_EQ(std::fabs(get_f("Hue")), 180.0);
}
