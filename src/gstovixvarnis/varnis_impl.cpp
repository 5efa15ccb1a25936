// The engine's settings: the forwarding property objects, the table that reads, writes and
// offers each software property, and the connect and stream bookkeeping.

#include "src/gstovixvarnis/varnis_impl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace ovixvarnis {

namespace {

using ovixprop1::make_error_code;
using ovixprop1::prop_flags;
using ovixprop1::prop_range_float;
using ovixprop1::prop_range_integer;
using ovixprop1::prop_state;
using ovixprop1::prop_static_info;
using ovixprop1::result;
using ovixprop1::status;

// Position of a ColorTransformation_Value_GainRC property in the row-major colour matrix.
std::size_t color_matrix_index(varnis_prop id) {
    // The nine matrix identifiers follow each other in the accessor table, which must match
    // identifier order, so the offset from Gain00 is the row-major position. For example, Gain12
    // is five identifiers after Gain00, giving index 5 (row 1, column 2).
    return static_cast<std::size_t>(
        static_cast<int>(id) - static_cast<int>(varnis_prop::ColorTransformation_Value_Gain00));
}

// Channel of a BalanceWhiteRed/Green/Blue property.
std::size_t balance_white_index(varnis_prop id) {
    // Red, Green and Blue are consecutive identifiers, so this gives 0, 1 and 2. The result
    // indexes balance_white_ directly, so only these three identifiers may be passed in.
    return static_cast<std::size_t>(static_cast<int>(id) -
                                    static_cast<int>(varnis_prop::BalanceWhiteRed));
}

// Truncates toward zero, saturating at the int32 limits; NaN gives 0.
std::int32_t saturate_to_int32(double v) {
    // NaN is tested first because every comparison with NaN is false, so it would reach the cast,
    // and casting NaN to an integer is undefined.
    if (std::isnan(v)) {
        return 0;
    }
    // Both bounds are tested before the cast because converting an out-of-range double to int32 is
    // undefined. For example, 3e9 gives INT32_MAX, and -inf gives INT32_MIN.
    if (v >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // In range, the cast truncates: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<std::int32_t>(v);
}

// Saturates at the float limits instead of overflowing to infinity.
float to_float(double v) {
    // NaN becomes 0 here rather than passing through clamp, which does not order NaN.
    if (std::isnan(v)) {
        return 0.f;
    }
    constexpr double lim = std::numeric_limits<float>::max();
    // For example, 1e39 or +inf becomes FLT_MAX rather than inf, and -1e39 becomes -FLT_MAX.
    return static_cast<float>(std::clamp(v, -lim, lim));
}

// A camera property as the engine reads it on connecting; present when its range could be read.
template <class Range, class Value>
struct camera_reading {
    // Stays false when the handle is null or its range read fails; the caller then leaves the
    // matching auto settings at their defaults.
    bool present = false;
    Range range;
    Value value = 0;
};

// Reads range and value of a camera property (null: not offered); a value that cannot be
// read stays 0.
template <class Range, class Value, class Itf>
camera_reading<Range, Value> read_camera(Itf* p) {
    camera_reading<Range, Value> c;
    if (p == nullptr) {
        return c;
    }
    // Only the range decides presence: a camera whose range reads but whose value fails is still
    // present, with value 0.
    auto r = p->get_property_range(0);
    if (!r) {
        return c;
    }
    c.present = true;
    c.range = r.value();
    if (auto v = p->get_property_value(0)) {
        c.value = v.value();
    }
    return c;
}

// ---- forwarding property objects --------------------------------------------------------------

template <class Itf>
class VarnisImplPropFwdBase : public Itf {
public:
    // The identifier comes from the row's static info, and the info is copied, so name, info and
    // state all answer for that one row.
    VarnisImplPropFwdBase(VarnisImpl& engine, const varnis_prop_entry& row)
        : engine_(engine), id_(map_to_varnis_prop(row.info)), info_(row.info) {}

    std::string_view get_property_name() const override { return info_.name; }
    prop_static_info get_property_info() const override { return info_; }
    // The flags are ignored; the state comes from the engine's accessor row, computed under its
    // settings mutex.
    result<prop_state> get_property_state(prop_flags) override {
        return engine_.get_property_state(id_);
    }

protected:
    VarnisImpl& engine_;
    varnis_prop id_;
    prop_static_info info_;
};

class VarnisImplPropFwdInteger final
    : public VarnisImplPropFwdBase<ovixprop1::property_interface_integer> {
public:
    // std::get throws bad_variant_access unless the row's range and default hold the integer
    // alternatives, so rows must agree with their declared type.
    VarnisImplPropFwdInteger(VarnisImpl& engine, const varnis_prop_entry& row)
        : VarnisImplPropFwdBase(engine, row), unit_(row.unit), representation_(row.representation),
          range_(std::get<prop_range_integer>(row.range)),
          default_value_(std::get<std::int64_t>(row.default_value)) {}

    result<prop_range_integer> get_property_range(prop_flags) override { return range_; }
    result<std::int64_t> get_property_default(prop_flags) override { return default_value_; }
    result<std::int64_t> get_property_value(prop_flags) override {
        return engine_.get_property(id_).as_int();
    }
    std::error_code set_property_value(std::int64_t value, prop_flags) override {
        // Out-of-range writes succeed with the nearest limit of the current range, which set_range
        // may have replaced. For example, with 0..100 a write of 150 stores 100.
        engine_.set_property(id_, prop_value::from_int(std::clamp(value, range_.min, range_.max)));
        return ovixprop1::success();
    }
    std::uint32_t get_representation() const override { return representation_; }
    std::string_view get_unit() const override { return unit_; }

    // Used by set_integer_prop_range; it changes only what this object reports and clamps to, not
    // the engine's stored value.
    void set_range(prop_range_integer range, std::int64_t def) {
        range_ = range;
        default_value_ = def;
    }

private:
    // A view into the row's unit text, so that text must outlive this object.
    std::string_view unit_;
    std::uint32_t representation_;
    prop_range_integer range_;
    std::int64_t default_value_;
};

class VarnisImplPropFwdFloat final
    : public VarnisImplPropFwdBase<ovixprop1::property_interface_float> {
public:
    VarnisImplPropFwdFloat(VarnisImpl& engine, const varnis_prop_entry& row)
        : VarnisImplPropFwdBase(engine, row), unit_(row.unit), representation_(row.representation),
          range_(std::get<prop_range_float>(row.range)),
          default_value_(std::get<double>(row.default_value)) {}

    result<prop_range_float> get_property_range(prop_flags) override { return range_; }
    result<double> get_property_default(prop_flags) override { return default_value_; }
    result<double> get_property_value(prop_flags) override {
        return engine_.get_property(id_).as_double();
    }
    std::error_code set_property_value(double value, prop_flags) override {
        // NaN is refused because std::max(NaN, min) returns NaN, so the clamp below would let it
        // through.
        if (std::isnan(value)) {
            return make_error_code(status::parameter_out_of_range);
        }
        // For example, with range 0.5..10, 20 stores 10 and 0 stores 0.5.
        value = std::min(std::max(value, range_.min), range_.max);
        engine_.set_property(id_, prop_value::from_double(value));
        return ovixprop1::success();
    }
    std::uint32_t get_representation() const override { return representation_; }
    std::string_view get_unit() const override { return unit_; }

    void set_range(prop_range_float range, double def) {
        range_ = range;
        default_value_ = def;
    }

private:
    std::string_view unit_;
    std::uint32_t representation_;
    prop_range_float range_;
    double default_value_;
};

class VarnisImplPropFwdBoolean final
    : public VarnisImplPropFwdBase<ovixprop1::property_interface_boolean> {
public:
    // Booleans carry no range, so only the default is taken from the row.
    VarnisImplPropFwdBoolean(VarnisImpl& engine, const varnis_prop_entry& row)
        : VarnisImplPropFwdBase(engine, row), default_value_(std::get<bool>(row.default_value)) {}

    result<bool> get_property_default(prop_flags) override { return default_value_; }
    result<bool> get_property_value(prop_flags) override {
        return engine_.get_property(id_).as_bool();
    }
    std::error_code set_property_value(bool value, prop_flags) override {
        engine_.set_property(id_, prop_value::from_bool(value));
        return ovixprop1::success();
    }

private:
    bool default_value_;
};

class VarnisImplPropFwdEnumeration final
    : public VarnisImplPropFwdBase<ovixprop1::property_interface_enumeration> {
public:
    // The default is stored in the row as an int64 index and narrowed to int32.
    VarnisImplPropFwdEnumeration(VarnisImpl& engine, const varnis_prop_entry& row)
        : VarnisImplPropFwdBase(engine, row),
          default_index_(static_cast<std::int32_t>(std::get<std::int64_t>(row.default_value))) {
        // The entry list ends at the first empty string, and any entries after it are dropped.
        for (std::string_view e : row.entries) {
            if (e.empty()) {
                break;
            }
            entries_.emplace_back(e);
        }
    }

    result<std::vector<std::string>> get_property_range(prop_flags) override { return entries_; }
    result<std::string_view> get_property_default(prop_flags) override {
        // An index outside the list yields an empty view, not an error. For example, a default of
        // 3 with three entries gives an empty view.
        if (default_index_ < 0 || static_cast<std::size_t>(default_index_) >= entries_.size()) {
            return std::string_view();
        }
        return std::string_view(entries_[static_cast<std::size_t>(default_index_)]);
    }
    result<std::string_view> get_property_value(prop_flags) override {
        // The engine stores the position in entries_, not the text. A stored index outside the
        // list, such as 5 of 3 entries, reads as an out-of-range error.
        const std::int64_t index = engine_.get_property(id_).as_int();
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
            return make_error_code(status::parameter_out_of_range);
        }
        return std::string_view(entries_[static_cast<std::size_t>(index)]);
    }
    std::error_code set_property_value(std::string_view entry, prop_flags) override {
        // Matching is by exact text, and the first equal entry's position is stored. An unknown
        // text changes nothing and returns an error.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i] == entry) {
                engine_.set_property(id_, prop_value::from_index(static_cast<std::int64_t>(i)));
                return ovixprop1::success();
            }
        }
        return make_error_code(status::parameter_out_of_range);
    }

