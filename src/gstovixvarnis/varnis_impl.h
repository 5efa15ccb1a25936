#pragma once

// The processing engine's settings: the values of the 35 software properties, the forwarding
// property objects that publish them (an ovixprop1::property_list_interface) and the connect,
// disconnect and stream bookkeeping that decides which of them are offered.
//
// Every value write through a property object is checked against the property's range first:
// numbers are clamped into it (NaN is refused with "Parameter out of range"), enumeration names
// must match an entry exactly.

#include "auto_alg/auto_alg_pass_itf.h"
#include "img/transform_params.h"
#include "lib/gst-helper/src/gst-helper/ovixprop1_interfaces.h"
#include "src/gstovixvarnis/varnis_environment.h"
#include "src/gstovixvarnis/varnis_prop.h"

#include <array>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace ovixvarnis {

class VarnisImpl : public ovixprop1::property_list_interface {
public:
    enum class run_state : std::int32_t {
        not_connected = 0,
        connected = 1, // device open, ranges known
        streaming = 2, // formats negotiated, transform path set up
    };

    explicit VarnisImpl(const varnis_environment& env);
    ~VarnisImpl() override;
    VarnisImpl(const VarnisImpl&) = delete;
    VarnisImpl& operator=(const VarnisImpl&) = delete;

    // ovixprop1::property_list_interface: the 35 forwarding objects in table order.
    std::vector<std::string_view> get_property_list() override;
    ovixprop1::property_interface* find_property(std::string_view name) override;

    // Raw access by identifier, under the settings mutex. Writes convert by the property's type
    // (saturating where a double lands in an int32 field) and do not check the table range;
    // a Gamma at or below 0 is ignored. Identifiers above 35 read 0 and ignore writes.
    prop_value get_property(varnis_prop id);
    void set_property(varnis_prop id, prop_value value);
    ovixprop1::prop_state get_property_state(varnis_prop id);

    // Reads the camera's exposure, gain, iris and focus ranges from env (settings reset, state 1).
    // Call before the property list is published.
    void connect_to_camera(const varnis_environment& env);
    void disconnect(); // state 0

    // Stream bookkeeping for the stream start once the transform path is set up: frame rate
    // (30 for fps <= 0), the path's support flags, the white-balance rule, state 2.
    void enter_streaming(const img::transform_params_support& support, double fps);
    // State 2 becomes 1.
    void leave_streaming();
    // White-balance flags from the environment and the path's support.
    void init_transform_properties(const varnis_environment& env,
                                   const img::transform_params_support& support);

    // Exposure maximum, or min(maximum, 1e6 / fps) while it follows the frame rate.
    int get_exposure_auto_upper_limit_value();

    // Replace range and default of a named forwarding object (only while not published).
    void set_float_prop_range(std::string_view name, ovixprop1::prop_range_float range,
                              double default_value);
    void set_integer_prop_range(std::string_view name, ovixprop1::prop_range_integer range,
                                std::int64_t default_value);

    run_state state();

    // Copies of the processing settings under the settings mutex.
    img::img_transform_params transform_params_copy();
    auto_alg::auto_pass_params auto_params_copy();

protected:
    // Guards every field from transform_params_ to state_: the values of all software properties.
    std::mutex settings_mutex_;
    img::img_transform_params transform_params_;
    auto_alg::auto_pass_params auto_params_;
    bool exposure_auto_in_software_ = false;
    bool gain_auto_in_software_ = false;
    bool iris_auto_in_software_ = false;
    bool focus_auto_in_software_ = false;
    bool color_transformation_enable_ = false;
    std::array<float, 9> color_transformation_{1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f};
    std::array<float, 3> balance_white_{1.f, 1.f, 1.f};
    bool exposure_upper_limit_auto_ = false;
    run_state state_ = run_state::not_connected;

    std::vector<std::unique_ptr<ovixprop1::property_interface>> properties_;
    const varnis_environment& env_;
    img::transform_params_support support_{};
    double fps_ = 30.0;

private:
    // How one identifier's value is read, written and offered; called under the settings mutex.
    struct prop_accessor {
        varnis_prop id;
        prop_value (*get)(const VarnisImpl&, varnis_prop);
        void (*set)(VarnisImpl&, varnis_prop, prop_value);
        ovixprop1::prop_state (*state)(const VarnisImpl&);
    };
    // One row per identifier, in identifier order.
    static const std::array<prop_accessor, varnis_prop_count> prop_accessors_;
    // Row of an identifier; null outside 0..35.
    static const prop_accessor* accessor_of(varnis_prop id) noexcept;

    // Accessors shared by rows that differ only in the element they address.
    static prop_value get_balance_white(const VarnisImpl& s, varnis_prop id);
    static void set_balance_white(VarnisImpl& s, varnis_prop id, prop_value v);
    static ovixprop1::prop_state balance_white_state(const VarnisImpl& s);
    static ovixprop1::prop_state sharpness_denoise_state(const VarnisImpl& s);
    static ovixprop1::prop_state exposure_auto_state(const VarnisImpl& s);
    static ovixprop1::prop_state gain_auto_state(const VarnisImpl& s);
    static ovixprop1::prop_state tonemapping_value_state(const VarnisImpl& s);
    static prop_value get_color_gain(const VarnisImpl& s, varnis_prop id);
    static void set_color_gain(VarnisImpl& s, varnis_prop id, prop_value v);
    static ovixprop1::prop_state color_gain_state(const VarnisImpl& s);

    int exposure_upper_limit_locked() const;
};

// Transform and auto parameters as the engine starts them.
img::img_transform_params default_transform_params();
auto_alg::auto_pass_params default_auto_params();

} // namespace ovixvarnis
