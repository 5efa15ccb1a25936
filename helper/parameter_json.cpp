// JSON text form of the parameter store.
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "helper/json_parse.h"
#include "helper/parameter_container.h"
#include "helper/text.h"

namespace helper {

namespace {

using json = nlohmann::json;

// Key of the object that holds one member per parameter name; serialize writes it and deserialize
// reads it, so a document is only read back under this exact spelling.
constexpr const char* section_key = "paramaters";

// Gives the tag written as "type"; a value outside the enum gets an empty string. deserialize
// never reads the tag back: it goes by the registered parameter's own type.
const char* type_text(Parametertype type) {
    switch (type) {
    case Parametertype::Int:
        return "INT";
    case Parametertype::Float:
        return "FLOAT";
    case Parametertype::Bool:
        return "BOOL";
    case Parametertype::List:
        return "LIST";
    case Parametertype::String:
        return "STRING";
    case Parametertype::Color:
        return "COLOR";
    }
    return "";
}

// Each dynamic_cast to a reference throws std::bad_cast when the object's class does not match its
// type tag; serialize catches that and returns an empty string.
json to_json(const Parameter& parameter) {
    json j;
    j["type"] = type_text(parameter.type);
    switch (parameter.type) {
    case Parametertype::Int: {
        const auto& p = dynamic_cast<const IntParameter&>(parameter);
        j["min"] = p.min;
        j["max"] = p.max;
        j["value"] = p.value.load();
        break;
    }
    case Parametertype::Float: {
        const auto& p = dynamic_cast<const floatParameter&>(parameter);
        j["min"] = static_cast<double>(p.min);
        j["max"] = static_cast<double>(p.max);
        j["value"] = static_cast<double>(p.value);
        break;
    }
    case Parametertype::Bool:
        j["value"] = dynamic_cast<const boolParameter&>(parameter).value.load();
        break;
    case Parametertype::List: {
        const auto& p = dynamic_cast<const listParameter&>(parameter);
        j["value"] = wstring_to_utf8(p.value);
        json values = json::array();
        for (const auto& v : p.values) {
            values.push_back(wstring_to_utf8(v));
        }
        j["values"] = std::move(values);
        break;
    }
    case Parametertype::String:
        j["value"] = wstring_to_utf8(dynamic_cast<const stringParameter&>(parameter).value);
        break;
    case Parametertype::Color:
        j["value"] = dynamic_cast<const ColorParamater&>(parameter).value.load();
        break;
    }
    return j;
}

// An integer JSON value clamped to [min, max] in 64 bits, so that a huge number is not
// wrapped into the range by narrowing first.
int clamp_json_integer(const json& value, int min, int max) {
    // Example with min 0 and max 100: 300 gives 100 and -5 gives 0; an unsigned 2^63+5 first
    // saturates to the int64 maximum, then clamps to 100.
    std::int64_t v;
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        v = u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                ? std::numeric_limits<std::int64_t>::max()
                : static_cast<std::int64_t>(u);
    } else {
        v = value.get<std::int64_t>();
    }
    if (v < min) {
        v = min;
    }
    if (v > max) {
        v = max;
    }
    return static_cast<int>(v);
}

// A colour is a 32-bit pattern: 4278190080 and -16777216 are the same colour.
int color_bits(const json& value) {
    // Both branches keep only the low 32 bits, so 4294967297 reads as 1.
    const auto bits = value.is_number_unsigned()
                          ? static_cast<std::uint32_t>(value.get<std::uint64_t>())
                          : static_cast<std::uint32_t>(value.get<std::int64_t>());
    return static_cast<int>(bits);
}

using loaded_value = std::variant<int, float, bool, std::wstring>;

// The value to load into one parameter, or nothing when the text has none that fits its
// kind. Throws on a damaged document structure.
std::optional<loaded_value> value_for(json& section, const Parameter& parameter) {
    // Non-const access: a null member reads as an empty object, anything else that is not
    // an object throws.
    json& entry = section[wstring_to_utf8(parameter.name)];
    // operator[] has just inserted a null member for a name the text lacks, so null means the
    // parameter is absent and keeps its value.
    if (entry.is_null()) {
        return std::nullopt;
    }
    if (!entry.is_object()) {
        (void)entry["value"]; // throws the library's type error
    }
    // An object without "value" is skipped, not an error.
    const auto it = entry.find("value");
    if (it == entry.end()) {
        return std::nullopt;
    }
    const json& value = *it;

    // A value of the wrong JSON kind is skipped without failing the load. A Float parameter
    // accepts 3.0 but ignores 3, and an Int parameter ignores 3.0.
    switch (parameter.type) {
    case Parametertype::Int:
        if (value.is_number_integer()) {
            const auto& p = dynamic_cast<const IntParameter&>(parameter);
            return clamp_json_integer(value, p.min, p.max);
        }
        break;
    case Parametertype::Float:
        if (value.is_number_float()) {
            return static_cast<float>(value.get<double>());
        }
        break;
    case Parametertype::Bool:
        if (value.is_boolean()) {
            return value.get<bool>();
        }
        break;
    case Parametertype::List:
    case Parametertype::String:
        if (value.is_string()) {
            return utf8_to_wstring(value.get<std::string>());
        }
        break;
    case Parametertype::Color:
        if (value.is_number_integer()) {
            return color_bits(value);
        }
        break;
    }
    return std::nullopt;
}

// value_for yields int for Int and Color, float for Float, bool for Bool and wstring for List and
// String, so each std::get here matches its alternative. Color is assigned directly rather than
// through a setter.
void apply_value(Parameter& parameter, const loaded_value& value) {
    switch (parameter.type) {
    case Parametertype::Int:
        dynamic_cast<IntParameter&>(parameter).setValue(std::get<int>(value));
        break;
    case Parametertype::Float:
        dynamic_cast<floatParameter&>(parameter).setValue(std::get<float>(value));
        break;
    case Parametertype::Bool:
        dynamic_cast<boolParameter&>(parameter).setValue(std::get<bool>(value));
        break;
    case Parametertype::List:
        dynamic_cast<listParameter&>(parameter).setValue(std::get<std::wstring>(value));
        break;
    case Parametertype::String:
        dynamic_cast<stringParameter&>(parameter).setValue(std::get<std::wstring>(value));
        break;
    case Parametertype::Color:
        dynamic_cast<ColorParamater&>(parameter).value = std::get<int>(value);
        break;
    }
}

} // namespace

