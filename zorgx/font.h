#pragma once

// ImageFont, a bitmap font at one pixel size whose glyph pages are images of a driver, and the
// process-wide loader that opens font files.

#include <array>
#include <bitset>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/vec2.h"
#include "zorgx/image.h"

// FreeType's handles, without pulling its headers into every user of fonts.
using FT_Library = struct FT_LibraryRec_*;
using FT_Face = struct FT_FaceRec_*;

namespace zorgx {

class GraphicsDriver;
// The bytes of a font file (font.cpp).
struct FontFile;

// Passed to the wrapping form of ImageFont::measureText. The horizontal alignment does not
// change the measurement; a bottom vertical alignment wraps from the end of the text, so the
// last line is the fullest.
enum class HorizontalTextAlignment : int { Left = 0, Center = 1, Right = 2 };
enum class VerticalTextAlignment : int { Top = 0, Middle = 1, Bottom = 2 };

// One rasterised character in its glyph page.
struct Glyph {
    float x = 0.0f; // top-left corner of the glyph's pixels in the page image
    float y = 0.0f;
    float advance = 0.0f; // pen movement to the next character, pixels
    float offsetX = 0.0f; // from the pen position to the left of the pixels
    float offsetY = 0.0f; // from the top of the line to the top of the pixels
    float width = 0.0f;
    float height = 0.0f;
    int page = 0;
    // Edges of the glyph in the page image as fractions of the page's width and height.
    float texLeft = 0.0f;
    float texRight = 1.0f;
    float texTop = 0.0f;
    float texBottom = 1.0f;
    // The glyph's place in its page (code point % 256).
    int index = 0;
    // Drawn pixels per pixel of the image: 1, unless the glyph was too large to rasterise at
    // the font's size (ImageFont::max_glyph_extent) and is drawn scaled up from a smaller one.
    float scale = 1.0f;
};

// The glyphs of 256 consecutive code points. Up to ImageFont::max_paged_size they are packed
// into one driver image, rasterised together: RGB32, every glyph pixel white with the coverage
// in alpha, transparent between glyphs. Above it each glyph is rasterised when it is first
// asked for, into an image of its own, so a large text costs the glyphs it shows.
struct GlyphPage {
    static constexpr int size = 256;
    std::array<std::unique_ptr<Glyph>, size> glyphs;      // empty where the face has no glyph
    std::unique_ptr<Image> image;                         // the whole page's image
    std::array<std::unique_ptr<Image>, size> glyphImages; // or each glyph's own image
    // Glyphs one by one: the code points looked up in the face so far, those that have a glyph,
    // and their advances, so that measuring rasterises nothing.
    std::bitset<size> looked;
    std::bitset<size> present;
    std::array<float, size> advances{};
};

// A bitmap font made from a font file at one pixel size. Pages are rasterised on first use into
// images of the driver passed in, so a font is used with drivers of one kind only. A font is
// not thread-safe: it belongs to the Graphics that made it and is used on that Graphics'
// thread.
//
// The page images a font keeps are bounded: a page or glyph image that would take them over
// max_page_bytes makes the font let the others go first (they are made again when drawn again).
// So a text in many alphabets, or at a large size, costs the memory of a few images, not of all.
// No image is larger than max_page_bytes: a glyph larger than max_glyph_extent pixels on a side
// is rasterised at a smaller size and drawn scaled up to its own (Glyph::scale); its metrics
// are those of the font's size all the same.
class ImageFont {
public:
    // Takes the face over. faceLock guards creating and releasing faces of the library.
    ImageFont(FT_Library library, FT_Face face, int option,
              std::shared_ptr<std::mutex> faceLock = nullptr);
    ~ImageFont();
    ImageFont(const ImageFont&) = delete;
    ImageFont& operator=(const ImageFont&) = delete;

    // The glyph of c, or null when c is negative, beyond the face's last page or not in the
    // face. Builds c's page with the driver on first use; throws std::runtime_error
    // "Error creating glyph page." when FreeType cannot render one of its glyphs.
    Glyph* getGlyph(GraphicsDriver* driver, wchar_t c);
    Glyph* LoadGlyph(GraphicsDriver* driver, wchar_t c) { return getGlyph(driver, c); }
    // The page image holding a glyph returned by getGlyph of this font.
    Image* getGlyphPage(GraphicsDriver* driver, const Glyph* glyph) const;

