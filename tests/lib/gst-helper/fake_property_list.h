/*
 * Implements in-memory properties of the six ovixprop1 kinds (boolean, integer, float,
 * enumeration, command, string) and a list that owns one of each, so tests can drive the provider
 * and consumer without a camera. Each property keeps its shared settings in a fake_common record,
 * and tests edit those fields directly to change the info, state, lock behaviour or failures that
 * the property reports. Reads and writes of values and of the state take the per-property mutex,
 * so other threads can call in while a test runs. fake_list builds its properties in a fixed
 * order, and its typed accessors depend on that order.
 */
#pragma once

// A small ovixprop1 property list with one property of every kind and switches for state,
// locks and failures, to drive the provider and the property objects in tests.

#include "lib/gst-helper/src/gst-helper/ovixprop1_interfaces.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

using namespace ovixprop1;

// Settings shared by every fake kind; tests change these public fields, even after the list is
// published, to steer what the property reports.
struct fake_common {
    std::string name;
    std::string display_name;
    std::string unit;
    std::uint32_t visibility = 0;
    // The provider test reads access 2 back as read-write, 1 as write-only and 0 as read-only.
    std::uint32_t access = 2;
    std::uint32_t representation = 0;
    // The four flags are set by position; the consumer test reads them as implemented, available,
    // locked and hidden, so the default is implemented, available, unlocked and visible.
    prop_state state{true, true, false, false};
    // When set, get_property_state returns device_closed instead of the state; the provider test
    // expects that as code 21.
    bool state_fails = false;
    // Writes fail with "Property is locked" while set.
    std::atomic<bool> refuse_locked{false};
    // Writes fail with "Property is locked" while this returns true.
    std::function<bool()> refuse_when;

    // True if either switch says so; an empty refuse_when is skipped rather than called.
    bool refuses() const { return refuse_locked || (refuse_when && refuse_when()); }
};

// Base of every fake: it supplies the name, static info and state for interface Itf, and each
// subclass adds the methods of its own kind.
template <class Itf>
class fake_base : public Itf {
public:
    // The display name is built from the name, e.g. "Int" gives "Int display"; category and
    // description are fixed strings in get_property_info.
    explicit fake_base(std::string name) {
        c.name = std::move(name);
        c.display_name = c.name + " display";
    }
    std::string_view get_property_name() const override { return c.name; }
    // Visibility and access are passed through as stored, with no mapping here.
    prop_static_info get_property_info() const override {
        return {c.name, "Cat", c.display_name, "desc", c.visibility, c.access};
    }
    // The flags argument is ignored here and in every other fake method.
    result<prop_state> get_property_state(prop_flags) override {
        std::lock_guard lock(m);
        if (c.state_fails) {
            return make_error_code(status::device_closed);
        }
        return c.state;
    }

    // Public so tests can reconfigure the property after it has been handed out.
    fake_common c;
    std::mutex m; // guards c.state and the value
};

class fake_bool final : public fake_base<property_interface_boolean> {
public:
    using fake_base::fake_base;
    // The default is constant and does not follow value.
    result<bool> get_property_default(prop_flags) override { return true; }
    result<bool> get_property_value(prop_flags) override {
        std::lock_guard lock(m);
        return value;
    }
    std::error_code set_property_value(bool v, prop_flags) override {
        // The lock check runs before the mutex is taken, so refuse_when is called unlocked.
        if (c.refuses()) {
            return make_error_code(status::property_is_locked);
        }
        std::lock_guard lock(m);
        value = v;
        return success();
    }
    bool value = false;
};

class fake_int final : public fake_base<property_interface_integer> {
public:
    using fake_base::fake_base;
    // Fixed range of -10 to 100 with step 2; the setter below does not check values against it.
    result<prop_range_integer> get_property_range(prop_flags) override {
        return prop_range_integer{-10, 100, 2};
    }
    result<std::int64_t> get_property_default(prop_flags) override { return 7; }
    result<std::int64_t> get_property_value(prop_flags) override {
        std::lock_guard lock(m);
        // With fail_reads set, reads give property_is_not_available, which the provider test
        // expects as code 11.
        if (fail_reads) {
            return make_error_code(status::property_is_not_available);
        }
        return value;
    }
    std::error_code set_property_value(std::int64_t v, prop_flags) override {
        if (c.refuses()) {
            return make_error_code(status::property_is_locked);
        }
        std::lock_guard lock(m);
        value = v;
        return success();
    }
    // Representation and unit come from fake_common, so tests set them there.
    std::uint32_t get_representation() const override { return c.representation; }
    std::string_view get_unit() const override { return c.unit; }
    std::int64_t value = 0;
    bool fail_reads = false;
};