private:
    std::vector<std::string> entries_;
    std::int32_t default_index_;
};

// Availability of a property group that depends on the run state.
prop_state make_flags(VarnisImpl::run_state state, software_control_add add, bool available,
                      bool locked) {
    // A group the camera does not offer (not_offered) gets the default state in every run state.
    // Both not_decided and offered go on to the run-state test.
    if (add != software_control_add::not_decided && add != software_control_add::offered) {
        return {};
    }
    switch (state) {
    // Before connecting, nothing is offered.
    case VarnisImpl::run_state::not_connected:
        return {};
    case VarnisImpl::run_state::connected:
        // While connected, the first two flags are set whatever the transform support says;
        // support_ only matters once streaming.
        return {true, true, locked, false};
    case VarnisImpl::run_state::streaming:
        // While streaming, the second flag follows the transform path's support for this group,
        // and the third carries the caller's lock condition.
        return {true, available, locked, false};
    }
    // Reached only for a run_state value outside the three enumerators.
    return {};
}

} // namespace

img::img_transform_params default_transform_params() {
    // Zero-initialised first, so every field not set below starts at 0 or false, such as
    // brightness, contrast, sharpness and denoise.
    img::img_transform_params p{};
    p.color_matrix_is_float = false;
    // The matrix is integer (color_matrix_is_float is false) and written into q6; each row sums to
    // 64.
    const std::int16_t q6[9] = {90, -13, -13, -13, 90, -13, -13, -13, 90};
    std::copy(std::begin(q6), std::end(q6), p.color_matrix.q6);
    // White balance is off with all gains 1; init_transform_properties decides later whether it
    // applies.
    p.whitebalance = img::whitebalance_params{false, 1.f, 1.f, 1.f, 1.f};
    p.saturation = 1.f;
    p.hue = 0.f;
    p.gamma = 1.f;
    p.tonemapping_intensity = 1.f;
    return p;
}

