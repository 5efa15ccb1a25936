// The camera property scan and the typed camera interfaces, against a simulated camera and the
// stream element's software properties.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera_test_support.h"
#include "helper/text.h"
#include "imagesource/ovix_imagesource.h"
#include "imagesource/ovix_property.h"
#include "log_capture.h"

using namespace zor_imagesource;
using camera_test::ScopedCameras;

namespace {

// True when any captured line holds the text anywhere, so a check like "Unknown Property ->
// Name:'SensorWidth'" matches whatever prefix or suffix the log adds; an empty vector gives false.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

} // namespace

class CameraProperties : public ::testing::Test {
protected:
    // The simulated camera must exist before open, which finds it by the name "model - usb
    // (serial)" built from the first two fields of its description; the provider is taken from the
    // source element only after open has built that element.
    void SetUp() override {
        camera_test::ensure_camera_lib();
        SKIP_WITHOUT_VARNIS();
        // With the device facts, whose names the property table leaves out.
        cams = std::make_unique<ScopedCameras>("TST-E,1009,usb,bggr@320x240@30,device-info");
        src = std::make_shared<ovix_imagesource>();
        src->open(std::wstring(L"TST-E - usb (1009)"));
        provider = OVIX_PROPERTY_PROVIDER(src->source_element());
    }

    // Releases the image source before the simulated cameras it opened.
    void TearDown() override {
        src.reset();
        cams.reset();
    }

    // find_interface hands back a weak pointer; locking it and casting gives null when nothing
    // matches, the interface has expired or it has another concrete type, so each caller checks
    // the result before use.
    template <class T>
    std::shared_ptr<T> find(property_item_type item, property_element_type element,
                            property_interface_type kind) {
        return std::dynamic_pointer_cast<T>(src->find_interface(item, element, kind).lock());
    }

    // Linear search of the current tree by exact item name; it returns the first match or null and
    // starts no scan of its own.
    std::shared_ptr<property_item> item_named(const std::string& name) {
        for (const auto& item : src->property_items) {
            if (item->name == name) {
                return item;
            }
        }
        return nullptr;
    }

    // Refreshes come every 100 ms; the limit (a minute at least) only ends a failing test.
    static bool wait_refreshes(ovix_property_interface& itf, int n) {
        for (int i = 0; i < 2400 && itf.refresh_count() < n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return itf.refresh_count() >= n;
    }

    // Owns the simulated camera for the whole test.
    std::unique_ptr<ScopedCameras> cams;
    std::shared_ptr<ovix_imagesource> src;
    // Raw pointer to the source element's property provider, used to read and write camera values
    // past the interfaces' caches; it is only meaningful while src is open.
    OvixPropertyProvider* provider = nullptr;
};

TEST_F(CameraProperties, TreeFollowsTheCameraThenTheStreamElement) {
    std::vector<std::string> names;
    // properties() yields weak pointers, each locked here while src keeps the tree alive.
    for (const auto& weak : src->properties()) {
        names.push_back(weak.lock()->name);
    }

    // The camera's items in the order it lists its properties; Zoom is not available.
    const std::vector<std::string> camera_items = {
        "Exposure",     "Gain", "BlackLevel", "WhiteBalance", "ClaimBalanceWhiteSoftware",
        "ClaimHDRGain", "HDR",  "TriggerMode"};
    // Checked first so that begin() + camera_items.size() stays inside names.
    ASSERT_GE(names.size(), camera_items.size());
    // Compares the whole prefix, so order matters as well as membership.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + camera_items.size()),
              camera_items);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Zoom"), 0);

