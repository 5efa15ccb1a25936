// A device's saved state: properties, format and binning written as JSON, and loaded back in
// order, with bad, malformed or out-of-range values refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "imagesource/device_state.h"
#include "log_capture.h"
#include "property_fakes.h"

using namespace zor_imagesource;
using test_fakes::FakeSource;

using Lines = std::vector<std::string>;

namespace {

// Byte-wise prefix test for the captured log lines.
bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

TEST(DeviceStateSave, SourceWithoutPropertiesOrBinning) {
    FakeSource source;
    // A fake source with its defaults saves only its settings, rate 15.0 and its format name;
    // without binning offered no binning key is written.
    EXPECT_EQ(save_device_state(&source), R"js({
    "properties": {},
    "settings": {
        "framerate": 15.0,
        "videoformat": "RGB32 (640x480)"
    }
})js");
}

TEST(DeviceStateSave, PropertiesAndBinning) {
    FakeSource source;
    // build_tree gives the fake the Exposure and TriggerMode items seen in the expected text.
    source.build_tree = true;
    source.binning_available = true;
    source.binning = {2, 2, 1};
    source.rate = 7.5f;
    // Push-only elements are written as empty objects; keys in byte order; the 32-bit float
    // 0.01 is written as the double it widens to.
    EXPECT_EQ(save_device_state(&source), R"js({
    "properties": {
        "Exposure": {
            "ExposureAuto": {
                "PT_LIST": {
                    "value": "Off"
                }
            },
            "ExposureTime": {
                "PT_ABS": {
                    "value": 0.009999999776482582
                }
            }
        },
        "TriggerMode": {
            "TriggerDelay": {
                "PT_RANGE": {
                    "value": 12
                }
            },
            "TriggerMode": {
                "PT_SWITCH": {
                    "value": false
                }
            },
            "TriggerSoftware": {}
        }
    },
    "settings": {
        "binning": 4610,
        "framerate": 7.5,
        "videoformat": "RGB32 (640x480)"
    }
})js");
}

TEST(DeviceStateSave, BinningEncoding) {
    struct Case {
        BinningSkippingDesc mode;
        unsigned value;
    };
    // The expected values follow first + 256 * second + 4096 * third: {2, 2, 1} gives 2 + 512 +
    // 4096 = 4610 and {1, 4, 1} gives 1 + 1024 + 4096 = 5121; modes with no reduction, such as {1,
    // 1, 1}, {1, 1, 0} and {0, 1, 1}, are all written as 0.
    const Case cases[] = {{{1, 1, 1}, 0},          {{1, 1, 0}, 0},   {{0, 1, 1}, 0},
                          {{2, 2, 1}, 4610},       {{2, 2, 0}, 514}, {{2, 1, 0}, 258},
                          {{1, 4, 1}, 4096 + 1025}};
    for (const auto& c : cases) {
        FakeSource source;
        source.binning_available = true;
        source.binning = c.mode;
        const auto text = save_device_state(&source);
        // The trailing comma pins the whole number, so 514 cannot match the start of a longer
        // value.
        EXPECT_NE(text.find("\"binning\": " + std::to_string(c.value) + ","), std::string::npos)
            << c.mode.toString() << "\n"
            << text;
    }
}

TEST(DeviceStateLoad, SettingsInOrderAroundAStop) {
    FakeSource source;
    source.binning_available = true;
    source.running = true;
    // A running source is stopped once; binning, format and rate are applied in that order,
    // whatever the JSON order, and it is started again.
    load_device_state(
        R"js({"settings": {"binning": 4610, "videoformat": "BGGR8 (320x240)", "framerate": 30.0}})js",
        &source, true);
    // std::to_string of a float gives six decimals, 30.000000.
    EXPECT_EQ(source.log, (Lines{"stop", "binning=Binning 2x", "format=BGGR8 (320x240)",
                                 "framerate=" + std::to_string(30.0f), "start"}));
}