auto_alg::auto_pass_params default_auto_params() {
    // The record's own defaults are the engine's starting values.
    return auto_alg::auto_pass_params{};
}

// One forwarding object is built for each row of varnis_prop_map in row order, and rows of any
// other type are skipped. Each object holds a reference to this engine, and properties_ owns them,
// so they are destroyed with it.
VarnisImpl::VarnisImpl(const varnis_environment& env)
    : transform_params_(default_transform_params()), auto_params_(default_auto_params()),
      env_(env) {
    properties_.reserve(varnis_prop_map.size());
    for (const auto& row : varnis_prop_map) {
        switch (row.type) {
        case ovixprop1::prop_type::boolean:
            properties_.push_back(std::make_unique<VarnisImplPropFwdBoolean>(*this, row));
            break;
        case ovixprop1::prop_type::integer:
            properties_.push_back(std::make_unique<VarnisImplPropFwdInteger>(*this, row));
            break;
        case ovixprop1::prop_type::floating:
            properties_.push_back(std::make_unique<VarnisImplPropFwdFloat>(*this, row));
            break;
        case ovixprop1::prop_type::enumeration:
            properties_.push_back(std::make_unique<VarnisImplPropFwdEnumeration>(*this, row));
            break;
        default:
            break;
        }
    }
}

VarnisImpl::~VarnisImpl() = default;

// Names come in table order, as views into the objects' copied info, valid as long as the objects
// live.
std::vector<std::string_view> VarnisImpl::get_property_list() {
    std::vector<std::string_view> names;
    names.reserve(properties_.size());
    for (const auto& p : properties_) {
        names.push_back(p->get_property_name());
    }
    return names;
}

// This is a linear search that returns the first object with that name, or null when none has it.
ovixprop1::property_interface* VarnisImpl::find_property(std::string_view name) {
    for (const auto& p : properties_) {
        if (p->get_property_name() == name) {
            return p.get();
        }
    }
    return nullptr;
}

// The accessor table is constant, so it is looked up before taking the lock. An identifier with no
// row reads as integer 0.
prop_value VarnisImpl::get_property(varnis_prop id) {
    const prop_accessor* row = accessor_of(id);
    std::lock_guard lock(settings_mutex_);
    return row != nullptr ? row->get(*this, id) : prop_value::from_int(0);
}

// Writes to an identifier without a row are dropped silently; otherwise the row's setter converts
// and stores under the settings mutex.
void VarnisImpl::set_property(varnis_prop id, prop_value value) {
    const prop_accessor* row = accessor_of(id);
    std::lock_guard lock(settings_mutex_);
    if (row != nullptr) {
        row->set(*this, id, value);
    }
}

