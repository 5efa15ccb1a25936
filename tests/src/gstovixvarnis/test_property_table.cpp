// Tests of the element's software property table: listed rows, identifiers, raw access by
// identifier and the value carrier.

#include "src/gstovixvarnis/varnis_prop.h"
#include "tests/src/gstovixvarnis/varnis_test_support.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace varnis_test;
using test_support::gobj;

namespace {

struct row {
    const char* name;
    OvixPropertyType type;
    const char* category;
    const char* display;
    int visibility;
    const char* unit;      // null: none
    int representation;    // reported by the library
    double min, max, step; // numeric rows
    double def;            // numeric and boolean rows
    std::vector<std::string> entries;
    const char* def_entry;
};

constexpr auto B = OVIX_PROPERTY_TYPE_BOOLEAN;
constexpr auto I = OVIX_PROPERTY_TYPE_INTEGER;
constexpr auto F = OVIX_PROPERTY_TYPE_FLOAT;
constexpr auto E = OVIX_PROPERTY_TYPE_ENUMERATION;

// Limit rows as the fully offered test camera sets them when connecting.
const std::vector<row> expected = {
    {"ExposureAuto",
     E,
     "Exposure",
     "Exposure Auto",
     0,
     nullptr,
     0,
     0,
     0,
     0,
     0,
     {"Off", "Continuous"},
     "Continuous"},
    {"ExposureAutoLowerLimit",
     F,
     "Exposure",
     "Exposure Auto Lower Limit",
     2,
     "\xC2\xB5s",
     1,
     20,
     4000000,
     1,
     20,
     {},
     nullptr},
    {"ExposureAutoUpperLimit",
     F,
     "Exposure",
     "Exposure Auto Upper Limit",
     0,
     "\xC2\xB5s",
     1,
     20,
     4000000,
     1,
     4000000,
     {},
     nullptr},
    {"ExposureAutoReference",
     I,
     "Exposure",
     "Exposure Auto Reference",
     0,
     nullptr,
     0,
     0,
     255,
     1,
     128,
     {},
     nullptr},
    {"ExposureAutoHighlightReduction",
     B,
     "Exposure",
     "Exposure Auto Highlight Reduction",
     0,
     nullptr,
     0,
     0,
     0,
     0,
     0,
     {},
     nullptr},
    {"GainAuto",
     E,
     "Exposure",
     "Gain Auto",
     0,
     nullptr,
     0,
     0,
     0,
     0,
     0,
     {"Off", "Continuous"},
     "Continuous"},
    {"GainAutoLowerLimit",
     F,
     "Exposure",
     "Gain Auto Lower Limit",
     2,
     "dB",
     0,
     0,
     48,
     0.1,
     0,
     {},
     nullptr},
    {"GainAutoUpperLimit",
     F,
     "Exposure",
     "Gain Auto Upper Limit",
     1,
     "dB",
     0,
     0,
     48,
     0.1,
     48,
     {},
     nullptr},
    {"IrisAuto",
     E,
     "Lens",
     "Auto Iris",
     0,
     nullptr,
     0,
     0,
     0,
     0,
     0,
     {"Off", "Continuous"},
     "Continuous"},
    {"FocusAuto", E, "Lens", "Auto Focus", 0, nullptr, 0, 0, 0, 0, 0, {"Off", "Once"}, "Off"},
    {"BalanceWhiteAuto",
     E,
     "Color",
     "Auto White Balance",
     0,
     nullptr,
     0,
     0,
     0,
     0,
     0,
     {"Off", "Continuous", "Once"},
     "Continuous"},
    {"BalanceWhiteRed", F, "Color", "White Balance Red", 0, nullptr, 0, 0, 4, 0.1, 1, {}, nullptr},
    {"BalanceWhiteGreen",
     F,
     "Color",
     "White Balance Green",
     0,
     nullptr,
     0,
     0,
     4,
     0.1,
     1,
     {},
     nullptr},
    {"BalanceWhiteBlue",
     F,
     "Color",
     "White Balance Blue",
     0,
     nullptr,
     0,
     0,
     4,
     0.1,
     1,
     {},
     nullptr},
    {"Denoise", I, "Image", "Denoise", 0, nullptr, 0, 0, 25, 1, 0, {}, nullptr},
    {"Sharpness", I, "Image", "Sharpness", 0, nullptr, 0, 0, 14, 1, 0, {}, nullptr},
    {"SoftwareBrightness",
     F,
     "Image",
     "Software Brightness",
     0,
     nullptr,
     0,
     0,
     255,
     1,
     0,
     {},
     nullptr},
    {"Contrast", I, "Image", "Contrast", 0, nullptr, 0, -64, 255, 1, 0, {}, nullptr},
    {"Gamma", F, "Image", "Gamma", 0, nullptr, 0, 0.01, 4, 0.01, 1, {}, nullptr},
    {"Saturation", F, "Color", "Saturation", 0, "%", 0, 0, 400, 1, 100, {}, nullptr},
    {"Hue", F, "Color", "Hue", 0, "\xC2\xB0", 0, -180, 180, 1, 0, {}, nullptr},
    {"TonemappingEnable", B, "WDR", "Tonemapping Enable", 0, nullptr, 0, 0, 0, 0, 0, {}, nullptr},
    {"TonemappingGlobalBrightness",
     F,
     "WDR",
     "Tonemapping Global Brightness",
     0,
     nullptr,
     0,
     0,
     1,
     0.01,
     0,
     {},
     nullptr},
    {"TonemappingIntensity",
     F,
     "WDR",
     "Tonemapping Intensity",
     0,
     nullptr,
     0,
     -8,
     8,
     0.01,
     1,
     {},
     nullptr},
    {"ColorTransformationEnable",
     B,
     "Color Correction",
     "Color Transformation Enable",
     0,
     nullptr,
     0,
     0,
     0,
     0,
     0,
     {},
     nullptr},
    {"ColorTransformation_Value_Gain00",
     F,
     "Color Correction",
     "Color Transformation Value Gain00",
     2,
     nullptr,
     0,
     -1,
     3.99,
     0.01,
     1,
     {},
     nullptr},
    {"ColorTransformation_Value_Gain01",
     F,
     "Color Correction",
     "Color Transformation Value Gain01",
     2,
     nullptr,
     0,
     -1,
     3.99,
     0.01,
     0,
     {},
     nullptr},
    {"ColorTransformation_Value_Gain02",
     F,
     "Color Correction",
     "Color Transformation Value Gain02",
     2,
     nullptr,
     0,
     -1,
     3.99,
     0.01,
     0,
     {},
     nullptr},
    {"ColorTransformation_Value_Gain10",
     F,
     "Color Correction",
     "Color Transformation Value Gain10",
     2,
     nullptr,
     0,
     -1,
     3.99,
     0.01,
     0,
     {},
     nullptr},
    {"ColorTransformation_Value_Gain11",
     F,
     "Color Correction",
     "Color Transformation Value Gain11",
     2,
     nullptr,
     0,
     -1,
     3.99,
     0.01,
     1,
     {},
     nullptr},
    {"ColorTransformation_Value_Gain12",
     F,
     "Color Correction",
     "Color Transformation Value Gain12",
     2,
     nullptr,
     0,
     -1,
     3.99,
     0.01,
     0,
     {},
     nullptr},
    {"ColorTransformation_Value_Gain20",
     F,
     "Color Correction",
     "Color Transformation Value Gain20",
     2,
     nullptr,
     0,
     -1,
     3.99,
     0.01,
     0,
     {},
     nullptr},
    {"ColorTransformation_Value_Gain21",
     F,
     "Color Correction",
     "Color Transformation Value Gain21",
     2,
     nullptr,
     0,
     -1,
     3.99,
     0.01,
     0,
     {},
     nullptr},
    {"ColorTransformation_Value_Gain22",
     F,
     "Color Correction",
     "Color Transformation Value Gain22",
     2,
     nullptr,
     0,
     -1,
     3.99,
     0.01,
     1,
     {},
     nullptr},
    {"PolarizationVisualizationMode",
     E,
     "Polarization",
     "PolarizationVisualizationMode",
     0,
     nullptr,
     0,
     0,
     0,
     0,
     0,
     {"Intensity", "DoLP", "AoLP", "Minimum", "Reduced Reflection"},
     "Intensity"},
};

std::vector<std::string> to_vector(GSList* list) {
    std::vector<std::string> out;
    for (GSList* it = list; it != nullptr; it = it->next) {
        out.emplace_back(static_cast<const char*>(it->data));
    }
    g_slist_free_full(list, g_free);
    return out;
}

} // namespace

