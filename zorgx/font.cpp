// Bitmap fonts: the process-wide font loader, glyph pages rasterised once per file and size and
// shared by every font, and text measuring and line wrapping.

#include "zorgx/font.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <sys/stat.h>

#include "base/pixmap.h"
#include "base/regular_file.h"
#include "zorgx/graphics_driver.h"

namespace zorgx {

// The bytes of a font file, and what the file was when they were read, so that a file replaced
// since is read again.
struct FontFile {
    std::string path;
    std::string bytes;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool isFileOf(const std::string& at, const struct stat& status) const {
        return path == at && device == status.st_dev && inode == status.st_ino &&
               size == status.st_size && modified.tv_sec == status.st_mtim.tv_sec &&
               modified.tv_nsec == status.st_mtim.tv_nsec;
    }
};

namespace {

// Glyph rows of a page are at most this many pixels wide, so pages suit GPU textures.
constexpr int max_row_width = 1023;

// The pieces that reading the text line by line with the delimiter as line end yields: an
// empty text gives none, a delimiter at the very end adds no empty piece, a delimiter at the
// start or two in a row give an empty piece.
void split(const std::wstring& text, wchar_t delimiter, std::deque<std::wstring>& out) {
    std::wistringstream stream(text);
    std::wstring piece;
    while (std::getline(stream, piece, delimiter)) {
        out.push_back(piece);
    }
}

std::deque<std::wstring> split(const std::wstring& text, wchar_t delimiter) {
    std::deque<std::wstring> out;
    split(text, delimiter, out);
    return out;
}

// 2 to the ceiling of log2(v); 1 for 0 and 1.
int page_extent(int v) {
    int p = 1;
    while (p < v) {
        p *= 2;
    }
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FreeTypeFontLoader

FreeTypeFontLoader::FreeTypeFontLoader() : faceLock_(std::make_shared<std::mutex>()) {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        throw std::runtime_error("Failed to initialize FreeType.");
    }
}

FreeTypeFontLoader::~FreeTypeFontLoader() {
    if (library_) {
        FT_Done_FreeType(library_);
    }
}

std::shared_ptr<const FontFile> FreeTypeFontLoader::fileBytes(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        for (const auto& known : files_) {
            if (auto file = known.lock(); file && file->isFileOf(path, status)) {
                return file;
            }
        }
    }
    // FreeType would open whatever the path names and wait in open() for a FIFO's writer:
    // the file is read here, and only when it is a regular one.
    file_read read = read_regular_file(path, max_file_bytes);
    switch (read.status) {
    case file_read::result::ok:
        break;
    case file_read::result::not_regular:
        throw std::runtime_error(std::string("Failed to load font (") + not_a_regular_file +
                                 ") url=" + path);
    case file_read::result::too_large:
        throw std::runtime_error("Failed to load font (larger than " +
                                 std::to_string(max_file_bytes) + " bytes) url=" + path);
    default:
        throw std::runtime_error("Failed to load font (FT_New_Face) url=" + path);
    }
    auto file = std::make_shared<FontFile>();
    file->path = path;
    file->bytes = std::move(read.bytes);
    file->device = status.st_dev;
    file->inode = status.st_ino;
    file->size = status.st_size;
    file->modified = status.st_mtim;
    std::erase_if(files_, [](const auto& known) { return known.expired(); });
    files_.push_back(file);
    return file;
}

std::shared_ptr<ImageFont> FreeTypeFontLoader::LoadFont(const std::string& path, unsigned size,
                                                        int option) {
    FT_Face face = nullptr;
    std::shared_ptr<const FontFile> file;
    {
        std::lock_guard lock(*faceLock_);
        file = fileBytes(path);
        if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(file->bytes.data()),
                               static_cast<FT_Long>(file->bytes.size()), 0, &face) != 0) {
            throw std::runtime_error("Failed to load font (FT_New_Face) url=" + path);
        }
    }
    bool accepted = false;
    for (unsigned s = size; s >= 1 && !accepted; --s) {
        accepted = FT_Set_Pixel_Sizes(face, 0, s) == 0;
    }
    if (!accepted) {
        std::lock_guard lock(*faceLock_);
        FT_Done_Face(face);
        throw std::runtime_error("Failed to load font (FT_Set_Pixel_Sizes) url=" + path);
    }
    auto font = std::make_shared<ImageFont>(library_, face, option, faceLock_);
    font->name_ = path;
    font->size_ = size;
    font->file_ = std::move(file);
    return font;
}