// An identifier without a row gets the default state.
ovixprop1::prop_state VarnisImpl::get_property_state(varnis_prop id) {
    const prop_accessor* row = accessor_of(id);
    std::lock_guard lock(settings_mutex_);
    return row != nullptr ? row->state(*this) : prop_state{};
}

// The caller must hold settings_mutex_. With the upper limit in auto mode, the limit is the
// smaller of the stored maximum and one frame period in microseconds. For example, at 25 fps the
// period is 40000, so a max of 100000 gives 40000.
int VarnisImpl::exposure_upper_limit_locked() const {
    const std::int32_t max = auto_params_.exposure.max;
    if (!exposure_upper_limit_auto_) {
        return max;
    }
    const double by_rate = 1000000.0 / fps_;
    // The period is a double, for instance 33333.33 at 30 fps, and saturate_to_int32 truncates it
    // to 33333.
    return saturate_to_int32(std::min(static_cast<double>(max), by_rate));
}

namespace {

// Integer fields take the low 32 bits of integers and saturate doubles.
std::int32_t int32_of(prop_value v) {
    // A double is truncated and saturated, so 3.9 gives 3. An integer keeps only its low 32 bits,
    // so 4294967297 gives 1.
    return v.is_double() ? saturate_to_int32(v.as_double()) : static_cast<std::int32_t>(v.as_int());
}

// Used for groups that depend only on the camera: the first two flags follow the flag, and the
// group is never locked.
prop_state simple_state(bool implemented) {
    return prop_state{implemented, implemented, false, false};
}

} // namespace

