// The UTF-8 codec, the fixed-point number text and whole-file reading.

#include "base/text_codec.h"

#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "temp_folder.h"

namespace {

TEST(TextCodec, Utf8RoundTripOfWordWithTwoNonAsciiLetters) {
    const std::string bytes = "M\xC3\xBC"
                              "d\xC3\xA9r"; // "Müdér": five letters, seven bytes
    ASSERT_EQ(bytes.size(), 7u);
    const std::wstring wide = zorgx::utf8_to_wstring(bytes);
    EXPECT_EQ(wide, L"M\u00FCd\u00E9r");
    EXPECT_EQ(zorgx::wstring_to_utf8(wide), bytes);
}

TEST(TextCodec, InvalidTextThrowsRangeError) {
    EXPECT_THROW(zorgx::utf8_to_wstring("\xFF"), std::range_error);
    EXPECT_THROW(zorgx::wstring_to_utf8(std::wstring(1, static_cast<wchar_t>(0xD800))),
                 std::range_error);
}

TEST(TextCodec, MissingFileLogsOnceEmptyFileSilently) {
    TempFolder folder;
    {
        LogCapture log;
        EXPECT_EQ(zorgx::load_text_file(folder.path() / "missing.txt"), "");
        EXPECT_TRUE(log.contains("Failed to load file"));
    }
    std::ofstream(folder.path() / "empty.txt").close();
    LogCapture log;
    EXPECT_EQ(zorgx::load_text_file(folder.path() / "empty.txt"), "");
    EXPECT_EQ(log.text(), "");
}

TEST(TextCodec, FixedNotationWithPrecision) {
    EXPECT_EQ(zorgx::to_string_with_precision(2.5f, 2), "2.50");
    EXPECT_EQ(zorgx::to_string_with_precision(0.1f, 6), "0.100000");
    EXPECT_EQ(zorgx::to_string_with_precision(-1.25f, 1), "-1.2");
    EXPECT_EQ(zorgx::to_string_with_precision(3.0f, 0), "3");
}

} // namespace