FreeTypeFontLoader& fontloader() {
    static FreeTypeFontLoader fontLoader_;
    return fontLoader_;
}

// ---------------------------------------------------------------------------------------------
// ImageFont

ImageFont::ImageFont(FT_Library library, FT_Face face, int option,
                     std::shared_ptr<std::mutex> faceLock)
    : library_(library), face_(face), loaderOption_(option), faceLock_(std::move(faceLock)) {
    lineHeight_ = static_cast<int>(face_->size->metrics.height / 64);
    ascender_ = static_cast<int>(face_->size->metrics.ascender / 64);
    pixelSize_ = face_->size->metrics.y_ppem;

    FT_UInt index = 0;
    FT_ULong highest = 0;
    bool any = false;
    for (FT_ULong code = FT_Get_First_Char(face_, &index); index != 0;
         code = FT_Get_Next_Char(face_, code, &index)) {
        highest = std::max(highest, code);
        any = true;
    }
    pages_.resize(any ? (highest >> 8) + 1 : 1);
}

ImageFont::~ImageFont() {
    pages_.clear();
    if (face_) {
        if (faceLock_) {
            std::lock_guard lock(*faceLock_);
            FT_Done_Face(face_);
        } else {
            FT_Done_Face(face_);
        }
    }
}

namespace {

// The FreeType part of a glyph page: glyph metrics and the page's pixels. Rasterising a page
// takes milliseconds, and overlays burned into frames make a Graphics (and so fonts) per frame:
// rasterised pages are kept process-wide and shared read-only by every font of the same file
// and size. Each font still makes its own page images with its own driver. A glyph rasterised
// alone (large sizes) is kept the same way, as a page of that one glyph whose offsets are taken
// from the baseline, since the font it is drawn for may have another size.
struct RasterPage {
    std::array<std::optional<Glyph>, GlyphPage::size> glyphs;
    int width = 1;
    int height = 1;
    std::vector<std::uint8_t> pixels; // width x height, RGB32, 4 x width bytes a line
};

struct RasterKey {
    std::string path;
    unsigned size;
    std::size_t page;
    int glyph; // the glyph's index in the page when rasterised alone, else -1
    auto operator<=>(const RasterKey&) const = default;
};

// Bound the cache when scripts ask for many sizes (a page grows with the square of the size);
// pages in use stay alive with their users.
constexpr std::size_t max_cached_pages = 256;
constexpr std::size_t max_cached_bytes = std::size_t{32} << 20;

std::mutex raster_cache_lock; // guards raster_cache and raster_cache_bytes
std::map<RasterKey, std::shared_ptr<const RasterPage>> raster_cache;
std::size_t raster_cache_bytes = 0;

std::shared_ptr<const RasterPage> cached_raster(const RasterKey& key) {
    std::lock_guard lock(raster_cache_lock);
    const auto it = raster_cache.find(key);
    return it == raster_cache.end() ? nullptr : it->second;
}

void cache_raster(RasterKey key, std::shared_ptr<const RasterPage> page) {
    std::lock_guard lock(raster_cache_lock);
    const std::size_t bytes = page->pixels.size();
    if (raster_cache.size() >= max_cached_pages || raster_cache_bytes + bytes > max_cached_bytes) {
        raster_cache.clear();
        raster_cache_bytes = 0;
    }
    if (bytes > max_cached_bytes) {
        return;
    }
    raster_cache_bytes += bytes;
    raster_cache.emplace(std::move(key), std::move(page));
}

// The rendered coverage as white pixels with the coverage in alpha, at dst (4 bytes a pixel,
// stride bytes a line). A bitmap without gray levels leaves the pixels as they are.
void copy_coverage(const FT_Bitmap& bitmap, std::uint8_t* dst, std::size_t stride) {
    if (bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return;
    }
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* src = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        std::uint8_t* line = dst + static_cast<std::size_t>(row) * stride;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            line[4 * col + 0] = 255;
            line[4 * col + 1] = 255;
            line[4 * col + 2] = 255;
            line[4 * col + 3] = src[col];
        }
    }
}