    // The stream element's software properties join the tree after the camera's.
    std::string all;
    // The joined names serve only as the failure message below.
    for (const auto& n : names) {
        all += n + " ";
    }
    for (const char* software : {"Saturation", "Hue", "Gamma", "ToneMapping", "ColorMatrix"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), software), names.end())
            << software << " in " << all;
    }

    // Elements of an item by ascending type: Auto before Value before limits.
    auto exposure = item_named("Exposure");
    ASSERT_TRUE(exposure);
    EXPECT_EQ(exposure->category, "Exposure");
    // Each neighbouring pair must be strictly ascending, which also rules out two elements of one
    // type; an item with zero or one element passes trivially.
    for (std::size_t i = 1; i < exposure->elements.size(); ++i) {
        EXPECT_LT(static_cast<int>(exposure->elements[i - 1]->type),
                  static_cast<int>(exposure->elements[i]->type));
    }
    EXPECT_EQ(exposure->elements.front()->name, "ExposureAuto");
    EXPECT_EQ(exposure->elements[1]->name, "ExposureTime");

    // The camera's and the element's "ExposureAuto" share one element.
    auto auto_element = exposure->find_element(property_element_type::Auto).lock();
    ASSERT_TRUE(auto_element);
    // At least one rather than an exact count, since both the camera and the stream element
    // contribute to this element.
    EXPECT_GE(auto_element->interfaces.size(), 1u);

    // Trigger: the command joins as a push interface.
    auto trigger = item_named("TriggerMode");
    ASSERT_TRUE(trigger);
    auto software = trigger->find_element(property_element_type::SoftwareTrigger).lock();
    ASSERT_TRUE(software);
    // Exactly one interface, and it must be the push kind.
    ASSERT_EQ(software->interfaces.size(), 1u);
    EXPECT_EQ(software->interfaces[0]->type, property_interface_type::type_push);
}

TEST_F(CameraProperties, SensorSizeStaysOutOfTheGainAndUnknownNamesAreLogged) {
    // Capture starts before the scan so that its unknown-name messages are recorded.
    LogCapture log;
    src->init_properties();
    auto gain = item_named("Gain");
    ASSERT_TRUE(gain);
    auto value = gain->find_element(property_element_type::Value).lock();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->name, "Gain");
    // A single interface on the Gain value shows that the sensor size attached nothing to it.
    EXPECT_EQ(value->interfaces.size(), 1u);

    const auto lines = log.lines();
    EXPECT_TRUE(contains(lines, "Unknown Property -> Name:'SensorWidth'"));
    EXPECT_TRUE(contains(lines, "Unknown Property -> Name:'DeviceUserID'"));
    // Passes when the name is either logged as unknown or never appears at all, so a camera
    // without this property also passes.
    EXPECT_TRUE(contains(lines, "Unknown Property -> Name:'PolarizationVisualizationMode'") ||
                !contains(lines, "PolarizationVisualizationMode"));
    // The name must appear nowhere in the log, not even as unknown.
    EXPECT_FALSE(contains(lines, "DeviceTemperature")) << "hidden properties are skipped silently";
}

// The stand-in's cameras offer the names of the property table and nothing else, so that a scan
// logs nothing for them; only a camera with its device facts logs those.
TEST(CameraPropertyNames, TheStandInsCamerasOfferOnlyNamesOfTheTable) {
    camera_test::ensure_camera_lib();
    SKIP_WITHOUT_VARNIS();
    for (const char* camera : {"TST-A,1101,usb,bggr@320x240@30,lens",
                               "TST-B,1102,usb,GRAY8@320x240@30,manual-lens,no-auto",
                               "TST-C,1103,usb,YUY2@320x240@30,no-auto"}) {
        ScopedCameras cams(camera);
        const std::string text(camera);
        // For "TST-A,1101,usb,..." model is "TST-A" and serial is the four characters after the
        // first comma, "1101", giving the name "TST-A - usb (1101)".
        const std::string model = text.substr(0, text.find(','));
        const std::string serial = text.substr(model.size() + 1, 4);
        auto src = std::make_shared<ovix_imagesource>();
        src->open(helper::utf8_to_wstring(model + " - usb (" + serial + ")"));
        // Created after open, so only messages from this explicit scan are checked.
        LogCapture log;
        src->init_properties();
        // A non-empty tree makes the silent log meaningful rather than the result of an empty
        // scan.
        EXPECT_FALSE(src->property_items.empty()) << camera;
        EXPECT_FALSE(contains(log.lines(), "Unknown Property")) << camera << "\n" << log.text();
    }
}

