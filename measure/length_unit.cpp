// Names, short texts and metre factors of the length units, and the conversions of Length.

#include "measure/length_unit.h"

#include <array>

namespace Measure::Units {

namespace {

// One row of the unit table; each row sits at the index of its LengthUnit value, so units[unit]
// finds that unit's row.
struct UnitInfo {
    const wchar_t* name;
    const wchar_t* shortText;
    // Metres in one unit. The mile is 1609.34 m, not the international 1609.344 m: stored
    // calibrations were made with this factor, so it must not change.
    double metres;
};

// The 13 rows follow the enumeration 0 to 12 in order; a new unit must go at the index of its
// enumeration value.
constexpr std::array<UnitInfo, 13> units{{
    {L"Centimeter", L"cm", 0.01},
    {L"Decimeter", L"dm", 0.1},
    {L"Foot", L"ft", 0.3048},
    {L"Inch", L"in", 0.0254},
    {L"Kilometer", L"km", 1000.0},
    {L"Meter", L"m", 1.0},
    {L"Microinch", L"micro in", 2.54e-8},
    {L"Micrometer", L"micro m", 1e-6},
    {L"Mil", L"mil", 2.54e-5},
    {L"Mile", L"mi", 1609.34},
    {L"Millimeter", L"mm", 0.001},
    {L"Nanometer", L"nm", 1e-9},
    {L"Yard", L"yd", 0.9144},
}};

// The cast to unsigned turns negative values into huge ones, so -1 fails this test just as 13
// does.
bool known(LengthUnit unit) {
    return static_cast<unsigned>(unit) < units.size();
}

// Metres are kept as given (no multiplication by 1), so that Meter is exact.
Length into(double value, LengthUnit unit) {
    // A value outside the enumeration is taken as metres rather than refused.
    if (!known(unit) || unit == Meter) {
        return Length(value);
    }
    return Length(value * units[unit].metres);
}

double outOf(double metres, LengthUnit unit) {
    if (!known(unit) || unit == Meter) {
        return metres;
    }
    // For example, 0.5 m in Centimeter is 0.5 / 0.01 = 50.
    return metres / units[unit].metres;
}

} // namespace

std::wstring LengthUnitString(LengthUnit unit) {
    return known(unit) ? units[unit].name : L"Unknown";
}

std::wstring LengthUnitDescription(LengthUnit unit) {
    return known(unit) ? units[unit].shortText : L"Unknown";
}

LengthUnit LengthUnitFromString(const std::wstring& name) {
    // A linear search for an exact match on the full name only; short texts such as "cm" do not
    // match.
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (name == units[i].name) {
            return static_cast<LengthUnit>(i);
        }
    }
    // Any unmatched text, the empty string included, falls back to Centimeter without an error.
    return Centimeter;
}

std::vector<LengthUnit> unitList() {
    // The list holds the values 0 to 12, the same indices as the table.
    std::vector<LengthUnit> list;
    for (std::size_t i = 0; i < units.size(); ++i) {
        list.push_back(static_cast<LengthUnit>(i));
    }
    return list;
}

std::vector<std::wstring> unitNamesList() {
    // The names come out in enumeration order, so an index into this list is also a LengthUnit
    // value.
    std::vector<std::wstring> names;
    for (LengthUnit unit : unitList()) {
        names.push_back(LengthUnitString(unit));
    }
    return names;
}

Length Length::FromCentimeters(double value) {
    // Every FromX factory goes through into(), so each one converts with the factor from the
    // table.
    return into(value, Centimeter);
}
Length Length::FromDecimeters(double value) {
    return into(value, Decimeter);
}
Length Length::FromFeet(double value) {
    return into(value, Foot);
}
Length Length::FromInches(double value) {
    return into(value, Inch);
}
Length Length::FromKilometers(double value) {
    return into(value, Kilometer);
}
Length Length::FromMeters(double value) {
    return into(value, Meter);
}
Length Length::FromMicroinches(double value) {
    return into(value, Microinch);
}
Length Length::FromMicrometers(double value) {
    return into(value, Micrometer);
}
Length Length::FromMils(double value) {
    return into(value, Mil);
}
Length Length::FromMiles(double value) {
    return into(value, Mile);
}
Length Length::FromMillimeters(double value) {
    return into(value, Millimeter);
}
Length Length::FromNanometers(double value) {
    return into(value, Nanometer);
}
Length Length::FromYards(double value) {
    return into(value, Yard);
}

Length Length::from(double value, LengthUnit unit) {
    return into(value, unit);
}

double Length::centimeters() const {
    // Every accessor goes through outOf(), dividing the stored metres by the unit's factor.
    return outOf(metres_, Centimeter);
}
double Length::decimeters() const {
    return outOf(metres_, Decimeter);
}
double Length::feet() const {
    return outOf(metres_, Foot);
}
double Length::inches() const {
    return outOf(metres_, Inch);
}
double Length::kilometers() const {
    return outOf(metres_, Kilometer);
}
double Length::meters() const {
    return outOf(metres_, Meter);
}
double Length::microinches() const {
    return outOf(metres_, Microinch);
}
double Length::micrometers() const {
    return outOf(metres_, Micrometer);
}
double Length::mils() const {
    return outOf(metres_, Mil);
}
double Length::miles() const {
    return outOf(metres_, Mile);
}
double Length::millimeters() const {
    return outOf(metres_, Millimeter);
}
double Length::nanometers() const {
    return outOf(metres_, Nanometer);
}
double Length::yards() const {
    return outOf(metres_, Yard);
}

double Length::As(LengthUnit unit) const {
    // A unit outside the enumeration returns the stored metres.
    return outOf(metres_, unit);
}

double convertDotsPerUnit(double dotsPerUnit, LengthUnit from, LengthUnit to) {
    // Equal units return the value exactly, with no rounding through metres.
    if (from == to) {
        return dotsPerUnit;
    }
    // From Centimeter to Millimeter: 1 cm is 0.01 m, which is 10 mm, so 50 dots per cm becomes 50
    // / 10 = 5 dots per mm.
    const double newUnitsPerOldUnit = Length::from(1.0, from).As(to);
    return dotsPerUnit / newUnitsPerOldUnit;
}

} // namespace Measure::Units