// Renders the 256 code points of a page with the face and packs them in rows of at most 1024
// pixels, one empty column and row between glyphs. Throws "Error creating glyph page.".
std::shared_ptr<const RasterPage> rasterise_page(FT_Face face, int ascender,
                                                 std::size_t pageNumber) {
    auto raster = std::make_shared<RasterPage>();
    std::array<std::unique_ptr<Pixmap>, GlyphPage::size> bitmaps;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    int widest = 0;

    for (int i = 0; i < GlyphPage::size; ++i) {
        const auto code = static_cast<FT_ULong>(pageNumber * GlyphPage::size + i);
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0) {
            continue;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
            throw std::runtime_error("Error creating glyph page.");
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int bw = static_cast<int>(bitmap.width);
        const int bh = static_cast<int>(bitmap.rows);
        if (x + bw > max_row_width) {
            widest = std::max(widest, x);
            y += rowHeight;
            rowHeight = 0;
            x = 0;
        }

        Glyph& glyph = raster->glyphs[i].emplace();
        glyph.page = static_cast<int>(pageNumber);
        glyph.index = i;
        glyph.x = static_cast<float>(x);
        glyph.y = static_cast<float>(y);
        glyph.offsetX = static_cast<float>(slot->bitmap_left);
        glyph.offsetY = static_cast<float>(ascender - slot->bitmap_top);
        glyph.width = static_cast<float>(bw);
        glyph.height = static_cast<float>(bh);
        glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;

        auto pixels = std::make_unique<Pixmap>(bw, bh, 4 * bw, PixelFormat::RGB32);
        copy_coverage(bitmap, pixels->data(), static_cast<std::size_t>(4 * bw));
        bitmaps[i] = std::move(pixels);

        rowHeight = std::max(rowHeight, bh + 1);
        x += bw + 1;
    }

    const int totalHeight = x > 0 ? y + rowHeight : y;
    const int W = page_extent(std::max(x, widest));
    const int H = page_extent(totalHeight);
    raster->width = W;
    raster->height = H;
    raster->pixels.assign(static_cast<std::size_t>(W) * H * 4, 0);
    for (int i = 0; i < GlyphPage::size; ++i) {
        auto& glyph = raster->glyphs[i];
        if (!glyph) {
            continue;
        }
        glyph->texLeft = glyph->x / static_cast<float>(W);
        glyph->texRight = (glyph->x + glyph->width) / static_cast<float>(W);
        glyph->texTop = glyph->y / static_cast<float>(H);
        glyph->texBottom = (glyph->y + glyph->height) / static_cast<float>(H);
        const Pixmap& bitmap = *bitmaps[i];
        const auto gx = static_cast<std::size_t>(glyph->x);
        const auto gy = static_cast<std::size_t>(glyph->y);
        for (int row = 0; row < bitmap.height(); ++row) {
            std::copy_n(bitmap.data() + static_cast<std::size_t>(row) * bitmap.stride(),
                        bitmap.stride(), raster->pixels.data() + ((gy + row) * W + gx) * 4);
        }
    }
    return raster;
}

// The glyph rendered in the slot, alone in an image of its size (1 x 1 when it has no pixels),
// its offsets taken from the baseline.
std::shared_ptr<const RasterPage> raster_of_slot(const FT_GlyphSlot slot, std::size_t pageNumber,
                                                 int index) {
    const FT_Bitmap& bitmap = slot->bitmap;
    auto raster = std::make_shared<RasterPage>();
    raster->width = std::max(1, static_cast<int>(bitmap.width));
    raster->height = std::max(1, static_cast<int>(bitmap.rows));
    raster->pixels.assign(static_cast<std::size_t>(raster->width) * raster->height * 4, 0);
    copy_coverage(bitmap, raster->pixels.data(), static_cast<std::size_t>(4 * raster->width));
    Glyph& glyph = raster->glyphs[index].emplace();
    glyph.page = static_cast<int>(pageNumber);
    glyph.index = index;
    glyph.offsetX = static_cast<float>(slot->bitmap_left);
    glyph.offsetY = -static_cast<float>(slot->bitmap_top);
    glyph.width = static_cast<float>(bitmap.width);
    glyph.height = static_cast<float>(bitmap.rows);
    glyph.texRight = glyph.width / static_cast<float>(raster->width);
    glyph.texBottom = glyph.height / static_cast<float>(raster->height);
    return raster;
}