TEST(DeviceStateLoad, BinningDecoding) {
    struct Case {
        const char* stored;
        const char* applied; // nullptr: nothing applied
    };
    // 514 decodes back to Skipping 2x and 5121 to Binning 4x Vertical; a negative, a fraction or a
    // string applies nothing.
    const Case cases[] = {
        {"4610", "binning=Binning 2x"},
        {"514", "binning=Skipping 2x"},
        {"0", "binning=Binning Disabled"},
        {"258", "binning=Skipping 2x Horizontal"},
        {"5121", "binning=Binning 4x Vertical"},
        {"-3", nullptr},
        {"514.0", nullptr},
        {"\"514\"", nullptr},
    };
    for (const auto& c : cases) {
        FakeSource source;
        source.binning_available = true;
        // The stored text is spliced in unquoted, so each case's string is a raw JSON value: 514.0
        // is a float and "514" a string.
        load_device_state(std::string(R"({"settings": {"binning": )") + c.stored + "}}", &source,
                          true);
        EXPECT_EQ(source.log, c.applied ? Lines{c.applied} : Lines{}) << c.stored;
    }
    // Without binning available the stored value is ignored.
    FakeSource plain;
    load_device_state(R"({"settings": {"binning": 4610}})", &plain, true);
    EXPECT_TRUE(plain.log.empty());
}

TEST(DeviceStateLoad, MembersOfAnotherTypeAreSkipped) {
    FakeSource source;
    // An integer frame rate and a numeric format are skipped: each setting needs its own JSON
    // type, 30.0 but not 30.
    load_device_state(R"({"settings": {"framerate": 30, "videoformat": 5}})", &source, true);
    EXPECT_TRUE(source.log.empty());
    load_device_state(R"({"settings": {"framerate": 30.0}})", &source, true);
    EXPECT_EQ(source.log, Lines{"framerate=" + std::to_string(30.0f)});
}

TEST(DeviceStateLoad, WithoutFormatLeavesSettingsAlone) {
    FakeSource source;
    source.build_tree = true;
    // With false as the last argument only properties are applied; format and rate keep the fake's
    // defaults.
    load_device_state(R"({"settings": {"videoformat": "X", "framerate": 30.0},
                          "properties": {"TriggerMode": {"TriggerMode": {"PT_SWITCH": {"value": true}}}}})",
                      &source, false);
    EXPECT_EQ(source.log, Lines{"TriggerMode=1"});
    EXPECT_EQ(source.format_name, "RGB32 (640x480)");
    EXPECT_EQ(source.rate, 15.0f);

    source.log.clear();
    // load_device_videoformat does the opposite: settings only, the TriggerMode property is not
    // touched.
    load_device_videoformat(R"({"settings": {"videoformat": "X", "framerate": 30.0},
                                "properties": {"TriggerMode": {"TriggerMode": {"PT_SWITCH": {"value": false}}}}})",
                            &source);
    EXPECT_EQ(source.log, (Lines{"format=X", "framerate=" + std::to_string(30.0f)}));
}

