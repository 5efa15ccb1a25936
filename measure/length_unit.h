#pragma once

// The length units a magnification can be calibrated in, their names, and Length, which converts a
// length between any two of them.

#include <string>
#include <vector>

namespace Measure::Units {

// The length units a magnification can be calibrated in. The values are stored in the
// microscope files; the order is alphabetical by full name.
enum LengthUnit : int {
    Centimeter = 0,
    Decimeter = 1,
    Foot = 2,
    Inch = 3,
    Kilometer = 4,
    Meter = 5,
    Microinch = 6,
    Micrometer = 7,
    Mil = 8,
    Mile = 9,
    Millimeter = 10,
    Nanometer = 11,
    Yard = 12,
};

// Full English name ("Centimeter"); "Unknown" for a value outside the enumeration.
std::wstring LengthUnitString(LengthUnit unit);
// Short text written after values ("cm"); "Unknown" for a value outside the enumeration.
std::wstring LengthUnitDescription(LengthUnit unit);
// The unit whose full name is exactly `name` (case-sensitive); Centimeter for any other text.
LengthUnit LengthUnitFromString(const std::wstring& name);

// All units in enumeration order, and their full names in the same order.
std::vector<LengthUnit> unitList();
std::vector<std::wstring> unitNamesList();

// A length, held in metres, convertible between any two units.
class Length {
public:
    explicit Length(double metres) : metres_(metres) {}

    static Length FromCentimeters(double value);
    static Length FromDecimeters(double value);
    static Length FromFeet(double value);
    static Length FromInches(double value);
    static Length FromKilometers(double value);
    static Length FromMeters(double value);
    static Length FromMicroinches(double value);
    static Length FromMicrometers(double value);
    static Length FromMils(double value);
    static Length FromMiles(double value);
    static Length FromMillimeters(double value);
    static Length FromNanometers(double value);
    static Length FromYards(double value);

    // `value` in `unit`; a value outside the enumeration is taken as metres.
    static Length from(double value, LengthUnit unit);

    double centimeters() const;
    double decimeters() const;
    double feet() const;
    double inches() const;
    double kilometers() const;
    double meters() const;
    double microinches() const;
    double micrometers() const;
    double mils() const;
    double miles() const;
    double millimeters() const;
    double nanometers() const;
    double yards() const;

    // The length in `unit`; metres for a value outside the enumeration.
    double As(LengthUnit unit) const;

private:
    double metres_;
};

// Dots per unit after a magnification's unit changes from `from` to `to`: the old value
// divided by the number of new units in one old unit. Unchanged when the units are equal.
double convertDotsPerUnit(double dotsPerUnit, LengthUnit from, LengthUnit to);

} // namespace Measure::Units