TEST_F(CameraProperties, ScanningAgainGivesTheSameTree) {
    // Flattens the tree into one "item/element/interface count" string per element, such as
    // "Gain/Gain/1", so order and counts are compared together.
    auto shape = [&] {
        std::vector<std::string> out;
        for (const auto& item : src->property_items) {
            for (const auto& element : item->elements) {
                out.push_back(item->name + "/" + element->name + "/" +
                              std::to_string(element->interfaces.size()));
            }
        }
        return out;
    };
    // Builds the tree through the public accessor before the first snapshot; init_properties then
    // scans again over it.
    src->properties();
    const auto first = shape();
    src->init_properties();
    EXPECT_EQ(shape(), first);
    // Guards against two empty snapshots comparing equal.
    EXPECT_FALSE(first.empty());
}

TEST_F(CameraProperties, ExposureIsShownInSecondsAndWrittenInMicroseconds) {
    auto exposure = find<ovix_exposure_abs_wrapper_interface>(property_item_type::Exposure,
                                                              property_element_type::Value,
                                                              property_interface_type::type_abs);
    ASSERT_TRUE(exposure);
    // The camera holds 10000 µs, shown as 0.01 s; the minimum of 20 µs becomes 20 / 1000000 s.
    EXPECT_FLOAT_EQ(exposure->get_value(), 0.01f);
    EXPECT_FLOAT_EQ(exposure->get_minimum(), 20.0f / 1000000.0f);
    EXPECT_FLOAT_EQ(exposure->get_maximum(), 4.0f);
    EXPECT_EQ(exposure->get_unit(), "sec");
    EXPECT_FALSE(exposure->linear_scale);

    int changes = 0;
    exposure->before_change = [&](property_interface&) { ++changes; };
    exposure->set_value(0.02f);
    // 0.02 s reaches the camera as 20000 µs, and the before_change hook has fired once.
    EXPECT_DOUBLE_EQ(ovix_property_provider_get_float(provider, "ExposureTime", nullptr), 20000.0);
    EXPECT_EQ(changes, 1);

    // 0.0200004 s is 20000.4 µs, less than one microsecond from the current 20000, so no hook
    // fires and the camera value stays.
    exposure->set_value(0.0200004f); // below one microsecond: nothing happens
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(ovix_property_provider_get_float(provider, "ExposureTime", nullptr), 20000.0);

    exposure->set_value(0.020001f); // one microsecond more reaches the camera
    EXPECT_EQ(changes, 2);
    // 0.020001 s is 20001 µs; float rounding of the seconds value is why a tolerance is used.
    EXPECT_NEAR(ovix_property_provider_get_float(provider, "ExposureTime", nullptr), 20001.0, 0.01);

    // The limits are exposure times as well; the reference is a plain number.
    EXPECT_TRUE(find<ovix_exposure_abs_wrapper_interface>(property_item_type::Exposure,
                                                          property_element_type::AutoMaxValue,
                                                          property_interface_type::type_abs));
    // The reference is checked through the range interface rather than the exposure wrapper, so it
    // is not converted to seconds.
    EXPECT_TRUE(find<ovix_range_interface>(property_item_type::Exposure,
                                           property_element_type::AutoReference,
                                           property_interface_type::type_range));
}

TEST_F(CameraProperties, RangeAndAbsWriteThroughAndSkipUnchangedValues) {
    auto reference = find<ovix_range_interface>(property_item_type::Exposure,
                                                property_element_type::AutoReference,
                                                property_interface_type::type_range);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->get_minimum(), 0);
    EXPECT_EQ(reference->get_maximum(), 255);
    EXPECT_EQ(reference->get_stepsize(), 1);
    int changes = 0;
    int after = 0;
    reference->before_change = [&](property_interface&) { ++changes; };
    reference->after_change = [&](property_interface&) { ++after; };
    // Writing back the current value triggers neither hook.
    reference->set_value(reference->get_value());
    EXPECT_EQ(changes, 0);
    // A real change runs before_change and after_change once each and updates both the cache and
    // the camera.
    reference->set_value(120);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(reference->get_value(), 120);
    EXPECT_EQ(ovix_property_provider_get_integer(provider, "ExposureAutoReference", nullptr), 120);

    auto gain = find<ovix_abs_interface>(property_item_type::Gain, property_element_type::Value,
                                         property_interface_type::type_abs);
    ASSERT_TRUE(gain);
    EXPECT_TRUE(gain->linear_scale);
    EXPECT_FLOAT_EQ(gain->get_maximum(), 48.0f);
    gain->set_value(12.0f);
    EXPECT_DOUBLE_EQ(ovix_property_provider_get_float(provider, "Gain", nullptr), 12.0);
    // A refused write keeps the cache.
    gain->set_value(1000.0f);
    EXPECT_FLOAT_EQ(gain->get_value(), 12.0f);
}

