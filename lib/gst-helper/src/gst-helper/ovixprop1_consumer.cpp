// Wrappers that present an upstream element's camera properties as ovixprop1 interfaces,
// translating the library's GErrors into ovixprop1 status codes.

#include "lib/gst-helper/src/gst-helper/ovixprop1_consumer.h"

#include "lib/gst-helper/src/gst-helper/gst_helper.h"

#include <cerrno>

namespace ovixprop1_consumer {

using ovixprop1::make_error_code;
using ovixprop1::result;
using ovixprop1::status;

namespace impl {

// Takes ownership of err and frees it on every non-null path. In the library's domain a code not
// listed in the switch maps to status::unknown, and codes 3 and 10 both give not implemented, as
// do 21 and 22 device closed.
std::error_code convert_GError_to_error_code_consumer(GError* err) {
    if (err == nullptr) {
        return ovixprop1::success();
    }
    std::error_code ec;
    if (err->domain != OVIX_ERROR) {
        // An error from any other domain is reported as the generic EPROTO code.
        ec = std::error_code(EPROTO, std::generic_category());
    } else {
        status st = status::unknown;
        switch (err->code) {
        case 0:
            st = status::success;
            break;
        case 3:
            st = status::property_is_not_implemented;
            break;
        case 4:
            st = status::parameter_null;
            break;
        case 10:
            st = status::property_is_not_implemented;
            break;
        case 11:
            st = status::property_is_not_available;
            break;
        case 12:
            st = status::property_is_locked;
            break;
        case 13:
            st = status::parameter_out_of_range;
            break;
        case 14:
            st = status::property_default_not_available;
            break;
        case 15:
            st = status::parameter_type_incompatible;
            break;
        case 20:
            st = status::device_not_opened;
            break;
        case 21:
            st = status::device_closed;
            break;
        case 22:
            st = status::device_closed;
            break;
        default:
            st = status::unknown;
            break;
        }
        // Code 0 returns ovixprop1::success() itself instead of an error_code built from
        // status::success.
        ec = st == status::success ? ovixprop1::success() : make_error_code(st);
    }
    g_error_free(err);
    return ec;
}

namespace {
std::string to_str(const gchar* s) {
    return s != nullptr ? std::string(s) : std::string();
}
} // namespace

// Copies every string so the info outlives the object; a null string from the library becomes an
// empty one.
ovixprop1::prop_static_info_str fetch_prop_static_info_str(OvixPropertyBase* obj) {
    ovixprop1::prop_static_info_str info;
    info.name = to_str(ovix_property_base_get_name(obj));
    info.display_name = to_str(ovix_property_base_get_display_name(obj));
    info.description = to_str(ovix_property_base_get_description(obj));
    info.category = to_str(ovix_property_base_get_category(obj));
    const auto vis = static_cast<std::uint32_t>(ovix_property_base_get_visibility(obj));
    // Visibility is clamped to at most 3; e.g. a library value of 5 is stored as 3.
    info.visibility = vis > 3 ? 3 : vis;
    info.access = 2;
    return info;
}

// Each query's err is checked before the next call, so err is null again when reused; the first
// error ends the query and is converted and freed.
result<ovixprop1::prop_state> fetch_prop_state(OvixPropertyBase* obj) {
    GError* err = nullptr;
    const gboolean available = ovix_property_base_is_available(obj, &err);
    if (err != nullptr) {
        return convert_GError_to_error_code_consumer(err);
    }
    const gboolean locked = ovix_property_base_is_locked(obj, &err);
    if (err != nullptr) {
        return convert_GError_to_error_code_consumer(err);
    }
    return ovixprop1::prop_state{true, available != FALSE, locked != FALSE, false};
}

namespace {

// Shared part of the wrappers: static description and the owning reference.
template <class Itf, class LibT>
class consumer_prop_node_base : public Itf {
public:
    // The static info is read once here and not refreshed later; add_ref takes a reference of the
    // wrapper's own, so the caller's reference stays with the caller.
    explicit consumer_prop_node_base(OvixPropertyBase* obj)
        : info_(fetch_prop_static_info_str(obj)),
          obj_(gobject_helper::gobject_ptr<OvixPropertyBase>::add_ref(obj)) {}