// Read, write and availability of every identifier. The rows run in identifier order (checked
// below), so a row is found by indexing.
constexpr std::array<VarnisImpl::prop_accessor, varnis_prop_count> VarnisImpl::prop_accessors_ = {{
    {varnis_prop::ExposureAuto,
     [](const VarnisImpl& s, varnis_prop) {
         // The enumeration is exposed as index 1 when auto is on and 0 when off; the setter turns
         // any value into a bool.
         return prop_value::from_index(s.auto_params_.exposure.auto_enabled ? 1 : 0);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.auto_params_.exposure.auto_enabled = v.as_bool();
     },
     &VarnisImpl::exposure_auto_state},
    {varnis_prop::ExposureAutoLowerLimit,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_double(s.auto_params_.exposure.min);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.auto_params_.exposure.min = saturate_to_int32(v.as_double());
     },
     &VarnisImpl::exposure_auto_state},
    {varnis_prop::ExposureAutoUpperLimit,
     [](const VarnisImpl& s, varnis_prop) {
         // This reads the effective limit, not the stored maximum, so a read after a write can
         // differ. For example, storing 100000 at 25 fps with the auto limit on reads back 40000.
         return prop_value::from_double(s.exposure_upper_limit_locked());
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.auto_params_.exposure.max = saturate_to_int32(v.as_double());
     },
     &VarnisImpl::exposure_auto_state},
    {varnis_prop::ExposureAutoReference,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_int(s.auto_params_.exposure_reference);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.auto_params_.exposure_reference = int32_of(v);
     },
     &VarnisImpl::exposure_auto_state},
    {varnis_prop::ExposureAutoUpperLimitAuto,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_bool(s.exposure_upper_limit_auto_);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) { s.exposure_upper_limit_auto_ = v.as_bool(); },
     &VarnisImpl::exposure_auto_state},
    {varnis_prop::ExposureAutoHighlightReduction,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_bool(s.auto_params_.highlight_reduction);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.auto_params_.highlight_reduction = v.as_bool();
     },
     [](const VarnisImpl& s) {
         // Highlight reduction needs both exposure auto done in software and the environment
         // allowing highlight reduction in software.
         return simple_state(s.exposure_auto_in_software_ &&
                             s.env_.highlight_reduction_in_software);
     }},
    {varnis_prop::GainAuto,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_index(s.auto_params_.gain.auto_enabled ? 1 : 0);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.auto_params_.gain.auto_enabled = v.as_bool();
     },
     &VarnisImpl::gain_auto_state},
    {varnis_prop::GainAutoLowerLimit,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_double(s.auto_params_.gain.min);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.auto_params_.gain.min = to_float(v.as_double());
     },
     &VarnisImpl::gain_auto_state},
    {varnis_prop::GainAutoUpperLimit,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_double(s.auto_params_.gain.max);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.auto_params_.gain.max = to_float(v.as_double());
     },
     &VarnisImpl::gain_auto_state},
    {varnis_prop::IrisAuto,
     [](const VarnisImpl& s, varnis_prop) {
         // Same index encoding as ExposureAuto: 1 for on, 0 for off.
         return prop_value::from_index(s.auto_params_.iris.auto_enabled ? 1 : 0);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.auto_params_.iris.auto_enabled = v.as_bool();
     },
     [](const VarnisImpl& s) { return simple_state(s.iris_auto_in_software_); }},
    {varnis_prop::FocusAuto,
     // One-push: the run flag starts a search and always reads back as off.
     [](const VarnisImpl&, varnis_prop) { return prop_value::from_index(0); },
     [](VarnisImpl& s, varnis_prop, prop_value v) { s.auto_params_.focus.run = v.as_bool(); },
     [](const VarnisImpl& s) { return simple_state(s.focus_auto_in_software_); }},
    {varnis_prop::BalanceWhiteAuto,
     [](const VarnisImpl& s, varnis_prop) {
         // Continuous takes precedence: index 1 if continuous, else 2 while a one-push is set,
         // else 0.
         const auto& ap = s.auto_params_;
         return prop_value::from_index(ap.wb_continuous ? 1 : (ap.wb_one_push ? 2 : 0));
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         auto& ap = s.auto_params_;
         // Index 1 starts continuous mode. Index 2 stops continuous mode and sets the one-push
         // flag. Index 0 only clears continuous and leaves one_push as it is. Any other index
         // changes nothing.
         switch (v.as_int()) {
         case 0:
             ap.wb_continuous = false;
             break;
         case 1:
             ap.wb_continuous = true;
             break;
         case 2:
             ap.wb_continuous = false;
             ap.wb_one_push = true;
             break;
         default:
             break;
         }
     },
     [](const VarnisImpl& s) {
         // Offered only when auto white balance is done in software; it is usable only if the
         // transform also supports white balance. It is never locked.
         const bool wb = s.env_.auto_whitebalance_in_software;
         return prop_state{wb, wb && s.support_.whitebalance, false, false};
     }},
    {varnis_prop::BalanceWhiteRed, &VarnisImpl::get_balance_white, &VarnisImpl::set_balance_white,
     &VarnisImpl::balance_white_state},
    {varnis_prop::BalanceWhiteGreen, &VarnisImpl::get_balance_white, &VarnisImpl::set_balance_white,
     &VarnisImpl::balance_white_state},
    {varnis_prop::BalanceWhiteBlue, &VarnisImpl::get_balance_white, &VarnisImpl::set_balance_white,
     &VarnisImpl::balance_white_state},
    {varnis_prop::Denoise,
     [](const VarnisImpl& s, varnis_prop) {
         // Denoise and sharpness are stored as int32 and exposed as integers.
         return prop_value::from_int(s.transform_params_.denoise);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) { s.transform_params_.denoise = int32_of(v); },
     &VarnisImpl::sharpness_denoise_state},
    {varnis_prop::Sharpness,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_int(s.transform_params_.sharpness);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) { s.transform_params_.sharpness = int32_of(v); },
     &VarnisImpl::sharpness_denoise_state},
    {varnis_prop::SoftwareBrightness,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_double(s.transform_params_.brightness);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         // Brightness is stored as a truncated int32 but exposed as a double, so writing 10.7
         // reads back 10.
         s.transform_params_.brightness = saturate_to_int32(v.as_double());
     },
     [](const VarnisImpl& s) {
         return make_flags(s.state_, s.env_.ctrl_brightness, s.support_.brightness_contrast, false);
     }},
    {varnis_prop::Contrast,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_int(s.transform_params_.contrast);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) { s.transform_params_.contrast = int32_of(v); },
     [](const VarnisImpl& s) {
         return make_flags(s.state_, s.env_.ctrl_contrast, s.support_.brightness_contrast, false);
     }},
    {varnis_prop::Saturation,
     [](const VarnisImpl& s, varnis_prop) {
         // Saturation is stored as a factor and exposed as a percentage: writing 150 stores 1.5,
         // and reading gives 100 times 1.5, which is 150.
         return prop_value::from_double(
             static_cast<double>(100.f * s.transform_params_.saturation));
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.transform_params_.saturation = to_float(v.as_double() * 0.01);
     },
     [](const VarnisImpl& s) {
         return make_flags(s.state_, s.env_.ctrl_saturation, s.support_.saturation_hue, false);
     }},
    {varnis_prop::Hue,
     [](const VarnisImpl& s, varnis_prop) {
         // Hue is stored in -1..1 and exposed in degrees: writing 90 stores 0.5. Writing 270
         // clamps to 1 and reads back 180. NaN is ignored, so the old hue stays.
         return prop_value::from_double(static_cast<double>(180.f * s.transform_params_.hue));
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         const double h = v.as_double();
         if (!std::isnan(h)) {
             s.transform_params_.hue = static_cast<float>(std::clamp(h * (1.0 / 180.0), -1.0, 1.0));
         }
     },
     [](const VarnisImpl& s) {
         return make_flags(s.state_, s.env_.ctrl_hue, s.support_.saturation_hue, false);
     }},
    {varnis_prop::Gamma,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_double(s.transform_params_.gamma);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         // The gamma kernels divide by it: a value at or below 0 never gets in.
         const float g = to_float(v.as_double());
         // A NaN write becomes 0 in to_float and is refused here too, so the previous gamma stays.
         if (g > 0.f) {
             s.transform_params_.gamma = g;
         }
     },
     [](const VarnisImpl& s) {
         return make_flags(s.state_, s.env_.ctrl_gamma, s.support_.gamma, false);
     }},
    {varnis_prop::TonemappingEnable,
     [](const VarnisImpl& s, varnis_prop) {
         // Tonemapping has no camera counterpart, so its group is always treated as offered and
         // only run state and support matter.
         return prop_value::from_bool(s.transform_params_.tonemapping_enable);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.transform_params_.tonemapping_enable = v.as_bool();
     },
     [](const VarnisImpl& s) {
         return make_flags(s.state_, software_control_add::offered, s.support_.tonemapping, false);
     }},
    {varnis_prop::TonemappingGlobalBrightness,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_double(s.transform_params_.tonemapping_global_brightness);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         // Global brightness and intensity are locked through tonemapping_value_state while
         // tonemapping is disabled.
         s.transform_params_.tonemapping_global_brightness = to_float(v.as_double());
     },
     &VarnisImpl::tonemapping_value_state},
    {varnis_prop::TonemappingIntensity,
     [](const VarnisImpl& s, varnis_prop) {
         return prop_value::from_double(s.transform_params_.tonemapping_intensity);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.transform_params_.tonemapping_intensity = to_float(v.as_double());
     },
     &VarnisImpl::tonemapping_value_state},
    {varnis_prop::ColorTransformationEnable,
     [](const VarnisImpl& s, varnis_prop) {
         // This flag only locks or unlocks the nine gains in color_gain_state.
         return prop_value::from_bool(s.color_transformation_enable_);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) { s.color_transformation_enable_ = v.as_bool(); },
     [](const VarnisImpl& s) {
         return make_flags(s.state_, s.env_.ctrl_color_transformation, s.support_.color_matrix,
                           false);
     }},
    {varnis_prop::ColorTransformation_Value_Gain00, &VarnisImpl::get_color_gain,
     &VarnisImpl::set_color_gain, &VarnisImpl::color_gain_state},
    {varnis_prop::ColorTransformation_Value_Gain01, &VarnisImpl::get_color_gain,
     &VarnisImpl::set_color_gain, &VarnisImpl::color_gain_state},
    {varnis_prop::ColorTransformation_Value_Gain02, &VarnisImpl::get_color_gain,
     &VarnisImpl::set_color_gain, &VarnisImpl::color_gain_state},
    {varnis_prop::ColorTransformation_Value_Gain10, &VarnisImpl::get_color_gain,
     &VarnisImpl::set_color_gain, &VarnisImpl::color_gain_state},
    {varnis_prop::ColorTransformation_Value_Gain11, &VarnisImpl::get_color_gain,
     &VarnisImpl::set_color_gain, &VarnisImpl::color_gain_state},
    {varnis_prop::ColorTransformation_Value_Gain12, &VarnisImpl::get_color_gain,
     &VarnisImpl::set_color_gain, &VarnisImpl::color_gain_state},
    {varnis_prop::ColorTransformation_Value_Gain20, &VarnisImpl::get_color_gain,
     &VarnisImpl::set_color_gain, &VarnisImpl::color_gain_state},
    {varnis_prop::ColorTransformation_Value_Gain21, &VarnisImpl::get_color_gain,
     &VarnisImpl::set_color_gain, &VarnisImpl::color_gain_state},
    {varnis_prop::ColorTransformation_Value_Gain22, &VarnisImpl::get_color_gain,
     &VarnisImpl::set_color_gain, &VarnisImpl::color_gain_state},
    {varnis_prop::PolarizationVisualizationMode,
     [](const VarnisImpl& s, varnis_prop) {
         // The polarization mode is exposed as an enumeration index and stored as int32.
         return prop_value::from_index(s.transform_params_.polarization_mode);
     },
     [](VarnisImpl& s, varnis_prop, prop_value v) {
         s.transform_params_.polarization_mode = int32_of(v);
     },
     [](const VarnisImpl& s) {
         // Usable when either the colour or the mono polarization visualization is supported.
         return make_flags(s.state_, s.env_.ctrl_polarization,
                           s.support_.pol_color_visualization || s.support_.pol_mono_visualization,
                           false);
     }},
}};