TEST_F(CameraProperties, ListChangeRefreshesTheItemFiveTimes) {
    auto mode = find<ovix_list_interface>(property_item_type::Exposure, property_element_type::Auto,
                                          property_interface_type::type_list);
    auto exposure = find<ovix_exposure_abs_wrapper_interface>(property_item_type::Exposure,
                                                              property_element_type::Value,
                                                              property_interface_type::type_abs);
    ASSERT_TRUE(mode);
    ASSERT_TRUE(exposure);
    // Only the two listed strings are valid choices for this element.
    EXPECT_EQ(mode->get_values(), (std::vector<std::string>{"Off", "Continuous"}));
    EXPECT_TRUE(exposure->available());

    {
        // Scoped so that only the rejected write's warning is captured.
        LogCapture log;
        const auto before = mode->get_value();
        // A value outside get_values() is logged as a warning and leaves the selection unchanged.
        mode->set_value("Sometimes");
        EXPECT_EQ(mode->get_value(), before);
        EXPECT_TRUE(contains(log.lines(),
                             "warning|invalid value in cam_list_interface::set_value: Sometimes"));
    }

    mode->set_value("Continuous");
    EXPECT_STREQ(ovix_property_provider_get_enumeration(provider, "ExposureAuto", nullptr),
                 "Continuous");
    // Switching to automatic exposure makes the exposure time unavailable at once, before any
    // refresh.
    EXPECT_FALSE(exposure->available()) << "the exposure time is locked under automatic exposure";
    // Waits for the five refreshes that the list change starts.
    ASSERT_TRUE(wait_refreshes(*mode, 5));
    // 250 ms spans more than two 100 ms refresh periods, so a sixth run would show up in the
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(mode->refresh_count(), 5) << "the series ends after five runs";

    {
        // Writing a locked property logs it and leaves the decision to the camera.
        LogCapture log;
        const float before = exposure->get_value();
        exposure->set_value(before * 2.0f);
        // The write is only logged here; the camera keeps its value, and so does the cache.
        EXPECT_TRUE(contains(log.lines(), "error|Trying to write lockde property: Exposure Time"));
        EXPECT_FLOAT_EQ(exposure->get_value(), before);
    }
    // Puts exposure back under manual control before teardown.
    mode->set_value("Off");
}

TEST_F(CameraProperties, SwitchWritesAndDefaultsOfAutoElementsAreOn) {
    auto claim = find<ovix_switch_interface>(property_item_type::ClaimBalanceWhiteSoftware,
                                             property_element_type::Value,
                                             property_interface_type::type_switch);
    ASSERT_TRUE(claim);
    // The default is false while the current value is whatever the camera holds, so the test flips
    // the live value rather than assuming one.
    EXPECT_FALSE(claim->get_default());
    const bool flipped = !claim->get_value();
    claim->set_value(flipped);
    EXPECT_EQ(ovix_property_provider_get_boolean(provider, "ClaimBalanceWhiteSoftware", nullptr),
              flipped);
    EXPECT_EQ(claim->get_value(), flipped);
    // A switch change starts the same five-run refresh series as the list.
    EXPECT_TRUE(wait_refreshes(*claim, 5));

    // The stream element's highlight reduction is a switch of a Highlightreduction element.
    if (auto reduction = find<ovix_switch_interface>(property_item_type::Exposure,
                                                     property_element_type::Highlightreduction,
                                                     property_interface_type::type_switch)) {
        EXPECT_TRUE(reduction->get_default());
    }
}

