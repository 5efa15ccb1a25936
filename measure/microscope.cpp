// Magnifications and microscopes to and from the JSON of the microscope file, with every value
// checked before it is taken.

#include "measure/microscope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "helper/json_parse.h"
#include "helper/text.h"

namespace Measure {

namespace {

// numeric_limits<float>::min() is the smallest positive normal float, not the most negative one,
// so this lower bound rules out zero and negative values; both bounds also limit the DotsPerUnit
// parameter in declare.
constexpr float minDotsPerUnit = std::numeric_limits<float>::min();
constexpr float maxDotsPerUnit = std::numeric_limits<float>::max();
constexpr float defaultDotsPerUnit = 100.0f;
constexpr int defaultDecimalPlanes = 2;
constexpr const wchar_t* defaultUnitText = L"cm";
constexpr const wchar_t* defaultMagnification = L"1x";

// A value that is not a JSON string makes get<std::string> throw the JSON library's type error
// before any conversion.
std::wstring textFromJson(const nlohmann::json& value) {
    return helper::utf8_to_wstring(value.get<std::string>());
}

// Dots per unit divide every measured length: only a positive number that a float holds
// without becoming zero or infinite is a calibration.
float dotsPerUnitFromJson(const nlohmann::json& value) {
    if (!value.is_number()) {
        throw nlohmann::json::type_error::create(302, "dots-per-unit is not a number", &value);
    }
    const double d = value.get<double>();
    // The negated test also fails for NaN; 0 and -5 fail the lower bound, and 1e40 fails the upper
    // one instead of turning into infinity when cast to float.
    if (!(d >= static_cast<double>(minDotsPerUnit) && d <= static_cast<double>(maxDotsPerUnit))) {
        throw std::runtime_error("dots-per-unit must be a positive number");
    }
    return static_cast<float>(d);
}

int decimalPlanesFromJson(const nlohmann::json& value) {
    // Only integers pass: 2.0 is a number but not an integer, so it is rejected here.
    if (!value.is_number_integer()) {
        throw nlohmann::json::type_error::create(302, "decimal-planes is not an integer", &value);
    }
    // Non-negative integers are held as unsigned, so they only need an upper cap: 9 becomes 6, and
    // 2^64-1 is capped without wrapping into a negative int64.
    if (value.is_number_unsigned()) {
        return static_cast<int>(
            std::min<std::uint64_t>(value.get<std::uint64_t>(), Configuration::maxDecimalPlaces));
    }
    // Signed values are clamped at both ends: -3 becomes 0 and 4 stays 4.
    return static_cast<int>(
        std::clamp<std::int64_t>(value.get<std::int64_t>(), 0, Configuration::maxDecimalPlaces));
}

} // namespace

Configuration::Configuration(const std::wstring& nameValue) {
    declare(nameValue, defaultDotsPerUnit, defaultUnitText, defaultDecimalPlanes);
}

Configuration::Configuration(const nlohmann::json& value) {
    // Every key is read and checked before any parameter is declared, so a bad value throws before
    // the object is half built.
    const std::wstring nameValue = textFromJson(value.at("name"));
    const float dots = dotsPerUnitFromJson(value.at("dots-per-unit"));
    const std::wstring unitValue = textFromJson(value.at("unit"));
    const int places = decimalPlanesFromJson(value.at("decimal-planes"));
    declare(nameValue, dots, unitValue, places);
    // The unit member is derived from the text, while the "Unit" parameter keeps the text exactly
    // as the file gave it.
    unit = Units::LengthUnitFromString(unitValue);
}

void Configuration::declare(const std::wstring& nameValue, float dotsPerUnitValue,
                            const std::wstring& unitValue, int decimalPlanesValue) {
    name = addStringParameter(L"Name", nameValue);
    dotsPerUnit =
        addFloatParameter(L"DotsPerUnit", minDotsPerUnit, maxDotsPerUnit, dotsPerUnitValue);
    unitText = addStringParameter(L"Unit", unitValue);
    // The decimal places parameter gets the same 0 to maxDecimalPlaces range that
    // decimalPlanesFromJson clamps to.
    decimalPlanes = addIntParameter(L"Decimal Planes", 0, maxDecimalPlaces, decimalPlanesValue);
}

void Configuration::serialize(nlohmann::json& out) const {
    out = nlohmann::json{
        {"name", helper::wstring_to_utf8(name->value)},
        {"unit", helper::wstring_to_utf8(unitText->value)},
        {"dots-per-unit", static_cast<double>(dotsPerUnit->value)},
        {"decimal-planes", decimalPlanes->value.load()},
    };
}

void Configuration::setUnit(Units::LengthUnit newUnit) {
    // An unchanged unit leaves the "Unit" text and DotsPerUnit untouched.
    if (newUnit == unit) {
        return;
    }
    // The conversion must run while `unit` still holds the old unit, which is why `unit` is
    // assigned only afterwards.
    const double converted =
        Units::convertDotsPerUnit(static_cast<double>(dotsPerUnit->value), unit, newUnit);
    unit = newUnit;
    unitText->setValue(Units::LengthUnitString(newUnit));
    dotsPerUnit->setValue(static_cast<float>(converted));
}

Microscope::Microscope(const std::wstring& nameValue) : name(nameValue) {
    selectedMagnification = std::make_shared<Configuration>(defaultMagnification);
    magnifications.push_back(selectedMagnification);
}

Microscope::Microscope(const nlohmann::json& value) {
    name = textFromJson(value.at("name"));
    // The selected name is compared against every element, so with names "10x", "40x", "10x" and a
    // selected "10x", the third one is selected; the "selected-magnification" key is only looked
    // up when the array has elements.
    for (const auto& element : value.at("magnifications")) {
        auto magnification = std::make_shared<Configuration>(element);
        if (textFromJson(value.at("selected-magnification")) == magnification->name->value) {
            selectedMagnification = magnification;
        }
        magnifications.push_back(std::move(magnification));
    }
    // An empty array leaves the loop without any error, so the empty list is caught here.
    if (magnifications.empty()) {
        throw std::runtime_error("magnifications array length is zero.");
    }
    if (!selectedMagnification) {
        selectedMagnification = magnifications.front();
    }
}

void Microscope::serialize(nlohmann::json& out) const {
    auto list = nlohmann::json::array();
    for (const auto& magnification : magnifications) {
        nlohmann::json element;
        magnification->serialize(element);
        list.push_back(std::move(element));
    }
    out = nlohmann::json{
        {"name", helper::wstring_to_utf8(name)},
        {"selected-magnification", selectedMagnification
                                       ? helper::wstring_to_utf8(selectedMagnification->name->value)
                                       : std::string()},
        {"magnifications", std::move(list)},
    };
}

MicroscopeList readMicroscopeFile(const std::string& text) {
    const nlohmann::json document = helper::parse_json(text);
    static const nlohmann::json none; // a missing key counts as no microscopes
    const nlohmann::json* found = &none;
    // A document that is not an object, or that has no "microscopes" key, leads to the null value,
    // which iterates zero times and so reaches the empty-list error below.
    if (document.is_object() && document.contains("microscopes")) {
        found = &document.at("microscopes");
    }
    const nlohmann::json& list = *found;
    // An object is accepted as well, and iterating it yields its values, each one read as a
    // microscope.
    if (!list.is_array() && !list.is_object() && !list.is_null()) {
        throw std::runtime_error("\"microscopes\" is not a list");
    }

    MicroscopeList read;
    for (const auto& element : list) {
        auto microscope = std::make_shared<Microscope>(element);
        // As with magnifications, the last microscope whose name matches is selected; a missing
        // "selected-microscope" key throws only when there is at least one microscope.
        if (textFromJson(document.at("selected-microscope")) == microscope->name) {
            read.selected = microscope;
        }
        read.microscopes.push_back(std::move(microscope));
    }
    if (read.microscopes.empty()) {
        throw std::runtime_error("microscope array size is zero.");
    }
    if (!read.selected) {
        read.selected = read.microscopes.front();
    }
    return read;
}

std::string microscopeFileText(const MicroscopeList& list) {
    // The microscopes are written in list order, and then the selected name, with an empty name
    // when none is selected.
    nlohmann::json document{{"microscopes", nlohmann::json::array()}};
    for (const auto& microscope : list.microscopes) {
        nlohmann::json element;
        microscope->serialize(element);
        document["microscopes"].push_back(std::move(element));
    }
    document["selected-microscope"] =
        list.selected ? helper::wstring_to_utf8(list.selected->name) : std::string();
    return document.dump(4);
}

std::vector<std::wstring> Microscope::configNames() const {
    std::vector<std::wstring> names;
    for (const auto& magnification : magnifications) {
        names.push_back(magnification->name->value);
    }
    return names;
}

} // namespace Measure
