/*
 * Supplies the fixture for engine tests. Two property classes stand in for camera features, each
 * with a fixed range and a value kept in memory, and fill_full_environment puts four of them and
 * three software flags into an environment. SetUp fills the environment before it builds the
 * engine from it and creates the provider object. connect_and_publish must come after SetUp: it
 * connects the engine to the same environment, then hands the raw engine pointer to create_list of
 * the provider behind the object.
 */
#pragma once

// An engine with a simulated camera environment, published through a provider object so tests
// use the property library's public calls as clients do.

#include "lib/gst-helper/src/ovixprop1.0_gobject/property_provider.h"
#include "src/gstovixvarnis/varnis_impl.h"
#include "test_provider_object.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <memory>

namespace varnis_test {

using namespace ovixprop1;

// A float camera property held in memory: reads return the stored value, the default is the range
// minimum, and the state never changes.
class camera_float final : public property_interface_float {
public:
    camera_float(std::string name, prop_range_float range, double value)
        : name_(std::move(name)), range_(range), value_(value) {}
    std::string_view get_property_name() const override { return name_; }
    // The name fills both the first and third fields of the static info; every other field is
    // fixed.
    prop_static_info get_property_info() const override { return {name_, "Cam", name_, "", 0, 2}; }
    result<prop_state> get_property_state(prop_flags) override {
        return prop_state{true, true, false, false};
    }
    result<prop_range_float> get_property_range(prop_flags) override { return range_; }
    // The default is not the starting value: ExposureTime defaults to 20.0 but starts at 10000.0.
    result<double> get_property_default(prop_flags) override { return range_.min; }
    result<double> get_property_value(prop_flags) override { return value_; }
    // Any value is stored, even one outside range_, and the call always succeeds.
    std::error_code set_property_value(double v, prop_flags) override {
        value_ = v;
        return success();
    }
    std::uint32_t get_representation() const override { return 0; }
    std::string_view get_unit() const override { return ""; }

private:
    std::string name_;
    prop_range_float range_;
    double value_;
};

// The integer twin of camera_float, with the same rules for default, state and writes.
class camera_int final : public property_interface_integer {
public:
    camera_int(std::string name, prop_range_integer range, std::int64_t value)
        : name_(std::move(name)), range_(range), value_(value) {}
    std::string_view get_property_name() const override { return name_; }
    prop_static_info get_property_info() const override { return {name_, "Cam", name_, "", 0, 2}; }
    result<prop_state> get_property_state(prop_flags) override {
        return prop_state{true, true, false, false};
    }
    result<prop_range_integer> get_property_range(prop_flags) override { return range_; }
    // For Iris this gives 0 while the starting value is 50.
    result<std::int64_t> get_property_default(prop_flags) override { return range_.min; }
    result<std::int64_t> get_property_value(prop_flags) override { return value_; }
    std::error_code set_property_value(std::int64_t v, prop_flags) override {
        value_ = v;
        return success();
    }
    std::uint32_t get_representation() const override { return 0; }
    std::string_view get_unit() const override { return ""; }

private:
    std::string name_;
    prop_range_integer range_;
    std::int64_t value_;
};

// A colour camera without automatics of its own: everything is offered in software.
inline void fill_full_environment(ovixvarnis::varnis_environment& env) {
    env.exposure_time = std::make_unique<camera_float>(
        "ExposureTime", prop_range_float{20.0, 4000000.0, 1.0}, 10000.0);
    env.gain = std::make_unique<camera_float>("Gain", prop_range_float{0.0, 48.0, 0.1}, 6.0);
    env.iris = std::make_unique<camera_int>("Iris", prop_range_integer{0, 100, 1}, 50);
    env.focus = std::make_unique<camera_int>("Focus", prop_range_integer{0, 1000, 1}, 500);
    env.highlight_reduction_in_software = true;
    env.whitebalance_in_software = true;
    env.auto_whitebalance_in_software = true;
}

class VarnisTest : public ::testing::Test {
protected:
    void SetUp() override {
        gst_init(nullptr, nullptr);
        fill_full_environment(env);
        // The engine is built from env only after env has been filled, so the constructor sees all
        // four properties and flags.
        engine = std::make_unique<ovixvarnis::VarnisImpl>(env);
        obj.reset(test_support::make_provider_object());
    }
    // Releases the provider object, which may hold the raw engine pointer from
    // connect_and_publish, before the engine itself.
    void TearDown() override {
        obj.reset();
        engine.reset();
    }

    void connect_and_publish() {
        // The engine is connected before it is published, so create_list receives an engine that
        // already knows the camera.
        engine->connect_to_camera(env);
        test_support::provider_of(p()).create_list(engine.get());
    }

    OvixPropertyProvider* p() { return obj.get(); }

    // Declared before engine, so env is destroyed after the engine that was built from it.
    ovixvarnis::varnis_environment env;
    std::unique_ptr<ovixvarnis::VarnisImpl> engine;
    test_support::gobj<OvixPropertyProvider> obj;
    test_support::gerror_holder e;
};

} // namespace varnis_test
