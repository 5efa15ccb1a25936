// Text helpers: UTF-8 decoding and encoding, splitting, file-name and number checks, number
// texts, the millisecond clock, the frame counter and non-ASCII paths.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "helper/text.h"

namespace {

// One decoding case. label names the instantiated test, bytes is the UTF-8 input, and wide is the
// expected result.
struct Utf8Case {
    const char* label;
    std::string bytes;
    std::wstring wide;
};

class Utf8Valid : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Valid, DecodesToCodePoints) {
    EXPECT_EQ(helper::utf8_to_wstring(GetParam().bytes), GetParam().wide);
}

// The valid inputs cover empty and ASCII text, encodings of each length up to the highest code
// point, a byte order mark that must be kept, and an embedded NUL. The NUL case is built with
// explicit lengths so neither string stops at the NUL. Each label becomes part of the test name
// through the last lambda.
INSTANTIATE_TEST_SUITE_P(
    Text, Utf8Valid,
    testing::Values(Utf8Case{"empty", "", L""}, Utf8Case{"ascii", "Camera A", L"Camera A"},
                    Utf8Case{"two_bytes", "\xC3\xA4", std::wstring(1, wchar_t(0xE4))},
                    Utf8Case{"euro", "\xE2\x82\xAC", std::wstring(1, wchar_t(0x20AC))},
                    Utf8Case{"emoji", "\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600))},
                    Utf8Case{"max_code_point", "\xF4\x8F\xBF\xBF",
                             std::wstring(1, wchar_t(0x10FFFF))},
                    Utf8Case{"bom_kept", "\xEF\xBB\xBFx", std::wstring{wchar_t(0xFEFF), L'x'}},
                    Utf8Case{"embedded_nul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
                    // A character cut off at the very end is dropped, not an error.
                    Utf8Case{"cut_euro", "\xE2\x82", L""},
                    Utf8Case{"cut_after_text", "ab\xF0\x9F\x98", L"ab"},
                    Utf8Case{"lone_lead_at_end", "ab\xC3", L"ab"}),
    [](const auto& info) { return std::string(info.param.label); });

struct BadUtf8Case {
    const char* label;
    std::string bytes;
};

class Utf8Invalid : public testing::TestWithParam<BadUtf8Case> {};

// Each malformed input must raise std::range_error carrying exactly the from_bytes message of
// std::wstring_convert. A normal return reaches FAIL, and any other exception type escapes the
// catch; both fail the test.
TEST_P(Utf8Invalid, ThrowsRangeError) {
    try {
        helper::utf8_to_wstring(GetParam().bytes);
        FAIL() << "no exception";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "wstring_convert::from_bytes");
    }
}

// Unlike a sequence cut off at the end, each of these has a fault in the bytes present.
// above_max_cut shows that a cut sequence is still refused when its first bytes already lie out of
// range.
INSTANTIATE_TEST_SUITE_P(Text, Utf8Invalid,
                         testing::Values(BadUtf8Case{"missing_continuation", "\xE2\x82\x41"},
                                         BadUtf8Case{"overlong_nul", "\xC0\x80"},
                                         BadUtf8Case{"overlong_three_bytes", "\xE0\x80\xAF"},
                                         BadUtf8Case{"overlong_four_bytes", "\xF0\x80\x80\xAF"},
                                         BadUtf8Case{"above_max", "\xF4\x90\x80\x80"},
                                         BadUtf8Case{"above_max_cut", "\xF4\x90"},
                                         BadUtf8Case{"lead_F5", "\xF5\x80\x80\x80"},
                                         BadUtf8Case{"stray_continuation", "a\x80"},
                                         BadUtf8Case{"surrogate", "\xED\xA0\x80"},
                                         BadUtf8Case{"latin1_text", "Gr\xFC\xDF"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Encoding mirrors the valid decoding cases, from one byte to four.
TEST(Text, WideToUtf8Encodes) {
    EXPECT_EQ(helper::wstring_to_utf8(L""), "");
    EXPECT_EQ(helper::wstring_to_utf8(L"abc"), "abc");
    EXPECT_EQ(helper::wstring_to_utf8(std::wstring(1, wchar_t(0xE4))), "\xC3\xA4");
    EXPECT_EQ(helper::wstring_to_utf8(std::wstring(1, wchar_t(0x20AC))), "\xE2\x82\xAC");
    EXPECT_EQ(helper::wstring_to_utf8(std::wstring(1, wchar_t(0x1F600))), "\xF0\x9F\x98\x80");
    EXPECT_EQ(helper::wstring_to_utf8(std::wstring(1, wchar_t(0x10FFFF))), "\xF4\x8F\xBF\xBF");
}

// Values above the highest code point, a negative wchar_t and both ends of the surrogate range are
// refused even after valid text, with the to_bytes message.
TEST(Text, WideToUtf8RejectsNonCharacters) {
    for (wchar_t c : {wchar_t(0x110000), wchar_t(-1), wchar_t(0xD800), wchar_t(0xDFFF)}) {
        try {
            helper::wstring_to_utf8(std::wstring(L"ok") + c);
            FAIL() << "no exception for " << static_cast<long>(c);
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "wstring_convert::to_bytes");
        }
    }
}

// Code points from each encoded length, including those on both sides of the surrogate range, must
// survive encoding and then decoding unchanged.
TEST(Text, RoundTripOfAllPlanes) {
    std::wstring wide;
    for (wchar_t c : {0x1, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF}) {
        wide.push_back(c);
    }
    EXPECT_EQ(helper::utf8_to_wstring(helper::wstring_to_utf8(wide)), wide);
}

// split keeps empty pieces. In each case here, n separators give n+1 pieces, so "" gives one empty
// piece and ",," gives three.
TEST(Text, Split) {
    using V = std::vector<std::string>;
    const struct {
        std::string text;
        char separator;
        V pieces;
    } cases[] = {
        {"", ',', V{""}},
        {"abc", ',', V{"abc"}},
        {",,", ',', V{"", "", ""}},
        {"a,b,", ',', V{"a", "b", ""}},
        {",a", ',', V{"", "a"}},
        {"a;b;c", ';', V{"a", "b", "c"}},
        {"a,,b", ',', V{"a", "", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper::split(c.text, c.separator), c.pieces) << "text '" << c.text << "'";
    }
}

// A plain name is non-empty, is neither "." nor "..", and holds no slash, backslash or NUL.
// Leading dots alone, as in ".hidden" or "..image", are allowed.
TEST(Text, IsPlainFileName) {
    const struct {
        std::wstring name;
        bool plain;
    } cases[] = {
        {L"image", true},
        {L"..image", true},
        {L"bild ä", true},
        {L".hidden", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"../x", false},
        {L"a/b", false},
        {L"a\\b", false},
        {std::wstring(L"a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper::is_plain_file_name(c.name), c.plain) << helper::wstring_to_utf8(c.name);
    }
}

// The whole text must be one decimal number with an optional sign, exponent or leading point.
// Surrounding spaces, a suffix, hex, inf, nan, a decimal comma and values beyond float range such
// as 1e40 are all refused.
TEST(Text, IsFloat) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"1.5", true},    {"-2", true},    {"+1", true},    {"3e4", true},   {".5", true},
        {"0", true},      {"", false},     {" 1.5", false}, {"1.5 ", false}, {"1.5f", false},
        {"abc", false},   {"0x10", false}, {"inf", false},  {"nan", false},  {"1e40", false},
        {"-1e40", false}, {"1,5", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper::isFloat(c.text), c.expected) << "text '" << c.text << "'";
    }
}

// Prints exactly the given number of decimals from the float's binary value. So 0.1f to ten places
// shows 0.1000000015, -0.125 to one place gives -0.1, and -3.75 gives -3.8.
TEST(Text, FloatToString) {
    const struct {
        float value;
        unsigned decimals;
        const char* expected;
    } cases[] = {
        {1.5f, 2, "1.50"},    {2.345f, 0, "2"},           {-0.125f, 1, "-0.1"}, {0.0f, 3, "0.000"},
        {100.0f, 1, "100.0"}, {0.1f, 10, "0.1000000015"}, {-3.75f, 1, "-3.8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper::floatToString(c.value, c.decimals), c.expected)
            << c.value << " with " << c.decimals;
    }
}

// millisecs must fall between two readings of system_clock in milliseconds since the epoch, taken
// just before and after it, so it shares that wall-clock base.
TEST(Text, MillisecsFollowsWallClock) {
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const auto now = helper::millisecs();
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

// A clock the tests set by hand; add_frame reads it through fake_clock instead of the real time.
std::int64_t fake_now_ms = 0;
std::int64_t fake_clock() {
    return fake_now_ms;
}

// The window starts at T. Frames at T+10 through T+990 and at T+999 (100 frames) leave it open
// with fps still 0. The frame at exactly T+1000 closes it: 101 frames over 1000 ms give 101 per
// second, the count resets and the next window starts at T+1000.
TEST(Text, FrameCounterClosesWindowAfterOneSecond) {
    const std::int64_t T = 1'700'000'000'000;
    helper::frame_counter counter;
    counter.windowStart = T;
    int frames = 0;
    for (std::int64_t t = 10; t <= 990; t += 10) {
        fake_now_ms = T + t;
        ++frames;
        EXPECT_FALSE(counter.add_frame(&fake_clock)) << t;
    }
    fake_now_ms = T + 999;
    ++frames;
    EXPECT_FALSE(counter.add_frame(&fake_clock));
    EXPECT_EQ(counter.fps, 0.0f);

    fake_now_ms = T + 1000;
    ++frames;
    EXPECT_TRUE(counter.add_frame(&fake_clock));
    EXPECT_FLOAT_EQ(counter.fps, static_cast<float>(frames) / 1000.0f * 1000.0f);
    EXPECT_EQ(counter.frameCount, 0);
    EXPECT_EQ(counter.windowStart, T + 1000);
}

// A new counter's window starts at 0, so the first frame at any real time is far more than a
// second later and closes that window at once. One frame over such a span gives an fps near zero,
// and the window moves to the current time.
TEST(Text, FrameCounterFirstCallClosesEpochWindow) {
    helper::frame_counter counter;
    EXPECT_EQ(counter.windowStart, 0);
    EXPECT_EQ(counter.frameCount, 0);
    EXPECT_EQ(counter.fps, 0.0f);
    fake_now_ms = 1'700'000'000'000;
    EXPECT_TRUE(counter.add_frame(&fake_clock));
    EXPECT_LT(counter.fps, 1e-6f);
    EXPECT_EQ(counter.windowStart, fake_now_ms);
    // The real clock overload works the same way.
    helper::frame_counter real;
    EXPECT_TRUE(real.add_frame());
}

// to_path must produce the UTF-8 bytes of the wide text whatever the locale, and to_wstring must
// turn those bytes back into the same wide text.
TEST(PathText, NonAsciiNamesRoundTripThroughUtf8BytesUnderTheCLocale) {
    // The process runs with the "C" locale; the path must carry the UTF-8 bytes, not fail.
    const std::wstring wide = L"/tmp/Messung \u00e4\u00f6\u00fc \u6e2c\u5b9a.png";
    const std::filesystem::path path = helper::to_path(wide);
    EXPECT_EQ(path.native(), "/tmp/Messung \xc3\xa4\xc3\xb6\xc3\xbc \xe6\xb8\xac\xe5\xae\x9a.png");
    EXPECT_EQ(helper::to_wstring(path), wide);
}

} // namespace