class PropertyTable : public VarnisTest {};

TEST_F(PropertyTable, ListedNamesTypesRangesAndDefaults) {
    // The list is only published after connecting; without it no names are listed and reads fail
    // with code 20, as the other test file shows.
    connect_and_publish();
    std::vector<std::string> names;
    for (const auto& r : expected) {
        names.emplace_back(r.name);
    }
    // Order matters, not just membership: for example Gamma must come between Contrast and
    // Saturation. ASSERT ends the test here, so the per-row checks never run against a different
    // list.
    ASSERT_EQ(test_support::names_of(p(), e.out()), names);

    for (const auto& r : expected) {
        SCOPED_TRACE(r.name);
        // gobj holds the returned reference and releases it when the row's iteration ends.
        gobj<OvixPropertyBase> o(ovix_property_provider_get_ovix_property(p(), r.name, e.out()));
        // ASSERT_NE returns from the whole test function, not just this row, so one missing object
        // stops all later rows.
        ASSERT_NE(o, nullptr) << e.message();
        EXPECT_EQ(ovix_property_base_get_property_type(o.get()), r.type);
        EXPECT_STREQ(ovix_property_base_get_category(o.get()), r.category);
        EXPECT_STREQ(ovix_property_base_get_display_name(o.get()), r.display);
        // The library's visibility enum is cast to int to compare with the table's plain int, for
        // example 2 for the two lower-limit rows.
        EXPECT_EQ(static_cast<int>(ovix_property_base_get_visibility(o.get())), r.visibility);
        EXPECT_EQ(ovix_property_base_get_access(o.get()), OVIX_PROPERTY_ACCESS_READ_WRITE);
        // Any non-empty description passes; its text is not fixed by the table.
        EXPECT_NE(std::string(ovix_property_base_get_description(o.get())), "");
        if (r.type == F) {
            auto* f = OVIX_PROPERTY_FLOAT(o.get());
            // The outputs are set to -1 before the call so they hold a defined value whatever the
            // call writes.
            gdouble mn = -1, mx = -1, st = -1;
            ovix_property_float_get_range(f, &mn, &mx, &st, e.out());
            EXPECT_DOUBLE_EQ(mn, r.min);
            EXPECT_DOUBLE_EQ(mx, r.max);
            EXPECT_DOUBLE_EQ(st, r.step);
            // For example, ExposureAutoUpperLimit has default 4000000, its own maximum, and
            // ExposureAutoLowerLimit has default 20, its minimum.
            EXPECT_DOUBLE_EQ(ovix_property_float_get_default(f, e.out()), r.def);
            // A row without a unit must report a null pointer, so an empty string would fail this
            // check.
            if (r.unit == nullptr) {
                EXPECT_EQ(ovix_property_float_get_unit(f), nullptr);
            } else {
                EXPECT_STREQ(ovix_property_float_get_unit(f), r.unit);
            }
            // Only the two exposure limit rows expect representation 1; every other float row
            // expects 0.
            EXPECT_EQ(static_cast<int>(ovix_property_float_get_representation(f)),
                      r.representation);
        } else if (r.type == I) {
            // Integer rows keep min, max, step and default as doubles in the table and cast them
            // here, so Contrast's -64 is compared as gint64 -64.
            auto* i = OVIX_PROPERTY_INTEGER(o.get());
            gint64 mn = -1, mx = -1, st = -1;
            ovix_property_integer_get_range(i, &mn, &mx, &st, e.out());
            EXPECT_EQ(mn, static_cast<gint64>(r.min));
            EXPECT_EQ(mx, static_cast<gint64>(r.max));
            EXPECT_EQ(st, static_cast<gint64>(r.step));
            EXPECT_EQ(ovix_property_integer_get_default(i, e.out()), static_cast<gint64>(r.def));
            // No integer row in the table carries a unit, so null is required for all of them.
            EXPECT_EQ(ovix_property_integer_get_unit(i), nullptr);
        } else if (r.type == B) {
            // The boolean branch ignores r.def and requires a false default for every boolean row.
            EXPECT_FALSE(
                ovix_property_boolean_get_default(OVIX_PROPERTY_BOOLEAN(o.get()), e.out()));
        } else {
            auto* en = OVIX_PROPERTY_ENUMERATION(o.get());
            // to_vector takes and frees the returned list. Entry order must match, for example
            // Off, Continuous, Once for BalanceWhiteAuto.
            EXPECT_EQ(to_vector(ovix_property_enumeration_get_enum_entries(en, e.out())),
                      r.entries);
            EXPECT_STREQ(ovix_property_enumeration_get_default(en, e.out()), r.def_entry);
        }
        // This is checked once, after all of the row's getters have run.
        EXPECT_EQ(e.err, nullptr) << e.message();
    }
}