class fake_float final : public fake_base<property_interface_float> {
public:
    using fake_base::fake_base;
    result<prop_range_float> get_property_range(prop_flags) override {
        return prop_range_float{-1.5, 2.5, 0.5};
    }
    result<double> get_property_default(prop_flags) override { return 0.25; }
    result<double> get_property_value(prop_flags) override {
        std::lock_guard lock(m);
        return value;
    }
    std::error_code set_property_value(double v, prop_flags) override {
        if (c.refuses()) {
            return make_error_code(status::property_is_locked);
        }
        std::lock_guard lock(m);
        value = v;
        return success();
    }
    std::uint32_t get_representation() const override { return c.representation; }
    std::string_view get_unit() const override { return c.unit; }
    double value = 0.0;
};

class fake_enum final : public fake_base<property_interface_enumeration> {
public:
    using fake_base::fake_base;
    // Counts each call so tests can see how often the entries are asked for; the provider test
    // expects exactly one query.
    result<std::vector<std::string>> get_property_range(prop_flags) override {
        ++range_queries;
        return entries;
    }
    result<std::string_view> get_property_default(prop_flags) override {
        return std::string_view("Off");
    }
    // Returns a view of the stored string, not a copy.
    result<std::string_view> get_property_value(prop_flags) override {
        std::lock_guard lock(m);
        return std::string_view(value);
    }
    // Only an exact, case-sensitive match with one of the entries is stored; any other text leaves
    // value unchanged and gives parameter_out_of_range.
    std::error_code set_property_value(std::string_view v, prop_flags) override {
        if (c.refuses()) {
            return make_error_code(status::property_is_locked);
        }
        std::lock_guard lock(m);
        for (const auto& e : entries) {
            if (e == v) {
                value = e;
                return success();
            }
        }
        return make_error_code(status::parameter_out_of_range);
    }
    std::vector<std::string> entries{"Off", "Continuous"};
    std::string value = "Off";
    std::atomic<int> range_queries{0};
};

class fake_command final : public fake_base<property_interface_command> {
public:
    using fake_base::fake_base;
    // Only counts calls; it always succeeds and never checks the lock switches.
    std::error_code execute_command(prop_flags) override {
        ++executed;
        return success();
    }
    std::atomic<int> executed{0};
};

class fake_string final : public fake_base<property_interface_string> {
public:
    using fake_base::fake_base;
    result<std::string> get_property_value(prop_flags) override {
        std::lock_guard lock(m);
        return value;
    }
    // Unlike the other setters, this one ignores refuse_locked and refuse_when.
    std::error_code set_property_value(std::string_view v, prop_flags) override {
        std::lock_guard lock(m);
        value = v;
        return success();
    }
    std::string value = "hello";
};

// Owns its properties; find_property hands out raw pointers that stay valid only as long as the
// list does.
class fake_list final : public property_list_interface {
public:
    // This order is fixed: the typed accessors below index props by these positions, and names are
    // listed in this order.
    fake_list() {
        props.push_back(std::make_unique<fake_bool>("Bool"));
        props.push_back(std::make_unique<fake_int>("Int"));
        props.push_back(std::make_unique<fake_float>("Float"));
        props.push_back(std::make_unique<fake_enum>("Enum"));
        props.push_back(std::make_unique<fake_command>("Cmd"));
        props.push_back(std::make_unique<fake_string>("Str"));
    }
    // The views point into each property's name string, so they live only as long as the property.
    std::vector<std::string_view> get_property_list() override {
        std::vector<std::string_view> out;
        for (auto& p : props) {
            out.push_back(p->get_property_name());
        }
        return out;
    }
    // Linear search by exact name; nullptr when no property has that name.
    property_interface* find_property(std::string_view name) override {
        for (auto& p : props) {
            if (p->get_property_name() == name) {
                return p.get();
            }
        }
        return nullptr;
    }

    // The unchecked static_cast relies on the constructor's order and on props never being
    // reordered or replaced.
    fake_bool& b() { return static_cast<fake_bool&>(*props[0]); }
    fake_int& i() { return static_cast<fake_int&>(*props[1]); }
    fake_float& f() { return static_cast<fake_float&>(*props[2]); }
    fake_enum& e() { return static_cast<fake_enum&>(*props[3]); }
    fake_command& cmd() { return static_cast<fake_command&>(*props[4]); }
    fake_string& s() { return static_cast<fake_string&>(*props[5]); }

    std::vector<std::unique_ptr<property_interface>> props;
};

} // namespace test_support