namespace {

// This runs at compile time through the static_assert below, so a row added, removed or moved out
// of identifier order stops the build instead of making accessor_of return the wrong row.
constexpr bool rows_in_identifier_order(const auto& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].id) != i) {
            return false;
        }
    }
    return true;
}

} // namespace

const VarnisImpl::prop_accessor* VarnisImpl::accessor_of(varnis_prop id) noexcept {
    static_assert(rows_in_identifier_order(prop_accessors_),
                  "one accessor row per identifier, in identifier order");
    // Negative identifiers are rejected before indexing. Any identifier at or past the table size
    // gets null, so callers treat it as a missing row.
    const auto i = static_cast<std::size_t>(static_cast<int>(id));
    return static_cast<int>(id) >= 0 && i < prop_accessors_.size() ? &prop_accessors_[i] : nullptr;
}

prop_value VarnisImpl::get_balance_white(const VarnisImpl& s, varnis_prop id) {
    // The red, green and blue white-balance values are stored here separately from
    // transform_params_.whitebalance, which starts at gains of 1.
    return prop_value::from_double(s.balance_white_[balance_white_index(id)]);
}

void VarnisImpl::set_balance_white(VarnisImpl& s, varnis_prop id, prop_value v) {
    s.balance_white_[balance_white_index(id)] = to_float(v.as_double());
}