// Raw access by identifier: a write lands in its own identifier's reading and in no other, so
// no two identifiers share a field and none is read from a neighbour's.
TEST_F(PropertyTable, EachIdentifierWritesItsOwnValueOnly) {
    using ovixvarnis::prop_value;
    using ovixvarnis::varnis_prop;
    using P = varnis_prop;
    // This connects the engine directly and publishes no list, because raw identifier access here
    // goes around the property library.
    engine->connect_to_camera(env);
    // Each snapshot reads every identifier from 0 to varnis_prop_count - 1 as a double, so a
    // vector index equals the identifier's integer value.
    const auto readings = [&] {
        std::vector<double> all;
        for (int i = 0; i < ovixvarnis::varnis_prop_count; ++i) {
            all.push_back(engine->get_property(static_cast<varnis_prop>(i)).as_double());
        }
        return all;
    };
    // Each case holds the value to write and the expected reading. coupled defaults to -1, which
    // matches no index, so for most cases only the written identifier may change.
    const struct {
        varnis_prop id;
        prop_value value;
        double read;
        int coupled = -1; // an identifier whose reading follows this one's
    } cases[] = {
        {P::ExposureAuto, prop_value::from_index(0), 0.0},
        {P::ExposureAutoLowerLimit, prop_value::from_double(123.0), 123.0},
        {P::ExposureAutoUpperLimit, prop_value::from_double(12345.0), 12345.0},
        {P::ExposureAutoReference, prop_value::from_int(77), 77.0},
        {P::ExposureAutoUpperLimitAuto, prop_value::from_bool(false), 0.0,
         static_cast<int>(P::ExposureAutoUpperLimit)},
        {P::ExposureAutoHighlightReduction, prop_value::from_bool(true), 1.0},
        {P::GainAuto, prop_value::from_index(0), 0.0},
        {P::GainAutoLowerLimit, prop_value::from_double(1.5), 1.5},
        {P::GainAutoUpperLimit, prop_value::from_double(7.25), 7.25},
        {P::IrisAuto, prop_value::from_index(0), 0.0},
        {P::FocusAuto, prop_value::from_bool(true), 0.0}, // starts a search, reads back off
        {P::BalanceWhiteAuto, prop_value::from_index(2), 2.0},
        {P::BalanceWhiteRed, prop_value::from_double(1.25), 1.25},
        {P::BalanceWhiteGreen, prop_value::from_double(1.5), 1.5},
        {P::BalanceWhiteBlue, prop_value::from_double(1.75), 1.75},
        {P::Denoise, prop_value::from_int(3), 3.0},
        {P::Sharpness, prop_value::from_int(5), 5.0},
        {P::SoftwareBrightness, prop_value::from_double(40.0), 40.0},
        {P::Contrast, prop_value::from_int(9), 9.0},
        {P::Saturation, prop_value::from_double(150.0), 150.0},
        {P::Hue, prop_value::from_double(90.0), 90.0},
        {P::Gamma, prop_value::from_double(2.5), 2.5},
        {P::TonemappingEnable, prop_value::from_bool(true), 1.0},
        {P::TonemappingGlobalBrightness, prop_value::from_double(0.25), 0.25},
        {P::TonemappingIntensity, prop_value::from_double(0.75), 0.75},
        {P::ColorTransformationEnable, prop_value::from_bool(true), 1.0},
        {P::ColorTransformation_Value_Gain00, prop_value::from_double(2.0), 2.0},
        {P::ColorTransformation_Value_Gain01, prop_value::from_double(2.25), 2.25},
        {P::ColorTransformation_Value_Gain02, prop_value::from_double(2.5), 2.5},
        {P::ColorTransformation_Value_Gain10, prop_value::from_double(2.75), 2.75},
        {P::ColorTransformation_Value_Gain11, prop_value::from_double(3.0), 3.0},
        {P::ColorTransformation_Value_Gain12, prop_value::from_double(3.25), 3.25},
        {P::ColorTransformation_Value_Gain20, prop_value::from_double(3.5), 3.5},
        {P::ColorTransformation_Value_Gain21, prop_value::from_double(3.75), 3.75},
        {P::ColorTransformation_Value_Gain22, prop_value::from_double(4.0), 4.0},
        {P::PolarizationVisualizationMode, prop_value::from_index(3), 3.0},
    };
    // The case count must equal the identifier count, so adding an identifier without a case fails
    // here. Duplicates are not detected.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(ovixvarnis::varnis_prop_count));
    for (const auto& c : cases) {
        const int own = static_cast<int>(c.id);
        SCOPED_TRACE(std::string(ovixvarnis::to_name(c.id)));
        // A fresh snapshot is taken before every write, so earlier cases' values count as the
        // baseline rather than as changes.
        const std::vector<double> before = readings();
        engine->set_property(c.id, c.value);
        const std::vector<double> after = readings();
        // For example, BalanceWhiteAuto written with index 2 reads 2.0, while FocusAuto written
        // true reads 0.0.
        EXPECT_DOUBLE_EQ(after[static_cast<std::size_t>(own)], c.read);
        for (int i = 0; i < ovixvarnis::varnis_prop_count; ++i) {
            // The ExposureAutoUpperLimitAuto case exempts ExposureAutoUpperLimit, the only coupled
            // pair in the table.
            if (i != own && i != c.coupled) {
                // Exact equality is used because untouched identifiers must read back exactly the
                // same double.
                EXPECT_EQ(after[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)])
                    << "identifier " << i << " changed";
            }
        }
    }
    // Identifiers outside the table read 0 and ignore writes.
    for (const int outside : {-1, ovixvarnis::varnis_prop_count}) {
        const std::vector<double> before = readings();
        engine->set_property(static_cast<varnis_prop>(outside), prop_value::from_double(5.0));
        EXPECT_EQ(engine->get_property(static_cast<varnis_prop>(outside)).as_double(), 0.0);
        EXPECT_EQ(readings(), before);
        // Out-of-range identifiers also report as not implemented.
        const auto state = engine->get_property_state(static_cast<varnis_prop>(outside));
        EXPECT_FALSE(state.is_implemented);
    }
}