// Each parameter becomes a member named by its UTF-8 name under section_key.
std::string ParameterContainer::serialize() const {
    try {
        json document;
        json& section = document[section_key] = json::object();
        for (const auto& [name, parameter] : parameterMap) {
            section[wstring_to_utf8(name)] = to_json(*parameter);
        }
        return document.dump(4, ' ', false);
    } catch (const std::exception& e) {
        // Any exception, such as bad_cast from to_json or the library's error on invalid UTF-8
        // during dump, is logged and yields an empty string.
        spdlog::error("Failed to serialize parmeters. what(): {}", e.what());
        return {};
    }
}

bool ParameterContainer::deserialize(const std::string& text) {
    try {
        // Read everything first, so that a damaged document changes nothing.
        json document = parse_json(text);
        std::vector<std::pair<Parameter*, loaded_value>> values;
        for (const auto& [name, parameter] : parameterMap) {
            // A missing section becomes an empty object, so every value_for returns nothing and
            // the call succeeds with nothing changed. A document that is neither an object nor
            // null throws here, and the call returns false.
            json& section = document[section_key];
            if (auto value = value_for(section, *parameter)) {
                values.emplace_back(parameter.get(), std::move(*value));
            }
        }
        // Then set them in name order; an exception from on_change stops here.
        for (auto& [parameter, value] : values) {
            // A throw after some parameters have been set leaves those set and returns false.
            apply_value(*parameter, value);
        }
        return true;
    } catch (const std::exception& e) {
        spdlog::error("Failed to desialize paramater data. what(): {}", e.what());
        return false;
    }
}

} // namespace helper
