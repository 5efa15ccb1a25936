/*
 * Provides value interfaces that each store one value behind a mutex, log every real change into a
 * shared Log, and fire the base class's before_change and after_change hooks around it, plus a
 * push interface that only logs. FakeSource wires these into a two-item tree of exposure and
 * trigger properties when build_tree is set. It keeps pointers to the interfaces so tests can read
 * and set them directly. Its device calls keep their state in public fields and log start, stop
 * and each accepted setting into the same Log as the properties. They refuse chosen inputs by
 * throwing.
 */
#pragma once

// Small in-memory property interfaces and a source built from them, for the property model and
// device-state tests and the device-state fuzz target.

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "imagesource/imagesource_base.h"

namespace test_fakes {

using namespace zor_imagesource;

// Every change, in order, as "name=value".
using Log = std::vector<std::string>;

// Base must be a property interface constructible from the owning element and providing
// before_change and after_change; T is compared with == and, unless it is std::string, turned into
// text by std::to_string.
template <class Base, class T>
class FakeValue : public Base {
public:
    FakeValue(property_element* owner, std::string name, Log& log, T initial)
        : Base(owner), name(std::move(name)), log(log), value(initial), initial(initial) {}

    bool available() override { return is_available; }
    T get_default() override { return initial; }
    // A camera source's streaming thread may read the value while the GUI thread sets it.
    T get_value() override {
        std::lock_guard lock(value_mutex);
        return value;
    }
    void set_value(T v) override {
        // Setting the current value again is a no-op: nothing is logged and neither hook runs.
        if (v == get_value()) {
            return;
        }
        if (this->before_change) {
            this->before_change(*this);
        }
        {
            // The lock covers only the store; it is released before the log entry and
            // after_change, so a hook that calls get_value does not block on this non-recursive
            // mutex.
            std::lock_guard lock(value_mutex);
            value = v;
        }
        if constexpr (std::is_same_v<T, std::string>) {
            log.push_back(name + "=" + v);
        } else {
            // Floats print with six decimals, so 0.5f logs as ExposureTime=0.500000.
            log.push_back(name + "=" + std::to_string(v));
        }
        if (this->after_change) {
            this->after_change(*this);
        }
    }

    std::string name;
    // Held by reference: the Log passed in must outlive this object.
    Log& log;
    T value; // set directly only while no other thread reads it
    // Returned by get_default.
    T initial;
    // Tests clear this to make available() report false; the value can still be set.
    bool is_available = true;

private:
    std::mutex value_mutex;
};

class FakeRange : public FakeValue<property_range, int> {
public:
    using FakeValue::FakeValue;
    int get_minimum() override { return -100000; }
    int get_maximum() override { return 100000; }
};

class FakeAbs : public FakeValue<property_abs, float> {
public:
    using FakeValue::FakeValue;
    float get_minimum() override { return 0.0f; }
    float get_maximum() override { return 1e6f; }
};

class FakeSwitch : public FakeValue<property_switch, bool> {
public:
    using FakeValue::FakeValue;
};

class FakeList : public FakeValue<property_list, std::string> {
public:
    using FakeValue::FakeValue;
};

class FakePush : public property_push {
public:
    FakePush(property_element* owner, Log& log) : property_push(owner), log(log) {}
    bool available() override { return true; }
    // Pressing only appends push to the log; no hook runs and nothing is stored.
    void push() override { log.push_back("push"); }
    Log& log;
};

// A camera-like source with a small property tree (built on demand when build_tree is set),
// configurable binning and formats. Start, stop and every setting are logged.
class FakeSource : public imagesource_base {
public:
    void init_properties() override {
        // Counted on every call, also when no tree is built and property_items is left as it is.
        ++init_calls;
        if (!build_tree) {
            return;
        }
        // Exposure: value listed before the automatic switch, to check that loading sorts them.
        auto exposure =
            std::make_shared<property_item>("Exposure", "Exposure", property_item_type::Exposure);
        auto time = std::make_shared<property_element>(exposure.get(), "ExposureTime",
                                                       property_element_type::Value);
        exposure_time = std::make_shared<FakeAbs>(time.get(), "ExposureTime", log, 0.01f);
        time->interfaces.push_back(exposure_time);
        auto automatic = std::make_shared<property_element>(exposure.get(), "ExposureAuto",
                                                            property_element_type::Auto);
        exposure_auto =
            std::make_shared<FakeList>(automatic.get(), "ExposureAuto", log, std::string("Off"));
        exposure_auto->entries = {"Off", "Continuous"};
        automatic->interfaces.push_back(exposure_auto);
        exposure->elements = {time, automatic};

        auto trigger = std::make_shared<property_item>("TriggerMode", "Special",
                                                       property_item_type::TriggerMode);
        auto mode = std::make_shared<property_element>(trigger.get(), "TriggerMode",
                                                       property_element_type::Value);
        trigger_mode = std::make_shared<FakeSwitch>(mode.get(), "TriggerMode", log, false);
        mode->interfaces.push_back(trigger_mode);
        auto software = std::make_shared<property_element>(trigger.get(), "TriggerSoftware",
                                                           property_element_type::SoftwareTrigger);
        // The push interface is reachable only through the tree; no member keeps it.
        software->interfaces.push_back(std::make_shared<FakePush>(software.get(), log));
        auto delay = std::make_shared<property_element>(trigger.get(), "TriggerDelay",
                                                        property_element_type::TriggerDelay);
        trigger_delay = std::make_shared<FakeRange>(delay.get(), "TriggerDelay", log, 12);
        delay->interfaces.push_back(trigger_delay);
        trigger->elements = {mode, software, delay};

        // Assigned, not appended, so a second call replaces the tree and the member pointers with
        // fresh fakes whose values start again at their initial ones.
        property_items = {exposure, trigger};
    }