TEST(DeviceStateLoad, AutomaticModeBeforeValueAndTypesChecked) {
    FakeSource source;
    source.build_tree = true;
    load_device_state(R"({"properties": {
        "Exposure": {"ExposureTime": {"PT_ABS": {"value": 0.5}},
                     "ExposureAuto": {"PT_LIST": {"value": "Continuous"}}},
        "TriggerMode": {"TriggerDelay": {"PT_RANGE": {"value": 40}},
                        "TriggerSoftware": {"PT_PUSH": {"value": 1}},
                        "TriggerMode": {"PT_SWITCH": {"value": true}}},
        "Gain": {"GainRaw": {"PT_RANGE": {"value": 3}}}}})",
                      &source, true);
    // ExposureAuto is applied before ExposureTime and TriggerMode before TriggerDelay, though the
    // JSON lists them the other way; the push element and Gain, absent from the tree saved above,
    // apply nothing.
    EXPECT_EQ(source.log, (Lines{"ExposureAuto=Continuous", "ExposureTime=" + std::to_string(0.5f),
                                 "TriggerMode=1", "TriggerDelay=40"}));

    // Values of the wrong JSON type are ignored: an integer for an abs value, a float for a range,
    // a number for a switch.
    source.log.clear();
    load_device_state(R"({"properties": {
        "Exposure": {"ExposureTime": {"PT_ABS": {"value": 5}}},
        "TriggerMode": {"TriggerDelay": {"PT_RANGE": {"value": 41.0}},
                        "TriggerMode": {"PT_SWITCH": {"value": 0}}}}})",
                      &source, true);
    EXPECT_TRUE(source.log.empty());
    load_device_state(
        R"({"properties": {"Exposure": {"ExposureTime": {"PT_ABS": {"value": 5.0}}}}})", &source,
        true);
    // The same exposure written as 5.0 is taken.
    EXPECT_EQ(source.log, Lines{"ExposureTime=" + std::to_string(5.0f)});
}

TEST(DeviceStateLoad, RangeOnlyWhenAvailable) {
    FakeSource source;
    source.build_tree = true;
    source.properties();
    // An element marked unavailable is skipped without being set.
    source.trigger_delay->is_available = false;
    load_device_state(
        R"({"properties": {"TriggerMode": {"TriggerDelay": {"PT_RANGE": {"value": 40}}}}})",
        &source, false);
    EXPECT_TRUE(source.log.empty());
}

TEST(DeviceStateLoad, RoundTrip) {
    FakeSource saved;
    saved.build_tree = true;
    saved.binning_available = true;
    saved.properties();
    saved.exposure_time->value = 0.25f;
    saved.exposure_auto->value = "Continuous";
    saved.trigger_mode->value = true;
    saved.trigger_delay->value = -7;
    saved.binning = {4, 2, 0};
    // 0.01f is saved as the double it widens to, so reading it back gives the same float.
    saved.rate = 0.01f;
    saved.format_name = "MONO8 (100x50)";
    const auto text = save_device_state(&saved);

    FakeSource loaded;
    loaded.build_tree = true;
    loaded.binning_available = true;
    // loaded starts from the fake's defaults, so each value checked below must come from text.
    load_device_state(text, &loaded, true);
    EXPECT_EQ(loaded.exposure_time->value, 0.25f);
    EXPECT_EQ(loaded.exposure_auto->value, "Continuous");
    EXPECT_TRUE(loaded.trigger_mode->value);
    EXPECT_EQ(loaded.trigger_delay->value, -7);
    EXPECT_EQ(loaded.binning.toString(), "Skipping 2x Vertical 4x Horizontal");
    EXPECT_EQ(loaded.rate, 0.01f);
    EXPECT_EQ(loaded.format_name, "MONO8 (100x50)");
    // Saving the loaded source reproduces the text byte for byte.
    EXPECT_EQ(save_device_state(&loaded), text);
}

TEST(DeviceStateLoad, MalformedTextAppliesNothingAndWarns) {
    FakeSource source;
    source.build_tree = true;
    source.running = true;
    LogCapture capture;
    // The text is cut off inside properties, so parsing fails before anything is applied: the
    // running source is not even stopped.
    load_device_state(R"({"settings": {"framerate": 30.0}, "properties": {"TriggerMode": )",
                      &source, true);
    EXPECT_TRUE(source.log.empty());
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(starts_with(lines[0], "warning|Failed to load properties. what(): ")) << lines[0];

    // A failure in load_device_state is logged as a warning, one in load_device_videoformat as an
    // error.
    load_device_videoformat("{not json", &source);
    EXPECT_TRUE(source.log.empty());
    // Both failures are kept in the same capture, in order.
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_TRUE(starts_with(capture.lines()[1], "error|Failed to load video format. what(): "))
        << capture.lines()[1];
}