// All three white-balance gains share this state. They are offered like BalanceWhiteAuto and
// locked (third flag) while continuous auto white balance is on.
prop_state VarnisImpl::balance_white_state(const VarnisImpl& s) {
    const bool wb = s.env_.auto_whitebalance_in_software;
    // The third flag is the lock; it is only set when auto white balance is done in software and
    // continuous mode is on.
    return {wb, wb && s.support_.whitebalance, wb && s.auto_params_.wb_continuous, false};
}

prop_state VarnisImpl::exposure_auto_state(const VarnisImpl& s) {
    return simple_state(s.exposure_auto_in_software_);
}

prop_state VarnisImpl::gain_auto_state(const VarnisImpl& s) {
    return simple_state(s.gain_auto_in_software_);
}

prop_state VarnisImpl::sharpness_denoise_state(const VarnisImpl& s) {
    return make_flags(s.state_, software_control_add::offered, s.support_.sharpness_denoise, false);
}

// Tonemapping values stay visible but are locked while tonemapping is disabled.
prop_state VarnisImpl::tonemapping_value_state(const VarnisImpl& s) {
    return make_flags(s.state_, software_control_add::offered, s.support_.tonemapping,
                      !s.transform_params_.tonemapping_enable);
}

prop_value VarnisImpl::get_color_gain(const VarnisImpl& s, varnis_prop id) {
    // The nine gains live in color_transformation_, indexed row-major from the identifier.
    return prop_value::from_double(s.color_transformation_[color_matrix_index(id)]);
}

void VarnisImpl::set_color_gain(VarnisImpl& s, varnis_prop id, prop_value v) {
    s.color_transformation_[color_matrix_index(id)] = to_float(v.as_double());
}

// The gains follow the colour transformation group's offer and support, and are locked while the
// transformation is disabled.
prop_state VarnisImpl::color_gain_state(const VarnisImpl& s) {
    return make_flags(s.state_, s.env_.ctrl_color_transformation, s.support_.color_matrix,
                      !s.color_transformation_enable_);
}

void VarnisImpl::connect_to_camera(const varnis_environment& env) {
    // Read the camera first; the settings mutex is only held for the writes.
    const auto exposure = read_camera<prop_range_float, double>(env.exposure_time.get());
    const auto gain = read_camera<prop_range_float, double>(env.gain.get());
    const auto iris = read_camera<prop_range_integer, std::int64_t>(env.iris.get());
    const auto focus = read_camera<prop_range_integer, std::int64_t>(env.focus.get());

    {
        std::lock_guard lock(settings_mutex_);
        // Each connect starts from the defaults, so settings from an earlier camera or session do
        // not carry over. Every software auto function starts off until its camera property is
        // found below.
        transform_params_ = default_transform_params();
        auto_params_ = default_auto_params();
        exposure_auto_in_software_ = false;
        gain_auto_in_software_ = false;
        iris_auto_in_software_ = false;
        focus_auto_in_software_ = false;
        balance_white_ = {1.f, 1.f, 1.f};

        // Exposure auto runs in software only when the camera's exposure property was read. It
        // starts enabled, with the frame-rate bound on the upper limit and the reference at 128.
        if (exposure.present) {
            exposure_auto_in_software_ = true;
            auto_params_.exposure.auto_enabled = true;
            exposure_upper_limit_auto_ = true;
            // Camera doubles are saturated into the int32 fields; for example, a range maximum of
            // 3e10 becomes INT32_MAX.
            auto_params_.exposure.min = saturate_to_int32(exposure.range.min);
            auto_params_.exposure.max = saturate_to_int32(exposure.range.max);
            auto_params_.exposure.value = saturate_to_int32(exposure.value);
            auto_params_.exposure.granularity = 1;
            auto_params_.exposure_reference = 128;
        }
        if (gain.present) {
            gain_auto_in_software_ = true;
            auto_params_.gain.auto_enabled = true;
            auto_params_.gain.log_scale = true;
            // The gain fields are floats, so the camera's doubles go through to_float.
            auto_params_.gain.min = to_float(gain.range.min);
            auto_params_.gain.max = to_float(gain.range.max);
            auto_params_.gain.value = to_float(gain.value);
        }
        if (iris.present) {
            iris_auto_in_software_ = true;
            auto_params_.iris.auto_enabled = true;
            // The iris and focus ranges are int64 and are narrowed to int32 with a plain cast.
            auto_params_.iris.min = static_cast<std::int32_t>(iris.range.min);
            auto_params_.iris.max = static_cast<std::int32_t>(iris.range.max);
            auto_params_.iris.value = static_cast<std::int32_t>(iris.value);
        }
        if (focus.present) {
            focus_auto_in_software_ = true;
            // Focus is marked available with its search range, but no search is started;
            // FocusAuto's setter starts one.
            auto_params_.focus.available = true;
            auto_params_.focus.run_params.min = static_cast<std::int32_t>(focus.range.min);
            auto_params_.focus.run_params.max = static_cast<std::int32_t>(focus.range.max);
            auto_params_.focus.value = static_cast<std::int32_t>(focus.value);
        }
        // The state becomes connected even when the camera offered none of the four properties.
        state_ = run_state::connected;
    }
    // The list is not published while connecting, so the ranges can change without a lock.
    if (exposure.present) {
        // The limits' ranges follow the camera, with defaults at the range's ends: the lower limit
        // defaults to the minimum and the upper limit to the maximum.
        set_float_prop_range("ExposureAutoLowerLimit", exposure.range, exposure.range.min);
        set_float_prop_range("ExposureAutoUpperLimit", exposure.range, exposure.range.max);
    }
    if (gain.present) {
        set_float_prop_range("GainAutoLowerLimit", gain.range, gain.range.min);
        set_float_prop_range("GainAutoUpperLimit", gain.range, gain.range.max);
    }
}