    void open(const std::wstring&) override {}
    void close() override {}
    void start() override {
        log.push_back("start");
        running = true;
    }
    void stop() override {
        log.push_back("stop");
        running = false;
    }
    void pause() override {}
    void resume() override {}
    bool is_pause() override { return false; }
    std::wstring name() override { return L"fake"; }
    bool is_open() override { return true; }
    bool is_valid() override { return true; }
    bool live_video_running() override { return running; }
    std::string serialnumber() override { return "1234"; }

    // Only the current format is offered.
    std::vector<video_format> videoformat_descs() override { return {videoformat_current()}; }
    video_format videoformat_current() override {
        // Size and type are fixed at 640 by 480 RGB32; only the name follows set_videoformat.
        return {640, 480, 4, image_type::RGB32, format_name};
    }
    void set_videoformat(const std::string& name) override {
        // Throws before logging, so a refused format leaves format_name and the log unchanged.
        if (name == "refused") {
            throw std::runtime_error("format refused");
        }
        log.push_back("format=" + name);
        format_name = name;
    }

    bool videonorms_available() override { return false; }
    std::vector<std::string> videonorms() override { return {}; }
    void set_videonorm(const std::string&) override {}
    std::string videonorm() override { return {}; }
    bool inputchannels_available() override { return false; }
    std::vector<std::string> inputchannels() override { return {}; }
    void set_inputchannel(const std::string&) override {}
    std::string inputchannel() override { return {}; }

    bool isBinningSkippingAvailable() override { return binning_available; }
    // A single mode, the current one, is offered.
    std::vector<BinningSkippingDesc> BinningSkippingValues() override { return {binning}; }
    BinningSkippingDesc BinningSkippingValue() override { return binning; }
    // Refusal happens before logging, leaving binning unchanged.
    void setBinningSkippingValue(BinningSkippingDesc& mode) override {
        if (refuses_binning) {
            throw std::runtime_error("not available");
        }
        log.push_back("binning=" + mode.toString());
        binning = mode;
    }

    // Only the current rate is listed, so after set_framerate(30) the list is {30}.
    std::vector<float> framerates() override { return {rate}; }
    float framerate() override { return rate; }
    void set_framerate(float r) override {
        // Compared with ==; with the default -1 no positive rate is refused.
        if (r == refused_rate) {
            throw std::runtime_error("fps value not valid");
        }
        log.push_back("framerate=" + std::to_string(r));
        rate = r;
    }

    Log log;
    bool build_tree = false;
    int init_calls = 0;
    bool running = false;
    bool binning_available = false;
    bool refuses_binning = false; // setBinningSkippingValue throws "not available"
    BinningSkippingDesc binning{1, 1, 1};
    std::string format_name = "RGB32 (640x480)";
    float refused_rate = -1.0f; // set_framerate refuses this rate
    float rate = 15.0f;

    std::shared_ptr<FakeAbs> exposure_time;
    std::shared_ptr<FakeList> exposure_auto;
    std::shared_ptr<FakeSwitch> trigger_mode;
    std::shared_ptr<FakeRange> trigger_delay;
};

} // namespace test_fakes