TEST(DeviceStateLoad, EmptyAndNonObjectTextsDoNothingSilently) {
    FakeSource source;
    source.build_tree = true;
    LogCapture capture;
    // Empty text, an array and a bare number apply nothing and log nothing.
    load_device_state("", &source, true);
    load_device_state(R"([{"settings": {"framerate": 30.0}}])", &source, true);
    load_device_state("42", &source, false);
    load_device_videoformat("", &source);
    EXPECT_TRUE(source.log.empty());
    EXPECT_TRUE(capture.lines().empty());
}

TEST(DeviceStateLoad, OneBadPropertyIsSkippedWithAWarning) {
    FakeSource source;
    source.build_tree = true;
    LogCapture capture;
    // ExposureAuto's PT_LIST holds an array instead of an object and TriggerMode is a bare number;
    // both are skipped with warnings while ExposureTime still applies.
    load_device_state(R"({"properties": {
        "Exposure": {"ExposureAuto": {"PT_LIST": ["Continuous"]},
                     "ExposureTime": {"PT_ABS": {"value": 2.0}}},
        "TriggerMode": 7}})",
                      &source, true);
    EXPECT_EQ(source.log, Lines{"ExposureTime=" + std::to_string(2.0f)});
    const auto lines = capture.lines();
    ASSERT_GE(lines.size(), 2u); // the list value, then each trigger interface
    for (const auto& line : lines) {
        EXPECT_TRUE(starts_with(line, "warning|Failed to load property. what(): ")) << line;
    }
}

TEST(DeviceStateLoad, RefusedFormatStopsSettingsButNotProperties) {
    FakeSource source;
    source.build_tree = true;
    source.running = true;
    LogCapture capture;
    // The outcome reports the refused format and no refused rate, since the rate was never tried.
    const video_settings_outcome outcome = load_device_state(
        R"({"settings": {"videoformat": "refused", "framerate": 30.0},
                          "properties": {"TriggerMode": {"TriggerMode": {"PT_SWITCH": {"value": true}}}}})",
        &source, true);
    // Stopped for the settings, the frame rate not applied, not restarted; properties applied.
    EXPECT_EQ(source.log, (Lines{"stop", "TriggerMode=1"}));
    EXPECT_FALSE(source.running);
    EXPECT_TRUE(outcome.format_refused);
    EXPECT_FALSE(outcome.refused_rate);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "warning|Failed to load video format. what(): format refused");

    source.log.clear();
    load_device_videoformat(R"({"settings": {"videoformat": "refused"}})", &source);
    ASSERT_EQ(capture.lines().size(), 2u);
    // The same refusal through load_device_videoformat is logged as an error instead of a warning.
    EXPECT_EQ(capture.lines()[1], "error|Failed to load video format. what(): format refused");
}

// A rate the restored format does not offer costs only the rate: the format stays in effect,
// the source runs again, the properties are applied, and the caller learns the rate asked for.
TEST(DeviceStateLoad, RefusedFrameRateKeepsTheFormat) {
    FakeSource source;
    source.build_tree = true;
    source.running = true;
    // The fake is set to refuse the rate 60; its refusal is logged as a warning carrying the
    // exception text.
    source.refused_rate = 60.0f;
    LogCapture capture;
    const video_settings_outcome outcome = load_device_state(
        R"js({"settings": {"videoformat": "BGGR16 (1920x1080)", "framerate": 60.0},
            "properties": {"TriggerMode": {"TriggerMode": {"PT_SWITCH": {"value": true}}}}})js",
        &source, true);
    // Properties come after the restart here, whereas a refused format in the previous test left
    // the source stopped.
    EXPECT_EQ(source.log, (Lines{"stop", "format=BGGR16 (1920x1080)", "start", "TriggerMode=1"}));
    EXPECT_TRUE(source.running);
    EXPECT_FALSE(outcome.format_refused);
    ASSERT_TRUE(outcome.refused_rate);
    EXPECT_FLOAT_EQ(*outcome.refused_rate, 60.0f);
    EXPECT_EQ(capture.lines(),
              Lines{"warning|Failed to load frame rate. what(): fps value not valid"});

    // Nothing refused: nothing to report.
    const video_settings_outcome applied = load_device_state(
        R"js({"settings": {"videoformat": "BGGR16 (1920x1080)", "framerate": 30.0}})js", &source,
        true);
    // After a load with nothing refused, neither report field is set and the fake holds 30.
    EXPECT_FALSE(applied.format_refused);
    EXPECT_FALSE(applied.refused_rate);
    EXPECT_FLOAT_EQ(source.rate, 30.0f);
}