// The driver's image of a raster; empty when the driver makes none.
std::unique_ptr<Image> image_of(GraphicsDriver* driver, const RasterPage& raster) {
    auto image =
        driver->createImage_unique(raster.width, raster.height, PixelFormat::RGB32, TX_DEFAULT);
    if (image) {
        image->updateContent(const_cast<std::uint8_t*>(raster.pixels.data()), raster.width,
                             raster.height, 4 * raster.width, PixelFormat::RGB32, 0);
    }
    return image;
}

// Sizes the face back to the font's own size when a glyph was rendered at another.
struct SizeRestorer {
    FT_Face face;
    unsigned size;
    ~SizeRestorer() { FT_Set_Pixel_Sizes(face, 0, size); }
};

} // namespace

GlyphPage& ImageFont::pageSlot(std::size_t pageNumber) {
    std::unique_ptr<GlyphPage>& page = pages_[pageNumber];
    if (!page) {
        page = std::make_unique<GlyphPage>();
        pageBytes_ += sizeof(GlyphPage);
    }
    return *page;
}

void ImageFont::makeRoomFor(GraphicsDriver* driver, std::size_t bytes) {
    if (pageBytes_ == 0 || pageBytes_ + bytes <= max_page_bytes) {
        return;
    }
    // The images drawn last may still be waiting in the driver's batch: it is drawn before
    // they go.
    driver->flush();
    for (std::unique_ptr<GlyphPage>& built : pages_) {
        built.reset();
    }
    pageBytes_ = 0;
}

GlyphPage& ImageFont::buildPage(GraphicsDriver* driver, std::size_t pageNumber) {
    // Only fonts made by the loader know their file; others rasterise for themselves.
    RasterKey key{name_, size_, pageNumber, -1};
    std::shared_ptr<const RasterPage> raster = name_.empty() ? nullptr : cached_raster(key);
    if (!raster) {
        raster = rasterise_page(face_, ascender_, pageNumber);
        if (!name_.empty()) {
            cache_raster(std::move(key), raster);
        }
    }
    const std::size_t bytes = raster->pixels.size();
    makeRoomFor(driver, bytes + sizeof(GlyphPage));
    GlyphPage& page = pageSlot(pageNumber);
    for (int i = 0; i < GlyphPage::size; ++i) {
        if (raster->glyphs[i]) {
            page.glyphs[i] = std::make_unique<Glyph>(*raster->glyphs[i]);
        }
    }
    page.image = image_of(driver, *raster);
    pageBytes_ += bytes;
    return page;
}

