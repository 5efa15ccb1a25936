// The UTF-8 codec, the fixed-point number text and whole-file reading.

#include "base/text_codec.h"

#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "fifo_guard.h"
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

// Only regular files are read. What else may stand where a settings file belongs is refused
// before a byte is read, with a log line, as a missing file is: a FIFO would block the reader in
// open() until somebody writes, a device such as /dev/zero would feed it without end. A link is
// followed to what it names.
TEST(TextCodec, OnlyRegularFilesAreRead) {
    TempFolder folder;
    const auto fifo = folder.path() / "configuration.json";
    ASSERT_TRUE(make_fifo(fifo));
    const auto regular = folder.path() / "window_settings.json";
    std::ofstream(regular) << "{}";
    std::filesystem::create_symlink(fifo, folder.path() / "link to a fifo.json");
    std::filesystem::create_symlink(regular, folder.path() / "link to a file.json");
    const struct {
        std::filesystem::path path;
        std::string text;
    } cases[] = {
        {fifo, ""},          {folder.path() / "link to a fifo.json", ""},   {"/dev/zero", ""},
        {folder.path(), ""}, {folder.path() / "link to a file.json", "{}"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        std::string read = "not read";
        EXPECT_TRUE(returns_without_waiting_for_a_writer(fifo, [&] {
            read = zorgx::load_text_file(c.path);
        })) << c.path;
        EXPECT_EQ(read, c.text) << c.path;
        EXPECT_EQ(
            log.contains("Failed to load file '" + c.path.string() + "': it is not a regular file"),
            c.text.empty())
            << c.path << "\n"
            << log.text();
    }
}

// A file is read only when it holds no more than the bound of its kind. The size the file
// system reports does not decide alone: a file of /proc reports 0 whatever it holds (and
// /proc/self/pagemap holds more than any memory), so the bytes are counted as they come.
TEST(TextCodec, FilesBeyondTheirBoundAreRefusedWithoutBeingReadWhole) {
    TempFolder folder;
    // A sparse file: huge on paper, no disk blocks.
    const auto sparse = folder.path() / "configuration.json";
    std::ofstream(sparse).close();
    std::filesystem::resize_file(sparse, zorgx::max_text_file_size + 1);
    const auto ten = folder.path() / "ten.json";
    std::ofstream(ten) << "0123456789";
    const bool procfs = std::filesystem::exists("/proc/self/pagemap");
    const struct {
        std::filesystem::path path;
        std::size_t bound;
        bool refused;
    } cases[] = {
        {sparse, zorgx::max_text_file_size, true},
        {ten, 10, false},
        {ten, 9, true},
        {"/proc/self/status", zorgx::max_text_file_size, false},
        {"/proc/self/pagemap", std::size_t{1} << 20, true},
    };
    for (const auto& c : cases) {
        if (!procfs && c.path.string().starts_with("/proc/")) {
            continue;
        }
        LogCapture log;
        const std::string text = zorgx::load_text_file(c.path, c.bound);
        EXPECT_EQ(text.empty(), c.refused) << c.path << " " << c.bound;
        EXPECT_EQ(log.contains("Failed to load file '" + c.path.string() +
                               "': it holds more than " + std::to_string(c.bound) + " bytes"),
                  c.refused)
            << c.path << "\n"
            << log.text();
    }
    // What a file of /proc holds is read though it reports no size.
    if (procfs) {
        EXPECT_TRUE(zorgx::load_text_file("/proc/self/status").starts_with("Name:"));
    }
}

TEST(TextCodec, FixedNotationWithPrecision) {
    EXPECT_EQ(zorgx::to_string_with_precision(2.5f, 2), "2.50");
    EXPECT_EQ(zorgx::to_string_with_precision(0.1f, 6), "0.100000");
    EXPECT_EQ(zorgx::to_string_with_precision(-1.25f, 1), "-1.2");
    EXPECT_EQ(zorgx::to_string_with_precision(3.0f, 0), "3");
}

} // namespace