// A binning or frame rate the source cannot take costs only itself: the stored format is still
// applied (a refused binning leaves it to be found in the current one), a running source runs
// again, and the caller learns what was refused. A state without a format applies none.
TEST(DeviceStateLoad, ARefusedBinningOrRateKeepsTheStoredFormat) {
    struct Case {
        const char* what;
        const char* settings;
        bool refuses_binning;
        Lines applied;
        bool format_applied;
        std::optional<double> refused_rate;
        const char* message; // the one warning logged, if any
    };
    const std::string bggr16 = "format=BGGR16 (1920x1080)";
    const std::string rate30 = "framerate=" + std::to_string(30.0f);
    // 1e308 and -1e39 lie beyond a float's range of about plus or minus 3.4e38; a refused binning
    // or one that decodes to no mode costs only the binning; a state without a format applies the
    // rate alone. In every case the running source is started again.
    const Case cases[] = {
        {"a rate no float holds",
         R"js({"videoformat": "BGGR16 (1920x1080)", "framerate": 1e308})js",
         false,
         {"stop", bggr16, "start"},
         true,
         1e308,
         "warning|Failed to load frame rate. what(): framerate 1e+308 is out of range"},
        {"a rate below the float range",
         R"js({"videoformat": "BGGR16 (1920x1080)", "framerate": -1e39})js",
         false,
         {"stop", bggr16, "start"},
         true,
         -1e39,
         "warning|Failed to load frame rate. what(): framerate -1e+39 is out of range"},
        {"a binning the source refuses",
         R"js({"binning": 4610, "videoformat": "BGGR16 (1920x1080)", "framerate": 30.0})js",
         true,
         {"stop", bggr16, rate30, "start"},
         true,
         std::nullopt,
         "warning|Failed to load binning. what(): not available"},
        {"a binning no mode has",
         R"js({"binning": 99999, "videoformat": "BGGR16 (1920x1080)", "framerate": 30.0})js",
         false,
         {"stop", bggr16, rate30, "start"},
         true,
         std::nullopt,
         "warning|Failed to load binning. what(): binning 99999 is out of range"},
        {"no format",
         R"js({"framerate": 30.0})js",
         false,
         {"stop", rate30, "start"},
         false,
         std::nullopt,
         nullptr},
    };
    // Each case gets a new running fake with binning offered and a new capture, so logs and
    // warnings never carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSource source;
        source.binning_available = true;
        source.refuses_binning = c.refuses_binning;
        source.running = true;
        LogCapture capture;
        const video_settings_outcome outcome =
            load_device_state(std::string(R"({"settings": )") + c.settings + "}", &source, true);
        EXPECT_EQ(source.log, c.applied);
        EXPECT_TRUE(source.running);
        EXPECT_EQ(outcome.format_applied, c.format_applied);
        EXPECT_FALSE(outcome.format_refused);
        // refused_rate holds the stored value as a double, so 1e308 comes back whole even though
        // no float holds it.
        EXPECT_EQ(outcome.refused_rate, c.refused_rate);
        // rate_applied must be true exactly when the rate line appears in the log.
        EXPECT_EQ(outcome.rate_applied,
                  std::find(c.applied.begin(), c.applied.end(), rate30) != c.applied.end());
        EXPECT_EQ(capture.lines(), c.message ? Lines{c.message} : Lines{});
    }

    FakeSource source;
    // Only properties and no settings: no format is applied and the source is not stopped.
    EXPECT_FALSE(load_device_state(R"({"properties": {}})", &source, true).format_applied);
    EXPECT_TRUE(source.log.empty());
}

