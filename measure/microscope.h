#pragma once

// Microscopes and their magnifications (the calibrations measured values are reported in), and
// reading and writing a device's microscope file.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "helper/parameter_container.h"
#include "measure/length_unit.h"

namespace Measure {

// One magnification of a microscope: the calibration that measured values are reported in.
// Its parameters are "Name", "DotsPerUnit" (image pixels per one length unit), "Unit" (the
// unit's full name, or "cm" for a magnification that kept its first unit) and
// "Decimal Planes" (decimal places of the values shown).
class Configuration : public helper::ParameterContainer {
public:
    static constexpr int maxDecimalPlaces = 6;

    // "Name" = name, 100 dots per centimetre, 2 decimal places.
    explicit Configuration(const std::wstring& name);
    explicit Configuration(const wchar_t* name) : Configuration(std::wstring(name)) {}
    // A magnification object of the microscope file. Throws the JSON library's errors for a
    // missing key or a value of the wrong type, std::range_error for a name that is not UTF-8,
    // and std::runtime_error for dots per unit that are not a positive single-precision
    // number. Decimal places outside 0 to 6 are brought into that range.
    explicit Configuration(const nlohmann::json& value);
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // Replaces `out` by the magnification object {"name", "unit", "dots-per-unit",
    // "decimal-planes"}.
    void serialize(nlohmann::json& out) const;

    // Changes the unit: the member, the "Unit" text, and DotsPerUnit divided by the number of
    // new units in one old unit. Nothing when the unit is the same.
    void setUnit(Units::LengthUnit newUnit);

    // The unit DotsPerUnit counts in and values are reported in.
    Units::LengthUnit unit = Units::Centimeter;
    std::shared_ptr<helper::stringParameter> name;
    std::shared_ptr<helper::stringParameter> unitText;
    std::shared_ptr<helper::floatParameter> dotsPerUnit;
    std::shared_ptr<helper::IntParameter> decimalPlanes;

private:
    void declare(const std::wstring& nameValue, float dotsPerUnitValue,
                 const std::wstring& unitValue, int decimalPlanesValue);
};

// A microscope: its magnifications, one of them selected.
class Microscope {
public:
    // One magnification "1x" with the defaults, selected.
    explicit Microscope(const std::wstring& name);
    explicit Microscope(const wchar_t* name) : Microscope(std::wstring(name)) {}
    // A microscope object of the microscope file. Throws like Configuration, and
    // std::runtime_error "magnifications array length is zero." without magnifications. The
    // magnification named by "selected-magnification" is selected, else the first.
    explicit Microscope(const nlohmann::json& value);
    Microscope(const Microscope&) = delete;
    Microscope& operator=(const Microscope&) = delete;

    // Replaces `out` by {"name", "selected-magnification", "magnifications"}.
    void serialize(nlohmann::json& out) const;
    // The magnifications' names in list order.
    std::vector<std::wstring> configNames() const;

    std::wstring name;
    std::vector<std::shared_ptr<Configuration>> magnifications;
    std::shared_ptr<Configuration> selectedMagnification;
};

// The content of a device's microscope file: its microscopes in order and the selected one.
struct MicroscopeList {
    std::vector<std::shared_ptr<Microscope>> microscopes;
    std::shared_ptr<Microscope> selected;
};

// Reads the text of a microscope file: {"microscopes": [...], "selected-microscope": name}. The
// microscope named by "selected-microscope" is selected (the last one of that name), else the
// first. Throws for invalid JSON, a missing key or a value of the wrong type at any level, a
// magnification that is no calibration, and std::runtime_error "microscope array size is
// zero." without microscopes; never returns a part of the file.
MicroscopeList readMicroscopeFile(const std::string& text);

// The text of a microscope file (4-space indent). Throws std::range_error for a name that
// cannot be written as UTF-8.
std::string microscopeFileText(const MicroscopeList& list);

} // namespace Measure