    std::string_view get_property_name() const override { return info_.name; }
    ovixprop1::prop_static_info get_property_info() const override { return info_.view(); }
    result<ovixprop1::prop_state> get_property_state(ovixprop1::prop_flags) override {
        return fetch_prop_state(obj_.get());
    }

protected:
    // The cast relies on get_property_interface having chosen this wrapper from the object's
    // property type.
    LibT* lib() const { return reinterpret_cast<LibT*>(obj_.get()); }

private:
    ovixprop1::prop_static_info_str info_;
    gobject_helper::gobject_ptr<OvixPropertyBase> obj_;
};

// Calls fn(&err) and turns its result or error into a result<T>.
template <class T, class Fn>
result<T> call(Fn&& fn) {
    // fn's return value is still computed on error but discarded, and the converted GError is
    // returned in its place.
    GError* err = nullptr;
    T value = fn(&err);
    if (err != nullptr) {
        return convert_GError_to_error_code_consumer(err);
    }
    return value;
}

// A call that sets no error gives success through the converter's null path.
template <class Fn>
std::error_code call_void(Fn&& fn) {
    GError* err = nullptr;
    fn(&err);
    return convert_GError_to_error_code_consumer(err);
}

class prop_consumer_boolean final
    : public consumer_prop_node_base<ovixprop1::property_interface_boolean, OvixPropertyBoolean> {
public:
    using consumer_prop_node_base::consumer_prop_node_base;

    // Any nonzero gboolean counts as true.
    result<bool> get_property_default(ovixprop1::prop_flags) override {
        return call<bool>(
            [&](GError** e) { return ovix_property_boolean_get_default(lib(), e) != FALSE; });
    }
    result<bool> get_property_value(ovixprop1::prop_flags) override {
        return call<bool>(
            [&](GError** e) { return ovix_property_boolean_get_value(lib(), e) != FALSE; });
    }
    std::error_code set_property_value(bool value, ovixprop1::prop_flags) override {
        return call_void(
            [&](GError** e) { ovix_property_boolean_set_value(lib(), value ? TRUE : FALSE, e); });
    }
};

class prop_consumer_integer final
    : public consumer_prop_node_base<ovixprop1::property_interface_integer, OvixPropertyInteger> {
public:
    using consumer_prop_node_base::consumer_prop_node_base;

    result<ovixprop1::prop_range_integer> get_property_range(ovixprop1::prop_flags) override {
        return call<ovixprop1::prop_range_integer>([&](GError** e) {
            // These defaults remain in the result if the library does not write min, max or step.
            ovixprop1::prop_range_integer r{0, 0, 1};
            ovix_property_integer_get_range(lib(), &r.min, &r.max, &r.step, e);
            return r;
        });
    }
    result<std::int64_t> get_property_default(ovixprop1::prop_flags) override {
        return call<std::int64_t>(
            [&](GError** e) { return ovix_property_integer_get_default(lib(), e); });
    }
    result<std::int64_t> get_property_value(ovixprop1::prop_flags) override {
        return call<std::int64_t>(
            [&](GError** e) { return ovix_property_integer_get_value(lib(), e); });
    }
    std::error_code set_property_value(std::int64_t value, ovixprop1::prop_flags) override {
        return call_void([&](GError** e) { ovix_property_integer_set_value(lib(), value, e); });
    }
    // Library representation 1 stays 1, 2 becomes 3, 3 becomes 4; any other value becomes 0.
    std::uint32_t get_representation() const override {
        switch (ovix_property_integer_get_representation(lib())) {
        case 1:
            return 1;
        case 2:
            return 3;
        case 3:
            return 4;
        default:
            return 0;
        }
    }
    std::string_view get_unit() const override {
        const gchar* u = ovix_property_integer_get_unit(lib());
        return u != nullptr ? std::string_view(u) : std::string_view();
    }
};

class prop_consumer_float final
    : public consumer_prop_node_base<ovixprop1::property_interface_float, OvixPropertyFloat> {
public:
    using consumer_prop_node_base::consumer_prop_node_base;

    result<ovixprop1::prop_range_float> get_property_range(ovixprop1::prop_flags) override {
        return call<ovixprop1::prop_range_float>([&](GError** e) {
            // Same defaults-if-unwritten rule as the integer range, with step 1.0.
            ovixprop1::prop_range_float r{0.0, 0.0, 1.0};
            ovix_property_float_get_range(lib(), &r.min, &r.max, &r.step, e);
            return r;
        });
    }
    result<double> get_property_default(ovixprop1::prop_flags) override {
        return call<double>([&](GError** e) { return ovix_property_float_get_default(lib(), e); });
    }
    result<double> get_property_value(ovixprop1::prop_flags) override {
        return call<double>([&](GError** e) { return ovix_property_float_get_value(lib(), e); });
    }
    std::error_code set_property_value(double value, ovixprop1::prop_flags) override {
        return call_void([&](GError** e) { ovix_property_float_set_value(lib(), value, e); });
    }
    // Library representation 1 and 2 are passed through; any other value becomes 0.
    std::uint32_t get_representation() const override {
        switch (ovix_property_float_get_representation(lib())) {
        case 1:
            return 1;
        case 2:
            return 2;
        default:
            return 0;
        }
    }
    std::string_view get_unit() const override {
        const gchar* u = ovix_property_float_get_unit(lib());
        return u != nullptr ? std::string_view(u) : std::string_view();
    }
};

class prop_consumer_enumeration final
    : public consumer_prop_node_base<ovixprop1::property_interface_enumeration,
                                     OvixPropertyEnumeration> {
public:
    using consumer_prop_node_base::consumer_prop_node_base;

    // The list is converted, and thereby freed, before err is checked, so it is released on the
    // error path too and the entries are discarded there.
    result<std::vector<std::string>> get_property_range(ovixprop1::prop_flags) override {
        GError* err = nullptr;
        GSList* list = ovix_property_enumeration_get_enum_entries(lib(), &err);
        auto entries = gvalue::convert_GSList_to_string_vector_consume(list);
        if (err != nullptr) {
            return convert_GError_to_error_code_consumer(err);
        }
        return entries;
    }
    result<std::string_view> get_property_default(ovixprop1::prop_flags) override {
        // The view points at the library's string without copying or freeing it.
        return call<std::string_view>(
            [&](GError** e) { return view(ovix_property_enumeration_get_default(lib(), e)); });
    }
    result<std::string_view> get_property_value(ovixprop1::prop_flags) override {
        return call<std::string_view>(
            [&](GError** e) { return view(ovix_property_enumeration_get_value(lib(), e)); });
    }
    std::error_code set_property_value(std::string_view entry, ovixprop1::prop_flags) override {
        // Copied into a std::string because the view need not be NUL-terminated and the library
        // takes a C string.
        const std::string text(entry);
        return call_void(
            [&](GError** e) { ovix_property_enumeration_set_value(lib(), text.c_str(), e); });
    }

private:
    static std::string_view view(const gchar* s) {
        return s != nullptr ? std::string_view(s) : std::string_view();
    }
};

class prop_consumer_command final
    : public consumer_prop_node_base<ovixprop1::property_interface_command, OvixPropertyCommand> {
public:
    using consumer_prop_node_base::consumer_prop_node_base;

    std::error_code execute_command(ovixprop1::prop_flags) override {
        return call_void([&](GError** e) { ovix_property_command_set_command(lib(), e); });
    }
};

class prop_consumer_string final
    : public consumer_prop_node_base<ovixprop1::property_interface_string, OvixPropertyString> {
public:
    using consumer_prop_node_base::consumer_prop_node_base;

    // The returned string is owned by the caller: it is copied and freed before err is checked, so
    // it is released on both paths.
    result<std::string> get_property_value(ovixprop1::prop_flags) override {
        GError* err = nullptr;
        gchar* s = ovix_property_string_get_value(lib(), &err);
        std::string text = s != nullptr ? std::string(s) : std::string();
        g_free(s);
        if (err != nullptr) {
            return convert_GError_to_error_code_consumer(err);
        }
        return text;
    }
    std::error_code set_property_value(std::string_view value, ovixprop1::prop_flags) override {
        // Copied to get a NUL-terminated C string from the view.
        const std::string text(value);
        return call_void(
            [&](GError** e) { ovix_property_string_set_value(lib(), text.c_str(), e); });
    }
};

} // namespace

} // namespace impl

// Numbers 3 and 4 swap places, e.g. 3 gives OVIX_PROPERTY_TYPE_COMMAND; any number outside 0 to 5
// falls back to OVIX_PROPERTY_TYPE_INTEGER.
OvixPropertyType convert_prop_type(ovixprop1::prop_type type) noexcept {
    switch (static_cast<int>(type)) {
    case 0:
        return OVIX_PROPERTY_TYPE_BOOLEAN;
    case 1:
        return OVIX_PROPERTY_TYPE_INTEGER;
    case 2:
        return OVIX_PROPERTY_TYPE_FLOAT;
    case 3:
        return OVIX_PROPERTY_TYPE_COMMAND;
    case 4:
        return OVIX_PROPERTY_TYPE_ENUMERATION;
    case 5:
        return OVIX_PROPERTY_TYPE_STRING;
    default:
        return OVIX_PROPERTY_TYPE_INTEGER;
    }
}

// Checks the instance against the provider interface type and returns the element itself, with no
// reference added.
OvixPropertyProvider* get_OvixPropertyProvider(GstElement* element) {
    if (element == nullptr ||
        !G_TYPE_CHECK_INSTANCE_TYPE(element, ovix_property_provider_get_type())) {
        return nullptr;
    }
    return reinterpret_cast<OvixPropertyProvider*>(element);
}

bool has_OvixPropertyProvider(GstElement* element) {
    return get_OvixPropertyProvider(element) != nullptr;
}

// Probes by fetching the property and releasing it at once; on error both the GError and any
// object returned with it are freed.
bool has_property_interface(OvixPropertyProvider* provider, const char* name) {
    if (provider == nullptr) {
        return false;
    }
    GError* err = nullptr;
    OvixPropertyBase* obj = ovix_property_provider_get_ovix_property(provider, name, &err);
    if (err != nullptr) {
        g_error_free(err);
        if (obj != nullptr) {
            g_object_unref(obj);
        }
        return false;
    }
    if (obj == nullptr) {
        return false;
    }
    g_object_unref(obj);
    return true;
}

// False when the lookup fails or yields null; otherwise the property's type must equal type.
bool has_property_interface(OvixPropertyProvider* provider, const char* name,
                            OvixPropertyType type) {
    auto node = get_property_node(provider, name);
    if (!node || !node.value()) {
        return false;
    }
    return ovix_property_base_get_property_type(node.value().get()) == type;
}

// A null provider gives parameter_null; the name list is consumed before err is checked, so it is
// freed even when an error is returned.
result<std::vector<std::string>> get_property_names(OvixPropertyProvider* provider) {
    if (provider == nullptr) {
        return make_error_code(status::parameter_null);
    }
    GError* err = nullptr;
    GSList* list = ovix_property_provider_get_ovix_property_names(provider, &err);
    auto names = gvalue::convert_GSList_to_string_vector_consume(list);
    if (err != nullptr) {
        return impl::convert_GError_to_error_code_consumer(err);
    }
    return names;
}

// Any error collapses to an empty vector, which is indistinguishable from a provider with no
// properties.
std::vector<std::string> get_property_names_noerror(OvixPropertyProvider* provider) {
    auto r = get_property_names(provider);
    return r ? std::move(r.value()) : std::vector<std::string>{};
}

// Adopting before the error check makes node release the provider's reference on the error path;
// no object and no error gives property_is_not_implemented.
result<gobject_helper::gobject_ptr<OvixPropertyBase>>
get_property_node(OvixPropertyProvider* provider, const char* name) {
    if (provider == nullptr) {
        return make_error_code(status::parameter_null);
    }
    GError* err = nullptr;
    OvixPropertyBase* obj = ovix_property_provider_get_ovix_property(provider, name, &err);
    auto node = gobject_helper::gobject_ptr<OvixPropertyBase>::adopt(obj);
    if (err != nullptr) {
        return impl::convert_GError_to_error_code_consumer(err);
    }
    if (!node) {
        return make_error_code(status::property_is_not_implemented);
    }
    return node;
}

// The wrapper class is chosen by the property's runtime type; a type with no matching case returns
// parameter_type_incompatible, and node then releases the object.
result<std::unique_ptr<ovixprop1::property_interface>>
get_property_interface(OvixPropertyProvider* provider, const char* name) {
    auto node = get_property_node(provider, name);
    if (!node) {
        return node.error();
    }
    OvixPropertyBase* obj = node.value().get();
    std::unique_ptr<ovixprop1::property_interface> out;
    switch (ovix_property_base_get_property_type(obj)) {
    case OVIX_PROPERTY_TYPE_BOOLEAN:
        out = std::make_unique<impl::prop_consumer_boolean>(obj);
        break;
    case OVIX_PROPERTY_TYPE_INTEGER:
        out = std::make_unique<impl::prop_consumer_integer>(obj);
        break;
    case OVIX_PROPERTY_TYPE_FLOAT:
        out = std::make_unique<impl::prop_consumer_float>(obj);
        break;
    case OVIX_PROPERTY_TYPE_ENUMERATION:
        out = std::make_unique<impl::prop_consumer_enumeration>(obj);
        break;
    case OVIX_PROPERTY_TYPE_COMMAND:
        out = std::make_unique<impl::prop_consumer_command>(obj);
        break;
    case OVIX_PROPERTY_TYPE_STRING:
        out = std::make_unique<impl::prop_consumer_string>(obj);
        break;
    default:
        return make_error_code(status::parameter_type_incompatible);
    }
    // The provider's reference is released with node; the wrapper keeps its own.
    return out;
}

} // namespace ovixprop1_consumer