Glyph* ImageFont::buildGlyph(GraphicsDriver* driver, std::size_t pageNumber, int index) {
    const auto code = static_cast<FT_ULong>(pageNumber * GlyphPage::size + index);
    pageSlot(pageNumber).looked.set(index);
    const FT_UInt glyphIndex = FT_Get_Char_Index(face_, code);
    if (glyphIndex == 0) {
        return nullptr;
    }
    if (FT_Load_Glyph(face_, glyphIndex, FT_LOAD_DEFAULT) != 0) {
        throw std::runtime_error("Error creating glyph page.");
    }
    const FT_GlyphSlot slot = face_->glyph;
    const float advance = static_cast<float>(slot->advance.x) / 64.0f;

    // A glyph larger than max_glyph_extent is rendered at the size that makes it fit (with a
    // pixel to spare on each side for hinting) and drawn scaled up. That size is rounded down
    // to a multiple of 16, so that the many large sizes share it and its cached raster.
    unsigned rasterSize = pixelSize_;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && FT_IS_SCALABLE(face_)) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const double extent =
            static_cast<double>(std::max(box.xMax - box.xMin, box.yMax - box.yMin)) / 64.0 + 2.0;
        if (extent > max_glyph_extent) {
            rasterSize = static_cast<unsigned>(pixelSize_ * (max_glyph_extent / extent));
            rasterSize = rasterSize > 16 ? rasterSize & ~15u : std::max(1u, rasterSize);
        }
    }
    RasterKey key{name_, rasterSize, pageNumber, index};
    std::shared_ptr<const RasterPage> raster = name_.empty() ? nullptr : cached_raster(key);
    if (!raster) {
        if (rasterSize == pixelSize_) {
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
                throw std::runtime_error("Error creating glyph page.");
            }
            raster = raster_of_slot(slot, pageNumber, index);
        } else {
            const SizeRestorer restore{face_, pixelSize_};
            if (FT_Set_Pixel_Sizes(face_, 0, rasterSize) != 0 ||
                FT_Load_Glyph(face_, glyphIndex, FT_LOAD_RENDER) != 0) {
                throw std::runtime_error("Error creating glyph page.");
            }
            raster = raster_of_slot(face_->glyph, pageNumber, index);
        }
        if (!name_.empty()) {
            cache_raster(std::move(key), raster);
        }
    }

    const std::size_t bytes = raster->pixels.size();
    makeRoomFor(driver, bytes + sizeof(GlyphPage));
    GlyphPage& page = pageSlot(pageNumber);
    page.looked.set(index);
    page.present.set(index);
    page.advances[index] = advance;
    const float scale = static_cast<float>(pixelSize_) / static_cast<float>(rasterSize);
    auto glyph = std::make_unique<Glyph>(*raster->glyphs[index]);
    glyph->advance = advance;
    glyph->offsetX *= scale;
    glyph->offsetY = static_cast<float>(ascender_) + glyph->offsetY * scale;
    glyph->scale = scale;
    page.glyphImages[index] = image_of(driver, *raster);
    page.glyphs[index] = std::move(glyph);
    pageBytes_ += bytes;
    return page.glyphs[index].get();
}

bool ImageFont::advanceOf(wchar_t c, float& advance) {
    if (c < 0) {
        return false;
    }
    const auto pageNumber = static_cast<std::size_t>(c) / GlyphPage::size;
    if (pageNumber >= pages_.size()) {
        return false;
    }
    GlyphPage& page = pageSlot(pageNumber);
    const auto index = static_cast<std::size_t>(c) % GlyphPage::size;
    if (!page.looked[index]) {
        page.looked.set(index);
        const FT_UInt glyphIndex = FT_Get_Char_Index(face_, static_cast<FT_ULong>(c));
        if (glyphIndex != 0) {
            if (FT_Load_Glyph(face_, glyphIndex, FT_LOAD_DEFAULT) != 0) {
                throw std::runtime_error("Error creating glyph page.");
            }
            page.present.set(index);
            page.advances[index] = static_cast<float>(face_->glyph->advance.x) / 64.0f;
        }
    }
    advance = page.advances[index];
    return page.present[index];
}