TEST(PropertyTableStatic, RowsAndIdentifiers) {
    using namespace ovixvarnis;
    // There are 35 rows, one fewer than the identifiers in the raw-access test, because
    // ExposureAutoUpperLimitAuto has no row.
    ASSERT_EQ(varnis_prop_map.size(), 35u);
    for (const auto& r : varnis_prop_map) {
        // Every row stores the same access value, 2.
        EXPECT_EQ(r.info.access, 2u) << r.info.name;
        // The round trip row → identifier → name must return the row's own name, so each row
        // resolves to a distinct matching identifier.
        EXPECT_EQ(to_name(map_to_varnis_prop(r.info)), r.info.name);
    }
    // Gamma is listed before Saturation and Hue; identifier 4 has no row.
    EXPECT_EQ(varnis_prop_map[18].info.name, "Gamma");
    // Row index and identifier differ from row 4 onwards, so code must map rows through
    // map_to_varnis_prop rather than by position.
    EXPECT_EQ(map_to_varnis_prop(varnis_prop_map[18].info), varnis_prop::Gamma);
    EXPECT_EQ(varnis_prop_map[4].info.name, "ExposureAutoHighlightReduction");
    // An unknown name falls back to ExposureAuto, so this result alone cannot tell an unknown name
    // from ExposureAuto.
    EXPECT_EQ(map_to_varnis_prop({"NoSuchName", "", "", "", 0, 2}), varnis_prop::ExposureAuto);
    // Placeholder ranges of the limit rows until a camera is connected.
    for (int row : {1, 2, 6, 7}) {
        // std::get throws std::bad_variant_access if a row's range is not a float range.
        const auto& range = std::get<ovixprop1::prop_range_float>(
            varnis_prop_map[static_cast<std::size_t>(row)].range);
        EXPECT_EQ(range.min, 0.0);
        EXPECT_EQ(range.max, 0.0);
        EXPECT_EQ(range.step, 1.0);
    }
    // The size counts bytes: the micro sign takes two bytes in UTF-8, plus one for "s".
    EXPECT_EQ(varnis_prop_map[1].unit.size(), 3u);  // "µs" in UTF-8
    EXPECT_EQ(varnis_prop_map[20].unit.size(), 2u); // "°"
}

// Conversion to int truncates toward zero, clamps values beyond the int64 limits to those limits,
// and maps NaN to 0 instead of overflowing.
TEST(PropValue, DoublesSaturateInsteadOfOverflowing) {
    using ovixvarnis::prop_value;
    // Truncation toward zero gives 12.9 → 12 and -12.9 → -12, not rounding.
    EXPECT_EQ(prop_value::from_double(12.9).as_int(), 12);
    EXPECT_EQ(prop_value::from_double(-12.9).as_int(), -12);
    EXPECT_EQ(prop_value::from_double(1e300).as_int(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(prop_value::from_double(-1e300).as_int(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(prop_value::from_double(std::nan("")).as_int(), 0);
    // Any non-zero integer reads as true, as shown here with 2.
    EXPECT_TRUE(prop_value::from_int(2).as_bool());
    EXPECT_DOUBLE_EQ(prop_value::from_int(-3).as_double(), -3.0);
}