    // Sum of the advances (each truncated) of the characters that have glyphs.
    int getTextWidth(GraphicsDriver* driver, const std::wstring& text);
    int getTextHeight(const std::wstring& text) const;
    // One line: (getTextWidth, lineHeight); line breaks are measured like other characters.
    Vec2<float> measureText(GraphicsDriver* driver, const std::wstring& text);
    // The text wrapped at spaces to maxWidth (0: no wrapping, lines untouched). lines gets the
    // wrapped lines; the height counts 2 pixels between lines.
    Vec2<float> measureText(GraphicsDriver* driver, const std::wstring& text, int maxWidth,
                            HorizontalTextAlignment horizontal, VerticalTextAlignment vertical,
                            std::vector<std::wstring>& lines);
    std::vector<std::wstring> splitTextIntoLines(GraphicsDriver* driver, const std::wstring& text,
                                                 int maxWidth, bool backwards);
    std::vector<std::wstring> splitTextIntoLinesBackwards(GraphicsDriver* driver,
                                                          const std::wstring& text, int maxWidth);

    int lineHeight() const { return lineHeight_; }
    int ascender() const { return ascender_; }
    // The pixel size asked for (also when the face only accepted a smaller one).
    unsigned size() const { return size_; }
    // The file the font was loaded from.
    const std::string& name() const { return name_; }
    std::size_t pageCount() const { return pages_.size(); }
    // Bytes of the page and glyph images the font holds now.
    std::size_t pageBytes() const { return pageBytes_; }
    static constexpr std::size_t max_page_bytes = std::size_t{32} << 20;
    // Up to this pixel size a page's glyphs are rasterised together into one image.
    static constexpr unsigned max_paged_size = 64;
    // Glyph images are at most about this many pixels on a side (4 MiB): larger glyphs are
    // drawn scaled up from one of this size. Every new size makes new images, and a graphics
    // driver may keep the images of a frame until the frame is drawn, so a script that asks
    // for many new sizes a frame holds up to that many of them.
    static constexpr int max_glyph_extent = 1024;
    // The largest pixel size FreeType sizes a face to.
    static constexpr unsigned max_pixel_size = 65535;

private:
    friend class FreeTypeFontLoader;

    GlyphPage& buildPage(GraphicsDriver* driver, std::size_t page);
    // Glyphs one by one (sizes above max_paged_size).
    Glyph* buildGlyph(GraphicsDriver* driver, std::size_t page, int index);
    // The advance of c without rasterising it, or false when the face has no glyph for it.
    bool advanceOf(wchar_t c, float& advance);
    GlyphPage& pageSlot(std::size_t page);
    // Lets every page go, the driver's batch drawn first, when an image of bytes would take the
    // font's images over max_page_bytes.
    void makeRoomFor(GraphicsDriver* driver, std::size_t bytes);
    bool paged() const { return pixelSize_ <= max_paged_size; }

    FT_Library library_;
    FT_Face face_;
    int loaderOption_;
    int lineHeight_ = 0;
    int ascender_ = 0;
    unsigned size_ = 0;
    std::vector<std::unique_ptr<GlyphPage>> pages_; // page n: code points n*256 .. n*256+255
    std::size_t pageBytes_ = 0;
    std::string name_;
    std::shared_ptr<std::mutex> faceLock_;
    unsigned pixelSize_ = 0; // the size the face accepted
    // The bytes of the file a face was made from, which it reads while it lives.
    std::shared_ptr<const FontFile> file_;
};

// Opens font files with FreeType. One loader per process (see fontloader()); it outlives every
// font it made. Loading may happen on any thread.
class FreeTypeFontLoader {
public:
    // Throws std::runtime_error "Failed to initialize FreeType." when FreeType cannot start.
    FreeTypeFontLoader();
    ~FreeTypeFontLoader();
    FreeTypeFontLoader(const FreeTypeFontLoader&) = delete;
    FreeTypeFontLoader& operator=(const FreeTypeFontLoader&) = delete;

    // Face 0 of the file at the pixel size, or the largest smaller size the face accepts.
    // Only a regular file (links followed) is opened, never a FIFO or a device, and it is read
    // whole into memory, at most max_file_bytes; faces of one file share its bytes.
    // Throws std::runtime_error "Failed to load font (<reason>) url=<path>": "FT_New_Face" for
    // a file that cannot be opened or is no font, "not a regular file", "larger than <n> bytes"
    // or "FT_Set_Pixel_Sizes".
    std::shared_ptr<ImageFont> LoadFont(const std::string& path, unsigned size, int option);
    // Larger than any font file the program ships.
    static constexpr std::size_t max_file_bytes = std::size_t{64} << 20;

private:
    // The bytes of the file at the path, shared with the faces made from it while they live.
    std::shared_ptr<const FontFile> fileBytes(const std::string& path);

    FT_Library library_ = nullptr;
    // FreeType allows faces of one library to be used on different threads, but creating and
    // releasing them must not run concurrently: this guards FT_New_Face and FT_Done_Face, and
    // files_.
    std::shared_ptr<std::mutex> faceLock_;
    std::vector<std::weak_ptr<const FontFile>> files_;
};

// The process-wide loader, made on first use.
FreeTypeFontLoader& fontloader();

} // namespace zorgx
