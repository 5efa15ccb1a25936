// Device identities: the unique name, equality and order by it, and copies.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "helper/device_id.h"

namespace {

using zor_imagesource::DeviceID;

// The expected names show the shape: the serial in parentheses after a space is added only when
// the serial is not empty, so an empty name with serial "7" still starts with a space.
TEST(DeviceID, UniqueName) {
    EXPECT_EQ((DeviceID{L"Camera A", L"42"}).uniqueName(), L"Camera A (42)");
    EXPECT_EQ((DeviceID{L"Camera A", L""}).uniqueName(), L"Camera A");
    EXPECT_EQ((DeviceID{L"", L""}).uniqueName(), L"");
    EXPECT_EQ((DeviceID{L"", L"7"}).uniqueName(), L" (7)");
}

// Both identities give "Cam (1)", so std::map treats them as one key; the second assignment
// replaces only the value.
TEST(DeviceID, SameUniqueNameIsOneKey) {
    std::map<DeviceID, int> devices;
    devices[DeviceID{L"Cam (1)", L""}] = 1;
    devices[DeviceID{L"Cam", L"1"}] = 2;
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.begin()->second, 2);
    EXPECT_EQ(devices.begin()->first.name, L"Cam (1)") << "the first key stays";
}

// Order is by the wide code units of the unique name: 'B' (0x42) sorts before 'a' (0x61), and "Cam
// (10)" before "Cam (9)" because '1' precedes '9'.
TEST(DeviceID, OrderByUniqueName) {
    const struct {
        DeviceID a;
        DeviceID b;
        bool less;
    } cases[] = {
        {{L"Camera B", L""}, {L"camera A", L""}, true}, // upper case sorts first
        {{L"Cam", L"10"}, {L"Cam", L"9"}, true},        // serials compare as text
        {{L"Cam", L""}, {L"Cam", L"1"}, true},          // a proper prefix is less
        {{L"Cam", L"1"}, {L"Cam", L"1"}, false},
        {{L"Zeta", L""}, {L"Alpha", L"9"}, false},
        {{std::wstring(1, wchar_t(0xE4)), L""}, {std::wstring(1, wchar_t(0x1F600)), L""}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less)
            << std::string(c.a.uniqueName().begin(), c.a.uniqueName().end());
        // Only strict cases check the reverse, since equal names must be less in neither
        // direction.
        if (c.less) {
            EXPECT_FALSE(c.b < c.a);
        }
    }
}

TEST(DeviceID, CopyIsAPlainValue) {
    DeviceID a{L"Cam", L"1"};
    // The copy keeps its own serial, so changing a afterwards leaves b as "Cam (1)", and the set
    // holds both.
    DeviceID b = a;
    a.serial = L"2";
    EXPECT_EQ(b.uniqueName(), L"Cam (1)");
    std::set<DeviceID> set{a, b};
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
