// The checked conversion of JSON numbers to 32-bit values and its errors.

#include "base/json_number.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

struct whole_number_case {
    const char* text;
    std::int64_t expected; // ignored when the value must be refused
    bool fits;
};

// Edges of the 32-bit range as the loaders meet them: integers, unsigned 64-bit values that
// would wrap, and floating-point values whose conversion would be undefined.
TEST(JsonWholeNumber, ConvertsInsideTheRangeAndRefusesOutsideIt) {
    const whole_number_case cases[] = {
        {"0", 0, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483648LL, true},
        {"2147483648", 0, false},
        {"-2147483649", 0, false},
        {"18446744073709551615", 0, false},
        {"12.9", 12, true},
        {"-12.9", -12, true},
        {"2147483647.5", 2147483647, true},
        {"2147483648.0", 0, false},
        {"1e308", 0, false},
        {"-1e308", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = json::parse(c.text);
        if (c.fits) {
            EXPECT_EQ(helper::json_whole_number<std::int32_t>(value), c.expected);
        } else {
            EXPECT_THROW(helper::json_whole_number<std::int32_t>(value), std::out_of_range);
        }
    }
}

TEST(JsonWholeNumber, TheErrorNamesTheValue) {
    try {
        helper::json_whole_number<std::int32_t>(json::parse("4294967296"), "Gain");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "Gain 4294967296 is out of range");
    }
    try {
        helper::json_whole_number<unsigned>(json(-1));
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "the number -1 is out of range");
    }
}

TEST(JsonWholeNumber, AValueOfAnotherKindThrowsTheLibrarysTypeError) {
    EXPECT_THROW(helper::json_whole_number<int>(json("12")), json::type_error);
}

} // namespace
