#pragma once

// Camera properties: the table that places camera property names in the property tree, and the
// typed interfaces over the camera stack's property objects.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <gst/gst.h>
#include <ovix/ovix-property.h>

#include "helper/polling_thread.h"
#include "imagesource/property.h"

namespace zor_imagesource {

// Where a camera property goes: its item and its element.
struct QuilPropertyInfo {
    property_item_type item;
    property_element_type element;
};

// Camera property name -> item and element. Names outside the table are not shown.
extern const std::map<std::string_view, QuilPropertyInfo> ovix_property_dict;

// Common part of every camera interface: the element that offers the property and one
// reference to the library's property object.
class ovix_property_interface {
public:
    // Takes a reference of its own to the property object.
    ovix_property_interface(GstElement* element, OvixPropertyBase* property);
    ovix_property_interface(const ovix_property_interface&) = delete;
    ovix_property_interface& operator=(const ovix_property_interface&) = delete;
    virtual ~ovix_property_interface();

    // Re-reads the cached values from the library. Each wrapper's update() (what a consumer calls
    // before it reads) runs it too, so values the camera changes by itself (under its
    // automatics, or a one-shot function that ended) reach the reader.
    virtual void update_values() {}

    bool locked();
    bool available_fallback(property_element* element);

    // Refreshes every camera interface of the item that holds `changed` five times, 100 ms
    // apart, on this interface's polling thread. Called on the owner thread right after a change.
    void perform_node_update_async(property_interface* changed);

    // Number of refresh runs of the current series.
    std::int32_t refresh_count() const { return update_counter.load(); }

protected:
    // Stops the polling thread; every wrapper calls it first in its destructor, before its own
    // members go.
    void stop_refresh() { poll.stop(); }
    bool query_available(); // unlocked, or the lock state cannot be read

    GstElement* element;        // not owned
    OvixPropertyBase* property; // one reference, released by the destructor
    helper::polling_thread poll;
    std::atomic<std::int32_t> update_counter{0};
};

class ovix_range_interface : public ovix_property_interface, public property_range {
public:
    ovix_range_interface(GstElement* element, OvixPropertyBase* property, property_element* owner);
    ~ovix_range_interface() override;

    void update_values() override;
    void update() override { update_values(); }
    bool available() override;
    int get_default() override;
    int get_value() override;
    void set_value(int value) override;
    int get_minimum() override;
    int get_maximum() override;
    int get_stepsize() override;
    std::string get_unit();

private:
    std::mutex cache_mutex; // guards the cached values below
    std::int32_t value = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t default_value = 0;
    std::int32_t step = 0;
    std::string unit;
};

class ovix_abs_interface : public ovix_property_interface, public property_abs {
public:
    ovix_abs_interface(GstElement* element, OvixPropertyBase* property, property_element* owner);
    ~ovix_abs_interface() override;

    void update_values() override;
    void update() override { update_values(); }
    bool available() override;
    float get_default() override;
    float get_value() override;
    void set_value(float value) override;
    float get_minimum() override;
    float get_maximum() override;
    float get_stepsize() override;
    std::string get_unit();

protected:
    struct cache {
        bool linear_scale = true;
        float value = 0.0f;
        float minimum = 0.0f;
        float maximum = 0.0f;
        float default_value = 0.0f;
        std::string unit;
        float step = 0.0f;
    };
    // Reads the library; false when the value or range cannot be read.
    bool read(cache& fresh);
    void store(const cache& fresh);
    cache snapshot();
    // Construction without the first read, for derived wrappers that read themselves.
    struct no_read {};
    ovix_abs_interface(GstElement* element, OvixPropertyBase* property, property_element* owner,
                       no_read);

    std::mutex cache_mutex; // guards values
    cache values;
};

// Exposure times: the library holds microseconds, the interface seconds.
class ovix_exposure_abs_wrapper_interface : public ovix_abs_interface {
public:
    ovix_exposure_abs_wrapper_interface(GstElement* element, OvixPropertyBase* property,
                                        property_element* owner);
    ~ovix_exposure_abs_wrapper_interface() override;

    void update_values() override;
    void set_value(float value) override;
};

class ovix_switch_interface : public ovix_property_interface, public property_switch {
public:
    ovix_switch_interface(GstElement* element, OvixPropertyBase* property, property_element* owner);
    ~ovix_switch_interface() override;

    void update_values() override;
    void update() override { update_values(); }
    bool available() override;
    bool get_default() override;
    bool get_value() override;
    void set_value(bool value) override;

private:
    bool default_forced_on() const;

    // The owning element's type, kept here: a refresh may outlive the element.
    const property_element_type element_type;
    std::mutex cache_mutex; // guards value and default_value
    bool value = false;
    bool default_value = false;
};

class ovix_list_interface : public ovix_property_interface, public property_list {
public:
    ovix_list_interface(GstElement* element, OvixPropertyBase* property, property_element* owner);
    ~ovix_list_interface() override;

    void update_values() override;
    void update() override { update_values(); }
    bool available() override;
    std::string get_default() override;
    std::string get_value() override;
    void set_value(std::string value) override;

private:
    std::mutex cache_mutex; // guards value and default_value
    std::string value;
    std::string default_value;
};

class ovix_push_interface : public ovix_property_interface, public property_push {
public:
    ovix_push_interface(GstElement* element, OvixPropertyBase* property, property_element* owner);
    ~ovix_push_interface() override;

    bool available() override;
    void push() override;
};

// Releases the references that refresh threads took on interfaces of a tree; called on the owner
// thread, so that an interface never ends on its own refresh thread.
void release_deferred_property_references();

} // namespace zor_imagesource
