// Length units: names, texts and factors, unknown values, conversions and dots per unit.

#include <gtest/gtest.h>

#include "measure/length_unit.h"

namespace {

using namespace Measure::Units;

// One row per unit in enumeration order, with its factor into metres and pointers to its own named
// conversion into and out of a Length.
struct UnitRow {
    LengthUnit unit;
    const wchar_t* name;
    const wchar_t* shortText;
    double metres;
    Length (*into)(double);
    double (Length::*outOf)() const;
};

// The row order must match the enumeration values 0 to 12, which the loop checks row by row.
const UnitRow unitTable[] = {
    {Centimeter, L"Centimeter", L"cm", 0.01, &Length::FromCentimeters, &Length::centimeters},
    {Decimeter, L"Decimeter", L"dm", 0.1, &Length::FromDecimeters, &Length::decimeters},
    {Foot, L"Foot", L"ft", 0.3048, &Length::FromFeet, &Length::feet},
    {Inch, L"Inch", L"in", 0.0254, &Length::FromInches, &Length::inches},
    {Kilometer, L"Kilometer", L"km", 1000, &Length::FromKilometers, &Length::kilometers},
    {Meter, L"Meter", L"m", 1, &Length::FromMeters, &Length::meters},
    {Microinch, L"Microinch", L"micro in", 2.54e-8, &Length::FromMicroinches, &Length::microinches},
    {Micrometer, L"Micrometer", L"micro m", 1e-6, &Length::FromMicrometers, &Length::micrometers},
    {Mil, L"Mil", L"mil", 2.54e-5, &Length::FromMils, &Length::mils},
    {Mile, L"Mile", L"mi", 1609.34, &Length::FromMiles, &Length::miles},
    {Millimeter, L"Millimeter", L"mm", 0.001, &Length::FromMillimeters, &Length::millimeters},
    {Nanometer, L"Nanometer", L"nm", 1e-9, &Length::FromNanometers, &Length::nanometers},
    {Yard, L"Yard", L"yd", 0.9144, &Length::FromYards, &Length::yards},
};

TEST(LengthUnits, NamesTextsAndFactorsOfEveryUnit) {
    ASSERT_EQ(unitList().size(), std::size(unitTable));
    ASSERT_EQ(unitNamesList().size(), std::size(unitTable));
    for (std::size_t i = 0; i < std::size(unitTable); ++i) {
        const UnitRow& row = unitTable[i];
        // Failures are tagged with the row index.
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<int>(row.unit), static_cast<int>(i));
        EXPECT_EQ(unitList()[i], row.unit);
        EXPECT_EQ(unitNamesList()[i], row.name);
        EXPECT_EQ(LengthUnitString(row.unit), row.name);
        EXPECT_EQ(LengthUnitDescription(row.unit), row.shortText);
        EXPECT_EQ(LengthUnitFromString(row.name), row.unit);
        // Exactly value x factor into metres and metres / factor out: files depend on it.
        const double value = 3.7;
        // For Meter the expected value is 3.7 itself; for Foot it is 3.7 x 0.3048.
        const double expectedMetres = row.unit == Meter ? value : value * row.metres;
        EXPECT_EQ(row.into(value).meters(), expectedMetres);
        EXPECT_EQ(Length::from(value, row.unit).meters(), expectedMetres);
        // Out of metres divides by the factor: for Inch, 3.7 / 0.0254.
        const double expectedOut = row.unit == Meter ? value : value / row.metres;
        // A Length built from a bare value holds that many metres, as the Meter row shows; the
        // pointer to member calls the unit's accessor.
        EXPECT_EQ((Length(value).*row.outOf)(), expectedOut);
        EXPECT_EQ(Length(value).As(row.unit), expectedOut);
    }
    // The names are listed alphabetically, from Centimeter to Yard.
    EXPECT_EQ(unitNamesList().front(), L"Centimeter");
    EXPECT_EQ(unitNamesList().back(), L"Yard");
}

TEST(LengthUnits, UnknownValuesAndNames) {
    // 13 is one past Yard, the last value, 12.
    EXPECT_EQ(LengthUnitString(static_cast<LengthUnit>(13)), L"Unknown");
    EXPECT_EQ(LengthUnitDescription(static_cast<LengthUnit>(13)), L"Unknown");
    EXPECT_EQ(LengthUnitString(static_cast<LengthUnit>(-1)), L"Unknown");
    // Mil and Mile are told apart, so a name must match in full.
    EXPECT_EQ(LengthUnitFromString(L"Mil"), Mil);
    EXPECT_EQ(LengthUnitFromString(L"Mile"), Mile);
    // Short texts, lower case, empty, plural and padded names all fall back to Centimeter.
    for (const wchar_t* other : {L"mm", L"millimeter", L"", L"Miles", L" Yard"}) {
        EXPECT_EQ(LengthUnitFromString(other), Centimeter) << other;
    }
    // A value outside the enumeration is taken as metres both ways.
    EXPECT_EQ(Length::from(2, static_cast<LengthUnit>(20)).As(Meter), 2.0);
    EXPECT_EQ(Length::from(2, Meter).As(static_cast<LengthUnit>(20)), 2.0);
}

TEST(LengthUnits, Conversions) {
    struct Case {
        double value;
        LengthUnit from;
        LengthUnit to;
        double expected;
    };
    // Each conversion goes through metres: Yard to Foot is 0.9144 / 0.3048, compared exactly with
    // 3.0.
    const Case cases[] = {
        {1, Yard, Foot, 3.0},
        // The mile is 1609.34 m, so it is not 5280 feet.
        {1, Mile, Foot, 1609.34 / 0.3048},
        {1, Inch, Mil, 0.0254 / 2.54e-5},
        {1, Centimeter, Millimeter, 10.0},
        {2500, Millimeter, Meter, 2.5},
        {1, Kilometer, Centimeter, 100000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_EQ(Length::from(c.value, c.from).As(c.to), c.expected);
    }
    // 1609.34 / 0.3048 is about 5279.98687664042, close to but not exactly 5280.
    EXPECT_NEAR(Length::from(1, Mile).As(Foot), 5279.98687664042, 1e-9);
    EXPECT_NE(Length::from(1, Mile).As(Foot), 5280.0);
    // 0.0254 / 2.54e-5 is not exactly 1000 in doubles, only within 1e-9.
    EXPECT_NE(Length::from(1, Inch).As(Mil), 1000.0);
    EXPECT_NEAR(Length::from(1, Inch).As(Mil), 1000.0, 1e-9);
}

TEST(LengthUnits, DotsPerUnitFollowTheUnit) {
    // Dots per unit scale with the unit's size: 100 per centimetre is 10 per millimetre, and 300
    // per foot is 900 per yard, a yard being three feet.
    EXPECT_EQ(convertDotsPerUnit(100, Centimeter, Millimeter), 10.0);
    EXPECT_EQ(convertDotsPerUnit(10, Millimeter, Centimeter), 100.0);
    EXPECT_EQ(convertDotsPerUnit(42.5, Inch, Inch), 42.5);
    EXPECT_DOUBLE_EQ(convertDotsPerUnit(300, Foot, Yard), 900.0);
}

} // namespace
