// File names made from device identities.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app_core/device_filename.h"

using zor_imagesource::DeviceID;

TEST(DeviceFilename, ReplacesTheCharactersFileNamesCannotHold) {
    struct Case {
        DeviceID id;
        std::wstring expected;
    };
    const Case cases[] = {
        {{L"Cam A - USB", L"12:34/5"}, L"Cam A - USB (12_34_5)"},
        {{L"Cam<1>", L"12/34:56"}, L"Cam_1_ (12_34_56)"},
        {{L"a\"b\\c?d*e", L""}, L"a_b_c_d_e"},
        {{L"plain name", L""}, L"plain name"},
        {{L"../../etc", L""}, L".._.._etc"},
        {{std::wstring(L"nul\0x", 5), L""}, L"nul_x"},
    };
    for (const auto& c : cases) {
        // The wide expected text is narrowed char by char only for the failure message.
        EXPECT_EQ(app::getDeviceFilename(c.id), c.expected)
            << std::string(c.expected.begin(), c.expected.end());
    }
}

// A name of "." or ".." alone is refused, since as a path element it means the current or parent
// folder. With a second part it becomes ".. (1)", an ordinary name.
TEST(DeviceFilename, DotNamesAreRefused) {
    EXPECT_THROW(app::getDeviceFilename({L".", L""}), std::runtime_error);
    EXPECT_THROW(app::getDeviceFilename({L"..", L""}), std::runtime_error);
    EXPECT_EQ(app::getDeviceFilename({L"..", L"1"}), L".. (1)");
}

// Unlike getDeviceFilename, path_element keeps ':' and spaces; only '/' and NUL are shown
// replaced.
TEST(DeviceFilename, PathElementReplacesOnlySeparatorsAndNul) {
    EXPECT_EQ(app::path_element(L"ABC - USB (123)"), L"ABC - USB (123)");
    EXPECT_EQ(app::path_element(L"../x: y (1)"), L".._x: y (1)");
    EXPECT_EQ(app::path_element(std::wstring(L"/\0", 2)), L"__");
    EXPECT_THROW(app::path_element(L".."), std::runtime_error);
    EXPECT_THROW(app::path_element(L"."), std::runtime_error);
}