Glyph* ImageFont::getGlyph(GraphicsDriver* driver, wchar_t c) {
    if (c < 0) {
        return nullptr;
    }
    const auto pageNumber = static_cast<std::size_t>(c) / GlyphPage::size;
    if (pageNumber >= pages_.size()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(c) % GlyphPage::size;
    GlyphPage* page = pages_[pageNumber].get();
    if (paged()) {
        if (!page) {
            page = &buildPage(driver, pageNumber);
        }
        return page->glyphs[index].get();
    }
    if (page && page->glyphs[index]) {
        return page->glyphs[index].get();
    }
    if (page && page->looked[index] && !page->present[index]) {
        return nullptr;
    }
    return buildGlyph(driver, pageNumber, static_cast<int>(index));
}

Image* ImageFont::getGlyphPage(GraphicsDriver* /*driver*/, const Glyph* glyph) const {
    if (!glyph || glyph->page < 0 || static_cast<std::size_t>(glyph->page) >= pages_.size()) {
        return nullptr;
    }
    const GlyphPage* page = pages_[static_cast<std::size_t>(glyph->page)].get();
    if (!page) {
        return nullptr;
    }
    if (page->image) {
        return page->image.get();
    }
    const auto index = static_cast<std::size_t>(glyph->index);
    return index < page->glyphImages.size() ? page->glyphImages[index].get() : nullptr;
}

int ImageFont::getTextWidth(GraphicsDriver* driver, const std::wstring& text) {
    // A long text at a large size may be wider than an int holds: the sum stops at its limits.
    long long width = 0;
    for (wchar_t c : text) {
        float advance = 0.0f;
        if (paged()) {
            const Glyph* glyph = getGlyph(driver, c);
            if (!glyph) {
                continue;
            }
            advance = glyph->advance;
        } else if (!advanceOf(c, advance)) {
            // Measuring rasterises nothing at large sizes.
            continue;
        }
        width = std::clamp<long long>(width + static_cast<int>(advance), INT_MIN, INT_MAX);
    }
    return static_cast<int>(width);
}

int ImageFont::getTextHeight(const std::wstring& /*text*/) const {
    return lineHeight_;
}

Vec2<float> ImageFont::measureText(GraphicsDriver* driver, const std::wstring& text) {
    return {static_cast<float>(getTextWidth(driver, text)), static_cast<float>(lineHeight_)};
}

Vec2<float> ImageFont::measureText(GraphicsDriver* driver, const std::wstring& text, int maxWidth,
                                   HorizontalTextAlignment /*horizontal*/,
                                   VerticalTextAlignment vertical,
                                   std::vector<std::wstring>& lines) {
    if (maxWidth == 0) {
        return measureText(driver, text);
    }
    lines = splitTextIntoLines(driver, text, maxWidth, vertical == VerticalTextAlignment::Bottom);
    int width = 0;
    for (const auto& line : lines) {
        width = std::max(width, getTextWidth(driver, line));
    }
    const auto n = static_cast<float>(lines.size());
    // Lines are 2 pixels apart; no lines measure 0 by -2.
    return {static_cast<float>(width), n * static_cast<float>(lineHeight_) + 2.0f * (n - 1.0f)};
}

std::vector<std::wstring> ImageFont::splitTextIntoLines(GraphicsDriver* driver,
                                                        const std::wstring& text, int maxWidth,
                                                        bool backwards) {
    if (backwards) {
        return splitTextIntoLinesBackwards(driver, text, maxWidth);
    }

    std::vector<std::wstring> result;
    const std::deque<std::wstring> words = split(text, L' ');
    if (words.empty()) {
        return result;
    }
    // The first word is taken whole, line breaks inside it included.
    std::wstring line = words.front();
    for (std::size_t w = 1; w < words.size(); ++w) {
        const std::deque<std::wstring> parts = split(words[w], L'\n');
        for (const auto& part : parts) {
            std::wstring candidate = line.empty() ? part : line + L" " + part;
            if (getTextWidth(driver, candidate) > maxWidth) {
                if (!line.empty()) {
                    result.push_back(line);
                }
                line = part;
            } else {
                line = std::move(candidate);
            }
            // A word with a line break ends a line after each of its parts, so the text after
            // it always starts on a new line.
            if (parts.size() > 1) {
                result.push_back(line);
                line.clear();
            }
        }
    }
    if (!line.empty()) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::wstring> ImageFont::splitTextIntoLinesBackwards(GraphicsDriver* driver,
                                                                 const std::wstring& text,
                                                                 int maxWidth) {
    std::deque<std::wstring> result;
    const std::deque<std::wstring> words = split(text, L' ');
    if (words.empty()) {
        return {};
    }
    std::wstring line = words.back();
    for (std::size_t w = words.size() - 1; w-- > 0;) {
        std::wstring candidate = words[w] + L" " + line;
        if (getTextWidth(driver, candidate) > maxWidth) {
            result.push_front(line);
            line = words[w];
        } else {
            line = std::move(candidate);
        }
    }
    result.push_front(line);
    return {result.begin(), result.end()};
}

} // namespace zorgx