// Only the run state changes; the settings stay until the next connect_to_camera replaces them.
void VarnisImpl::disconnect() {
    std::lock_guard lock(settings_mutex_);
    state_ = run_state::not_connected;
}

// Called on every stream start, so the support flags follow the negotiated formats. White balance
// applies only if the transform supports it and the environment asks for it in software.
void VarnisImpl::init_transform_properties(const varnis_environment& env,
                                           const img::transform_params_support& support) {
    std::lock_guard lock(settings_mutex_);
    support_ = support;
    const bool apply = support.whitebalance && env.whitebalance_in_software;
    transform_params_.whitebalance.apply = apply;
    auto_params_.wb_in_software = apply;
    // Continuous auto white balance is switched on or off here on every call, which overrides any
    // BalanceWhiteAuto choice made before streaming.
    auto_params_.wb_continuous = support.whitebalance && env.auto_whitebalance_in_software;
}

// init_transform_properties takes and releases settings_mutex_ itself, so the lock is taken only
// afterwards; taking it first would deadlock on the non-recursive mutex.
void VarnisImpl::enter_streaming(const img::transform_params_support& support, double fps) {
    init_transform_properties(env_, support);
    std::lock_guard lock(settings_mutex_);
    // Any fps that is not above 0, including NaN, becomes 30, so the frame-period division in
    // exposure_upper_limit_locked never sees 0.
    fps_ = fps > 0.0 ? fps : 30.0;
    state_ = run_state::streaming;
}

void VarnisImpl::leave_streaming() {
    std::lock_guard lock(settings_mutex_);
    // Only streaming falls back to connected; a disconnected engine stays not_connected.
    if (state_ == run_state::streaming) {
        state_ = run_state::connected;
    }
}

// This is the locking entry for the effective limit, for callers that do not hold settings_mutex_.
int VarnisImpl::get_exposure_auto_upper_limit_value() {
    std::lock_guard lock(settings_mutex_);
    return exposure_upper_limit_locked();
}

void VarnisImpl::set_float_prop_range(std::string_view name, ovixprop1::prop_range_float range,
                                      double default_value) {
    // Nothing happens when the name is unknown or the property is not a float property.
    if (auto* p = dynamic_cast<VarnisImplPropFwdFloat*>(find_property(name))) {
        p->set_range(range, default_value);
    }
}

void VarnisImpl::set_integer_prop_range(std::string_view name, ovixprop1::prop_range_integer range,
                                        std::int64_t default_value) {
    // Same rule for integer properties: a missing name or another type is ignored.
    if (auto* p = dynamic_cast<VarnisImplPropFwdInteger*>(find_property(name))) {
        p->set_range(range, default_value);
    }
}

VarnisImpl::run_state VarnisImpl::state() {
    std::lock_guard lock(settings_mutex_);
    return state_;
}

// The settings are returned as a copy, so the caller can work with a consistent snapshot without
// holding the settings mutex.
img::img_transform_params VarnisImpl::transform_params_copy() {
    std::lock_guard lock(settings_mutex_);
    return transform_params_;
}

// The auto settings are also returned as a copy taken under the settings mutex.
auto_alg::auto_pass_params VarnisImpl::auto_params_copy() {
    std::lock_guard lock(settings_mutex_);
    return auto_params_;
}

} // namespace ovixvarnis
