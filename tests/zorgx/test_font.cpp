// Fonts of the drawing layer: loader errors, metrics, glyph pages, text width, measuring and
// wrapping.

#include "zorgx/font.h"

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fifo_guard.h"
#include "recording_driver.h"
#include "resource_folder.h"
#include "temp_folder.h"

namespace {

using Lines = std::vector<std::wstring>;
using zorgx::HorizontalTextAlignment;
using zorgx::VerticalTextAlignment;

// Fonts come from the build's data folder; the string form is what the loader takes and what its
// error messages quote.
std::string font_path(const char* name) {
    return (build_data_folder() / name).string();
}

// Every test starts from Arial at 18 pixels, loaded afresh in SetUp. The recording driver keeps
// each image the font creates, so the tests can count and inspect glyph pages.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override { font = zorgx::fontloader().LoadFont(font_path("arial.ttf"), 18, 0); }

    int width(const std::wstring& text) { return font->getTextWidth(&driver, text); }
    // A maxWidth that holds "aaa bbb" but not "aaa bbb ccc".
    int twoWords() { return width(L"aaa bbb"); }

    zorgx_test::RecordingDriver driver;
    std::shared_ptr<zorgx::ImageFont> font;
};

// Each failure names the FreeType step that refused, followed by the path: a missing file fails at
// FT_New_Face, and a pixel size of 0 fails at FT_Set_Pixel_Sizes.
TEST_F(FontTest, LoaderErrors) {
    try {
        zorgx::fontloader().LoadFont(font_path("missing.ttf"), 18, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Failed to load font (FT_New_Face) url=" + font_path("missing.ttf"));
    }
    try {
        zorgx::fontloader().LoadFont(font_path("arial.ttf"), 0, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Failed to load font (FT_Set_Pixel_Sizes) url=" + font_path("arial.ttf"));
    }
}

// Only a regular file of a bounded size is opened: a FIFO would hold the loader in open() until
// a writer came, a device could feed it without end.
TEST_F(FontTest, OnlyRegularFilesOfABoundedSizeAreOpened) {
    TempFolder folder;
    const auto fifo = folder.path() / "pipe.ttf";
    ASSERT_TRUE(make_fifo(fifo));
    std::filesystem::create_directory(folder.path() / "folder.ttf");
    // A sparse file takes no room on the disk.
    const auto huge = folder.path() / "huge.ttf";
    // One byte is written so the file exists; truncate then sets its length to one byte past
    // max_file_bytes without writing the rest.
    std::ofstream(huge).put('\0');
    ASSERT_EQ(
        ::truncate(huge.c_str(), static_cast<off_t>(zorgx::FreeTypeFontLoader::max_file_bytes) + 1),
        0);
    // The link is relative and points at the FIFO, so following it must still lead to the refusal
    // of a file that is not regular.
    std::filesystem::create_symlink("pipe.ttf", folder.path() / "link.ttf");
    // A missing file passes the checks and fails inside FreeType; each of the other cases is
    // refused with its own reason instead.
    const std::pair<const char*, std::string> cases[] = {
        {"missing.ttf", "FT_New_Face"},
        {"pipe.ttf", "not a regular file"},
        {"link.ttf", "not a regular file"},
        {"folder.ttf", "not a regular file"},
        {"huge.ttf",
         "larger than " + std::to_string(zorgx::FreeTypeFontLoader::max_file_bytes) + " bytes"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const std::string path = (folder.path() / name).string();
        std::string error;
        // If the loader opened the FIFO, the guard would report it instead of letting the test
        // hang. The error is caught inside so that a throw does not escape the guarded call.
        EXPECT_TRUE(returns_without_waiting_for_a_writer(fifo, [&] {
            try {
                zorgx::fontloader().LoadFont(path, 18, 0);
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
        }));
        EXPECT_EQ(error, "Failed to load font (" + reason + ") url=" + path);
    }
}

// Faces of one file share its bytes while they live, but a file replaced since is read anew.
TEST_F(FontTest, AFileReplacedIsReadAgain) {
    TempFolder folder;
    const auto file = folder.path() / "font.ttf";
    std::filesystem::copy_file(build_data_folder() / "arial.ttf", file);
    // first stays alive for the whole test, so the bytes it was loaded from are still held when
    // the file is overwritten.
    const auto first = zorgx::fontloader().LoadFont(file.string(), 40, 0);
    // While first lives, loading the unchanged file again yields the same metrics.
    EXPECT_EQ(zorgx::fontloader().LoadFont(file.string(), 40, 0)->lineHeight(),
              first->lineHeight());
    std::filesystem::copy_file(build_data_folder() / "OpenSans-Regular.ttf", file,
                               std::filesystem::copy_options::overwrite_existing);
    // At 40 pixels, OpenSans has a different line height from Arial, so a differing value shows
    // the new bytes were read rather than the shared ones.
    const auto second = zorgx::fontloader().LoadFont(file.string(), 40, 0);
    EXPECT_NE(second->lineHeight(), first->lineHeight());
    EXPECT_NE(first->getGlyph(&driver, L'A'), nullptr) << "the first face still reads its bytes";
}

TEST_F(FontTest, MetricsOfTheSize) {
    EXPECT_EQ(font->size(), 18u);
    EXPECT_GE(font->lineHeight(), 18);
    EXPECT_LE(font->lineHeight(), 24);
    EXPECT_GT(font->ascender(), 10);
    // The text height is the line height whatever the text, so it does not depend on which glyphs
    // are present.
    EXPECT_EQ(font->getTextHeight(L"anything"), font->lineHeight());
}

TEST_F(FontTest, GlyphsOutsideTheFontAreNull) {
    // A character outside every page must be rejected without building anything, as the empty call
    // list below shows.
    EXPECT_EQ(font->getGlyph(&driver, static_cast<wchar_t>(-1)), nullptr);
    // Each page holds 256 characters, so pageCount() * 256 is the first character past the last
    // page; with 3 pages it would be 768.
    const auto beyond = static_cast<wchar_t>(font->pageCount() * 256);
    EXPECT_EQ(font->getGlyph(&driver, beyond), nullptr);
    EXPECT_TRUE(driver.calls.empty()) << "nothing built";
}

TEST_F(FontTest, PageLayout) {
    // The space has no pixels but still advances the pen, and asking for it builds the whole of
    // page 0 as one image.
    const zorgx::Glyph* space = font->getGlyph(&driver, L' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 0.0f);
    EXPECT_EQ(space->height, 0.0f);
    EXPECT_GT(space->advance, 0.0f);
    ASSERT_EQ(driver.images.size(), 1u) << "one image for the page";

    const zorgx::Glyph* a = font->getGlyph(&driver, L'A');
    const zorgx::Glyph* b = font->getGlyph(&driver, L'B');
    ASSERT_NE(a, nullptr);
    // A and B share page 0 with the space, so the image count stays at one.
    EXPECT_EQ(driver.images.size(), 1u) << "same page, built once";
    EXPECT_EQ(a->page, 0);
    // Glyphs sit side by side in a row, one empty column apart: B starts at A's x plus its width
    // plus 1.
    EXPECT_EQ(b->x, a->x + a->width + 1) << "one empty column between neighbours";

    const zorgx_test::RecordingImage& page = *driver.images[0];
    EXPECT_EQ(page.getFormat(), zorgx::PixelFormat::RGB32);
    EXPECT_EQ(page.getFlags(), zorgx::TX_DEFAULT);
    // A power of two has a single bit set, so w & (w - 1) is 0: 256 & 255 gives 0, while 384 & 383
    // gives 256.
    EXPECT_EQ(page.width & (page.width - 1), 0);
    EXPECT_EQ(page.height & (page.height - 1), 0);
    EXPECT_LE(page.width, 1024);
    // Texture coordinates are pixel positions divided by the page size: an x of 64 on a page 256
    // wide gives a texLeft of 0.25.
    EXPECT_FLOAT_EQ(a->texLeft, a->x / page.width);
    EXPECT_FLOAT_EQ(a->texBottom, (a->y + a->height) / page.height);
    // Glyph pixels are white with the coverage in alpha; the gap after the glyph is empty.
    int covered = 0;
    for (int y = 0; y < static_cast<int>(a->height); ++y) {
        for (int x = 0; x < static_cast<int>(a->width); ++x) {
            const int px = static_cast<int>(a->x) + x;
            const int py = static_cast<int>(a->y) + y;
            // Only pixels with some coverage in byte 3 are checked; byte 1 is not checked.
            if (page.byte(px, py, 3) > 0) {
                ++covered;
                EXPECT_EQ(page.byte(px, py, 0), 255);
                EXPECT_EQ(page.byte(px, py, 2), 255);
            }
        }
    }
    // More than 10 covered pixels show that A was rasterised rather than left blank.
    EXPECT_GT(covered, 10);
    for (int y = 0; y < static_cast<int>(a->height); ++y) {
        EXPECT_EQ(page.byte(static_cast<int>(a->x + a->width), static_cast<int>(a->y) + y, 3), 0);
    }

    // A glyph of another page reports its own page and image.
    const zorgx::Glyph* euro = font->getGlyph(&driver, L'\u20AC');
    // 0x20AC divided by 256 is 0x20 with remainder 0xAC, so the euro lives on page 0x20. That page
    // becomes the second image, and getGlyphPage maps each glyph back to the image of its own
    // page.
    ASSERT_NE(euro, nullptr);
    EXPECT_EQ(euro->page, 0x20);
    EXPECT_EQ(driver.images.size(), 2u);
    EXPECT_EQ(font->getGlyphPage(&driver, euro),
              static_cast<zorgx::Image*>(driver.images[1].get()));
    EXPECT_EQ(font->getGlyphPage(&driver, a), static_cast<zorgx::Image*>(driver.images[0].get()));
}

TEST_F(FontTest, PageWithoutGlyphsIsOneTransparentPixel) {
    // U+D800..U+D8FF are surrogates: no font maps them.
    EXPECT_EQ(font->getGlyph(&driver, static_cast<wchar_t>(0xD800)), nullptr);
    // 0xD800 falls on page 0xD8, which has no glyphs; the page is still built, as a single 1×1
    // image of four zero bytes.
    ASSERT_EQ(driver.images.size(), 1u);
    EXPECT_EQ(driver.images[0]->size(), (zorgx::Vec2<int>{1, 1}));
    EXPECT_EQ(driver.images[0]->pixels, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// Above the paged sizes a glyph is rasterised alone when it is first asked for, into an image of
// its size; measuring rasterises nothing.
TEST_F(FontTest, LargeSizesRasteriseOnlyTheGlyphsAskedFor) {
    // One pixel above max_paged_size switches the font from shared pages to one image per glyph.
    const auto large = zorgx::fontloader().LoadFont(font_path("arial.ttf"),
                                                    zorgx::ImageFont::max_paged_size + 1, 0);
    // Measuring needs only advances, so it builds no image; it must still equal the sum of the
    // truncated advances of the glyphs asked for later.
    const int measured = large->getTextWidth(&driver, L"Hello");
    EXPECT_GT(measured, 0);
    EXPECT_TRUE(driver.images.empty()) << "measuring rasterises nothing";
    const zorgx::Glyph* a = large->getGlyph(&driver, L'A');
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(driver.images.size(), 1u);
    // The glyph's image is exactly its size, so the texture spans it fully (texRight is 1) and it
    // is drawn unscaled.
    EXPECT_EQ(driver.images[0]->size(),
              (zorgx::Vec2<int>{static_cast<int>(a->width), static_cast<int>(a->height)}));
    EXPECT_EQ(large->getGlyphPage(&driver, a), static_cast<zorgx::Image*>(driver.images[0].get()));
    EXPECT_EQ(a->scale, 1.0f);
    EXPECT_EQ(a->texRight, 1.0f);
    // A second request returns the same Glyph object and builds nothing new.
    EXPECT_EQ(large->getGlyph(&driver, L'A'), a);
    EXPECT_EQ(driver.images.size(), 1u) << "built once";
    int expected = 0;
    for (const wchar_t c : std::wstring(L"Hello")) {
        expected += static_cast<int>(large->getGlyph(&driver, c)->advance);
    }
    EXPECT_EQ(measured, expected);
    // U+0378 is unassigned, so the per-glyph path returns null for it too.
    EXPECT_EQ(large->getGlyph(&driver, static_cast<wchar_t>(0x378)), nullptr);
}

// A glyph larger than an image may be is rasterised smaller and drawn scaled up to its size;
// its advance and line are those of its size.
TEST_F(FontTest, AGlyphTooLargeForAnImageIsScaledNotDropped) {
    // At 20000 pixels, W is larger than max_glyph_extent, so it is rasterised smaller and scale
    // carries the rest of its size.
    const auto huge = zorgx::fontloader().LoadFont(font_path("arial.ttf"), 20000, 0);
    const zorgx::Glyph* w = huge->getGlyph(&driver, L'W');
    ASSERT_NE(w, nullptr);
    EXPECT_GT(w->scale, 1.0f);
    EXPECT_LE(w->width, static_cast<float>(zorgx::ImageFont::max_glyph_extent));
    EXPECT_LE(w->height, static_cast<float>(zorgx::ImageFont::max_glyph_extent));
    // W's height is about 0.688 of the size and its advance about 0.944, whatever the raster
    // scale: at 20000 pixels that is roughly 13760 and 18880.
    EXPECT_NEAR(w->height * w->scale / 20000.0f, 0.688f, 0.01f);
    EXPECT_NEAR(w->advance / 20000.0f, 0.944f, 0.01f);
    // offsetY places the glyph's top below the ascender by its full-size height, within 200
    // pixels, which is 1% of the size.
    EXPECT_NEAR(w->offsetY, static_cast<float>(huge->ascender()) - 0.688f * 20000.0f, 200.0f);
    EXPECT_LE(huge->pageBytes(), zorgx::ImageFont::max_page_bytes);
}

TEST_F(FontTest, TextWidthAddsTruncatedAdvances) {
    // Each advance is truncated before adding: advances of 5.6 and 3.7 give 5 + 3 = 8, not the 9
    // that truncating their sum would give.
    const int expected = static_cast<int>(font->getGlyph(&driver, L'f')->advance) +
                         static_cast<int>(font->getGlyph(&driver, L'i')->advance);
    EXPECT_EQ(width(L"fi"), expected);
    EXPECT_EQ(width(std::wstring(L"f") + wchar_t(0x378) + L"i"), expected)
        << "characters missing from the font add 0";
}

TEST_F(FontTest, MeasureWithoutWrapping) {
    Lines lines{L"untouched"};
    // A maxWidth of 0 turns wrapping off and leaves lines as it was. The width is that of the
    // whole string as getTextWidth measures it, newline included, and the height is a single line.
    const auto size = font->measureText(&driver, L"ab\ncd", 0, HorizontalTextAlignment::Left,
                                        VerticalTextAlignment::Top, lines);
    EXPECT_EQ(size.x, static_cast<float>(width(L"ab\ncd")));
    EXPECT_EQ(size.y, static_cast<float>(font->lineHeight()));
    EXPECT_EQ(lines, (Lines{L"untouched"}));
}

TEST_F(FontTest, EmptyTextMeasuresZeroByMinusTwo) {
    Lines lines{L"old"};
    // The heights fit lines × (lineHeight + 2) − 2: no lines give −2, as here, and two lines give
    // 2 × lineHeight + 2, as in the next test.
    const auto size = font->measureText(&driver, L"", 100, HorizontalTextAlignment::Left,
                                        VerticalTextAlignment::Top, lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_EQ(size.y, -2.0f);
}

TEST_F(FontTest, WrapsForwardsAndBackwards) {
    // max is exactly the width of "aaa bbb", so that line fits and adding " ccc" does not.
    const int max = twoWords();
    ASSERT_LT(max, width(L"aaa bbb ccc"));
    Lines lines;
    const auto size = font->measureText(&driver, L"aaa bbb ccc", max, HorizontalTextAlignment::Left,
                                        VerticalTextAlignment::Top, lines);
    EXPECT_EQ(lines, (Lines{L"aaa bbb", L"ccc"}));
    EXPECT_EQ(size.x, static_cast<float>(width(L"aaa bbb")));
    EXPECT_EQ(size.y, static_cast<float>(2 * font->lineHeight() + 2)) << "lines 2 pixels apart";

    // Bottom alignment wraps from the end and fills the last line first; splitTextIntoLines with
    // backwards set to true gives the same split.
    font->measureText(&driver, L"aaa bbb ccc", max, HorizontalTextAlignment::Left,
                      VerticalTextAlignment::Bottom, lines);
    EXPECT_EQ(lines, (Lines{L"aaa", L"bbb ccc"})) << "from the end, the last line is fullest";
    EXPECT_EQ(font->splitTextIntoLines(&driver, L"aaa bbb ccc", max, true),
              (Lines{L"aaa", L"bbb ccc"}));
}

TEST_F(FontTest, WrappingCases) {
    // 10000 pixels holds every text here on one line, so only line breaks and spaces decide the
    // split.
    const int wide = 10000;
    const int two = twoWords();
    const struct {
        const wchar_t* text;
        int maxWidth;
        bool backwards;
        Lines lines;
    } cases[] = {
        // A line break inside a later word ends the line after each of its parts.
        {L"x a\nb c", wide, false, {L"x a", L"b", L"c"}},
        // ... but the first word is taken whole.
        {L"a\nb c", wide, false, {L"a\nb c"}},
        // Two spaces: the empty word is skipped forwards and joins as a space backwards.
        {L"aaa  bbb", wide, false, {L"aaa bbb"}},
        {L"aaa  bbb", wide, true, {L"aaa  bbb"}},
        // A word wider than the limit stands alone, never broken.
        {L"aaa bbbbbbbbbbbbbbbbbbbbbbbbbb ccc",
         two,
         false,
         {L"aaa", L"bbbbbbbbbbbbbbbbbbbbbbbbbb", L"ccc"}},
        {L"aaa bbbbbbbbbbbbbbbbbbbbbbbbbb ccc",
         two,
         true,
         {L"aaa", L"bbbbbbbbbbbbbbbbbbbbbbbbbb", L"ccc"}},
        // Line breaks get no treatment from the end.
        {L"a\nb c", wide, true, {L"a\nb c"}},
        {L"", wide, false, {}},
        {L"", wide, true, {}},
        {L"single", 1, false, {L"single"}},
    };
    // Narrowing the wide text one character at a time is enough for the message, since every case
    // is ASCII.
    for (const auto& c : cases) {
        EXPECT_EQ(font->splitTextIntoLines(&driver, c.text, c.maxWidth, c.backwards), c.lines)
            << "text '" << std::string(c.text, c.text + std::wcslen(c.text)) << "' backwards "
            << c.backwards;
    }
}

} // namespace