TEST(DeviceStateSave, NonAsciiNamesStayUtf8) {
    FakeSource source;
    source.build_tree = true;
    source.properties();
    source.property_items[0]->elements[0]->name = "Belichtungszeit \xC2\xB5s";
    source.exposure_auto->value = "Dauerbetrieb \xE2\x80\x93 an";
    const auto text = save_device_state(&source);
    EXPECT_NE(text.find("\"Belichtungszeit \xC2\xB5s\": {"), std::string::npos) << text;
    EXPECT_NE(text.find("\"value\": \"Dauerbetrieb \xE2\x80\x93 an\""), std::string::npos) << text;

    // Bytes that are not UTF-8 do not make saving fail.
    source.exposure_auto->value = "bad \xFF byte";
    // The byte 0xFF never occurs in UTF-8; saving must still return.
    EXPECT_NO_THROW(save_device_state(&source));
}

// Values the sources' 32-bit fields cannot hold are refused at load with a message naming the
// value; a running source is not stopped for settings that are refused.
TEST(DeviceStateLoad, ValuesOutOfRangeAreRefusedWithAMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    // 1e308 and 1e300 exceed the float range and -1e39 lies below it, 18446744073709551615 is 2^64
    // - 1 and -3 is negative, while 9223372036854775807 and -2147483649 fall outside a 32-bit int.
    const Case cases[] = {
        {R"({"settings": {"framerate": 1e308}})",
         "warning|Failed to load frame rate. what(): framerate 1e+308 is out of range"},
        {R"({"settings": {"framerate": -1e39}})",
         "warning|Failed to load frame rate. what(): framerate -1e+39 is out of range"},
        {R"({"settings": {"binning": 18446744073709551615}})",
         "warning|Failed to load binning. what(): binning 18446744073709551615 is out of "
         "range"},
        {R"({"settings": {"binning": -3}})",
         "warning|Failed to load binning. what(): binning -3 is out of range"},
        {R"({"properties": {"TriggerMode": {"TriggerDelay": {"PT_RANGE": {"value": 9223372036854775807}}}}})",
         "warning|Failed to load property. what(): TriggerMode/TriggerDelay 9223372036854775807 is "
         "out of range"},
        {R"({"properties": {"TriggerMode": {"TriggerDelay": {"PT_RANGE": {"value": -2147483649}}}}})",
         "warning|Failed to load property. what(): TriggerMode/TriggerDelay -2147483649 is out of "
         "range"},
        {R"({"properties": {"Exposure": {"ExposureTime": {"PT_ABS": {"value": 1e300}}}}})",
         "warning|Failed to load property. what(): Exposure/ExposureTime 1e+300 is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FakeSource source;
        source.build_tree = true;
        source.binning_available = true;
        source.running = true;
        LogCapture capture;
        // true loads the settings too, so the binning and rate cases take effect.
        load_device_state(c.text, &source, true);
        EXPECT_EQ(capture.lines(), Lines{c.message});
        // front() is streamed only when the expectation fails, that is, when the log is not empty.
        EXPECT_TRUE(source.log.empty()) << source.log.front();
        EXPECT_TRUE(source.running);
    }
    // The limits themselves still load.
    FakeSource source;
    source.build_tree = true;
    source.properties();
    load_device_state(
        R"({"properties": {"TriggerMode": {"TriggerDelay": {"PT_RANGE": {"value": -2147483648}}}}})",
        &source, true);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int before it is
    // negated.
    EXPECT_EQ(source.trigger_delay->value, -2147483647 - 1);
}