TEST_F(CameraProperties, ClosingDuringARefreshIsSafe) {
    auto mode = find<ovix_list_interface>(property_item_type::Exposure, property_element_type::Auto,
                                          property_interface_type::type_list);
    ASSERT_TRUE(mode);
    // The test gives up its own reference so that nothing it holds keeps the interface alive
    // during the refresh.
    mode.reset();
    src->find_interface(property_item_type::Exposure, property_element_type::Auto,
                        property_interface_type::type_list);
    // The change to "Continuous" starts the refresh series through the generic list type.
    std::dynamic_pointer_cast<property_list>(src->find_interface(property_item_type::Exposure,
                                                                 property_element_type::Auto,
                                                                 property_interface_type::type_list)
                                                 .lock())
        ->set_value("Continuous");
    // 120 ms passes the first 100 ms refresh, so close happens while the series is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    src->close(); // drops the tree while the refresh runs; the camera's calls then fail
    // After close the tree is empty even though refreshes were still pending.
    EXPECT_TRUE(src->property_items.empty());
}

TEST_F(CameraProperties, UpdateReadsWhatTheCameraChangedByItself) {
    auto reference = find<ovix_range_interface>(property_item_type::Exposure,
                                                property_element_type::AutoReference,
                                                property_interface_type::type_range);
    auto exposure = find<ovix_exposure_abs_wrapper_interface>(property_item_type::Exposure,
                                                              property_element_type::Value,
                                                              property_interface_type::type_abs);
    auto gain = find<ovix_abs_interface>(property_item_type::Gain, property_element_type::Value,
                                         property_interface_type::type_abs);
    auto claim = find<ovix_switch_interface>(property_item_type::ClaimBalanceWhiteSoftware,
                                             property_element_type::Value,
                                             property_interface_type::type_switch);
    auto white =
        find<ovix_list_interface>(property_item_type::WhiteBalance, property_element_type::Auto,
                                  property_interface_type::type_list);
    // Checked together; any missing interface stops the test.
    ASSERT_TRUE(reference && exposure && gain && claim && white);
    ASSERT_EQ(white->get_value(), "Continuous");
    // The opposite of the current value, so that the direct write below is an observable change.
    const bool claimed = !claim->get_value();

    // Changed past the interfaces, as the camera's automatics and one-shot functions do: a
    // white balance "Once" ends at "Off" by itself.
    ovix_property_provider_set_integer(provider, "ExposureAutoReference", 200, nullptr);
    ovix_property_provider_set_float(provider, "ExposureTime", 13700.0, nullptr);
    ovix_property_provider_set_float(provider, "Gain", 6.5, nullptr);
    ovix_property_provider_set_boolean(provider, "ClaimBalanceWhiteSoftware", claimed, nullptr);
    ovix_property_provider_set_enumeration(provider, "BalanceWhiteAuto", "Once", nullptr);
    // 110 is the cached reference; get_value does not read the camera.
    EXPECT_EQ(reference->get_value(), 110) << "until asked, the cache answers";

    for (property_interface* itf : std::initializer_list<property_interface*>{
             reference.get(), exposure.get(), gain.get(), claim.get(), white.get()}) {
        // update() rereads each interface's value from the camera.
        itf->update();
    }
    EXPECT_EQ(reference->get_value(), 200);
    // 13700 µs read back becomes 0.0137 s.
    EXPECT_NEAR(exposure->get_value(), 0.0137f, 1e-7f);
    EXPECT_FLOAT_EQ(gain->get_value(), 6.5f);
    EXPECT_EQ(claim->get_value(), claimed);
    // The "Once" written above is read back as "Off".
    EXPECT_EQ(white->get_value(), "Off");
}

TEST_F(CameraProperties, LostCameraKeepsTheCachedValues) {
    auto gain = find<ovix_abs_interface>(property_item_type::Gain, property_element_type::Value,
                                         property_interface_type::type_abs);
    ASSERT_TRUE(gain);
    // Puts a known value into the cache before the camera goes away.
    gain->set_value(3.0f);
    // Asks the simulated camera to drop off, so later reads fail.
    g_signal_emit_by_name(src->source_element(), "sim-unplug");
    // Created after the unplug so that only the messages from the failed reread are checked.
    LogCapture log;
    // The failed read leaves 3.0 in the cache and logs the device-lost error.
    gain->update_values();
    EXPECT_FLOAT_EQ(gain->get_value(), 3.0f);
    EXPECT_TRUE(contains(log.lines(), "OVIX_ERROR_DEVICE_LOST"));
}
