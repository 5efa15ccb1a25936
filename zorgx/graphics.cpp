// Graphics: the drawing state, the calls passed on to the driver, texts drawn glyph by glyph, and
// the fonts and images it loads.

#include "zorgx/graphics.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "zorgx/font.h"
#include "zorgx/image_file.h"
#include "zorgx/utils.h"

namespace zorgx {

// Starts at 0, so the pre-increment in the constructor gives the first Graphics instance number 1
// and each later one the next number, even when Graphics objects are made on several threads at
// once.
std::atomic<int> Graphics::CNT{0};

namespace {

// Size of the default font when a text is drawn without any font set.
constexpr unsigned default_font_size = 18;

// Longer than any path the system opens (PATH_MAX).
constexpr std::size_t max_font_name_bytes = 4096;

// Keys the font cache by the name exactly as given plus the size: "arial.ttf" at 18 gives
// "arial.ttf_18". The same file at two sizes makes two entries, and "a.ttf" and "./a.ttf" are two
// keys.
std::string font_key(const std::string& fileName, unsigned size) {
    return fileName + "_" + std::to_string(size);
}

// The path of a font file named in the resource folder. A name is a place inside the folder:
// an absolute name, or one that leads out of it once its "." and ".." are taken away, is
// refused (std::runtime_error), and so is a name with a NUL byte, which would end the path
// early. Links inside the folder are followed: what the folder holds is the installation's.
std::filesystem::path font_path(const std::string& fileName) {
    const std::filesystem::path name(fileName);
    const std::filesystem::path normal = name.lexically_normal();
    // Normalising resolves the ".." parts before the check: "a/../../x.ttf" becomes "../x.ttf",
    // whose first element is "..", so it is refused. "a/../b.ttf" becomes "b.ttf" and passes.
    // has_root_path also catches names that carry a drive or root.
    const bool leaves = name.has_root_path() || (!normal.empty() && *normal.begin() == "..");
    if (fileName.find('\0') != std::string::npos) {
        throw std::runtime_error("the font file name has a NUL byte");
    }
    if (leaves) {
        throw std::runtime_error(
            fmt::format("the font file {} is not in the resource folder", fileName));
    }
    // The name is joined as given, not in its normalised form. Only the refusal above depends on
    // normalising.
    return get_resource_directory() / name;
}

} // namespace

// The members are initialised in their declared order. self_ is made here so that the context's
// callbacks can hold a weak reference to it.
Graphics::Graphics(std::shared_ptr<GraphicsDriver> driver,
                   std::shared_ptr<graphics_context> context)
    : instance_(++CNT), context_(std::move(context)), driver_(std::move(driver)),
      self_(std::make_shared<Graphics*>(this)) {
    // Without a context, width_ and height_ stay 0, so the viewport and scissor start as 0 by 0.
    if (context_) {
        // The context may outlive this object (a picture box makes a Graphics per paint over
        // one context): the handlers reach this object only while it lives.
        std::weak_ptr<Graphics*> self = self_;
        // Assigning the callbacks replaces any handlers set earlier on the same context. Only the
        // newest Graphics over a context hears its resizes. An older one that has died is skipped
        // because its weak pointer no longer locks.
        context_->resize_callback = [self](int w, int h) {
            if (auto g = self.lock()) {
                (*g)->adoptSize(w, h);
            }
        };
        context_->aux_callback = [self](int a, int b) {
            if (auto g = self.lock(); g && (*g)->onContextNotify) {
                (*g)->onContextNotify(a, b);
            }
        };
        width_ = context_->width();
        height_ = context_->height();
    }
    // viewport_ and scissorBox_ keep x, y, width and height in the Rect's left, top, right and
    // bottom fields.
    viewport_ = {0, 0, width_, height_};
    scissorBox_ = {0, 0, width_, height_};
    // Sends the driver the same state as the member defaults: white, opaque, blend_ and filter_.
    // The transform is not sent here, because every draw call sends it.
    if (driver_) {
        driver_->setViewport(0, 0, width_, height_);
        driver_->setScissor(0, 0, width_, height_);
        driver_->setColor(255.0f, 255.0f, 255.0f);
        driver_->setAlpha(1.0f);
        driver_->setBlend(blend_);
        driver_->setFilter(filter_);
    }
}

Graphics::~Graphics() {
    // Fonts own page images of the driver: release them while the driver is still held.
    font_ = nullptr;
    fonts_.clear();
    transientFonts_.clear();
}

// Scissor and viewport are both reset to the whole target at the origin, so any clip set earlier
// is lost. onResize runs only after the driver already has the new size.
void Graphics::adoptSize(int width, int height) {
    width_ = width;
    height_ = height;
    setScissor(0, 0, width, height);
    setViewport(0, 0, width, height);
    if (onResize) {
        onResize(width, height);
    }
}

// A missing driver gives false here.
bool Graphics::isValid() const {
    return driver_ && driver_->isValid();
}

// Turns the stored width and height into edges: the box {10, 20, 100, 50} gives {10, 20, 110, 70}.
Rect Graphics::scissor() const {
    return {scissorBox_.left, scissorBox_.top, scissorBox_.left + scissorBox_.right,
            scissorBox_.top + scissorBox_.bottom};
}

std::string Graphics::deviceName() const {
    return driver_->deviceName();
}

std::shared_ptr<Image> Graphics::createImage(int width, int height, PixelFormat format,
                                             TextureFlags flags) {
    return driver_->createImage(width, height, format, flags);
}

std::unique_ptr<Image> Graphics::createImage_unique(int width, int height, PixelFormat format,
                                                    TextureFlags flags) {
    return driver_->createImage_unique(width, height, format, flags);
}

// The name is taken relative to the resource folder.
std::shared_ptr<Image> Graphics::loadImage(const std::wstring& fileName) {
    const std::filesystem::path path = get_resource_directory() / std::filesystem::path(fileName);
    if (!std::filesystem::exists(path)) {
        throw std::runtime_error("File does not exist: " + path.string());
    }
    DecodedImage decoded = decode_image_file_bgra(path);
    // An empty pixel buffer is how a failed decode shows. The size fields are not consulted for
    // this.
    if (decoded.pixels.empty()) {
        throw std::runtime_error("Graphics::loadImage: cannot decode " + path.string());
    }
    std::shared_ptr<Image> image =
        driver_->createImage(decoded.width, decoded.height, PixelFormat::RGB32, TX_DEFAULT);
    if (image) {
        // Rows are tightly packed at 4 bytes per pixel: an image 640 wide has 2560 bytes per line.
        // When the driver returns a null image, that null is returned without an exception.
        image->updateContent(decoded.pixels.data(), decoded.width, decoded.height,
                             decoded.width * 4, PixelFormat::RGB32, 0);
    }
    return image;
}

void Graphics::setTarget(Image* image) {
    if (image && image->getFlags() != TX_RENDERTARGET) {
        throw std::runtime_error("Graphics::setTarget: Image is not TX_RENDERTARGET.");
    }
    target_ = image;
    driver_->setTarget(image);
}

void Graphics::setViewport(int x, int y, int width, int height) {
    viewport_ = {x, y, width, height};
    driver_->setViewport(x, y, width, height);
}

void Graphics::setScissor(int x, int y, int width, int height) {
    scissorBox_ = {x, y, width, height};
    driver_->setScissor(x, y, width, height);
}

void Graphics::setBlend(BlendMode mode) {
    blend_ = mode;
    driver_->setBlend(mode);
}

void Graphics::setFilter(FilterMode mode) {
    filter_ = mode;
    driver_->setFilter(mode);
}

void Graphics::setAlpha(float alpha) {
    color_.a = alpha_byte(alpha);
    driver_->setAlpha(alpha);
}

void Graphics::setColor(float red, float green, float blue) {
    color_.r = channel_byte(red);
    color_.g = channel_byte(green);
    color_.b = channel_byte(blue);
    driver_->setColor(red, green, blue);
}

// The bytes go to the driver as 0 to 255 floats. Alpha is scaled to 0 to 1: a = 128 gives about
// 0.502.
void Graphics::setColor(Color color) {
    color_ = color;
    driver_->setColor(color.r, color.g, color.b);
    driver_->setAlpha(static_cast<float>(color.a) / 255.0f);
}

// The cast keeps the bits of a negative int: -1 becomes 0xFFFFFFFF, which is opaque white.
void Graphics::setColor(int argb) {
    setColor(Color::fromInt(static_cast<std::uint32_t>(argb)));
}

void Graphics::clear(Color color) {
    driver_->clear(color.r, color.g, color.b);
}

void Graphics::clear(int red, int green, int blue) {
    driver_->clear(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
}

void Graphics::clear(float red, float green, float blue) {
    driver_->clear(red, green, blue);
}

void Graphics::flush() {
    driver_->flush();
}

void Graphics::flip() {
    driver_->flip();
}

// translate, rotate and scale only change transform_. That is why each draw call hands the matrix
// to the driver first.
void Graphics::drawLine(float x1, float y1, float x2, float y2) {
    driver_->setMatrix(transform_);
    driver_->drawLine(x1, y1, x2, y2, lineWidth_);
}

void Graphics::drawRectangle(float x, float y, float width, float height) {
    driver_->setMatrix(transform_);
    driver_->drawRectangle(x, y, width, height);
}

void Graphics::drawRectangle(int x, int y, int width, int height) {
    drawRectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                  static_cast<float>(height));
}

void Graphics::drawRectangle(Rect rect) {
    // Turns the Rect's edges into a size: {10, 20, 110, 70} draws 100 by 50 at (10, 20).
    drawRectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Subtracting the handle puts it on (x, y): a handle of (8, 8) drawn at (100, 50) puts the
// top-left corner at (92, 42). Each image draw ends with a flush of the driver's batch.
void Graphics::drawImage(const Image& image, float x, float y) {
    const Vec2<float> h = image.handle();
    driver_->setMatrix(transform_);
    driver_->drawImage(&image, x - h.x, y - h.y);
    driver_->flush();
}

void Graphics::drawImage(const Image& image, float x, float y, float srcX, float srcY,
                         float srcWidth, float srcHeight) {
    const Vec2<float> h = image.handle();
    driver_->setMatrix(transform_);
    driver_->drawImage(&image, x - h.x, y - h.y, srcX, srcY, srcWidth, srcHeight);
    driver_->flush();
}

// The steps apply in reverse to the image's points. The handle is first moved to the origin, then
// the image is scaled, turned and moved to (x, y), so the handle is the pivot. After popTransform
// the driver still holds the turned matrix until the next draw call sends transform_ again.
void Graphics::drawImage(const Image& image, float x, float y, float scaleX, float scaleY,
                         float angle) {
    pushTransform();
    transform_.translate(x, y);
    transform_.rotate(angle);
    transform_.scale(scaleX, scaleY);
    const Vec2<float> h = image.handle();
    transform_.translate(-h.x, -h.y);
    driver_->setMatrix(transform_);
    driver_->drawImage(&image, 0.0f, 0.0f);
    driver_->flush();
    popTransform();
}

void Graphics::drawString(const std::wstring& text, float x, float y) {
    ImageFont* font = font_ ? font_ : defaultFont();
    if (!font) {
        throw std::runtime_error("Invalid font.");
    }
    // A driver that draws whole strings itself gets the font's name and size, and the glyph loop
    // below is skipped.
    if (driver_->customStringRenderingAvailAble()) {
        driver_->drawString(text, x, y, font->name(), static_cast<int>(font->size()));
        return;
    }
    driver_->setMatrix(transform_);
    GraphicsDriver* driver = driver_.get();
    // Rounds the top by adding about a half and truncating: y = 10.5 gives 11, and y = 10.49 gives
    // 10.
    const int top = static_cast<int>(y + 0.5001f);
    for (wchar_t c : text) {
        const Glyph* glyph = font->getGlyph(driver, c);
        if (!glyph) {
            continue;
        }
        if (const Image* page = font->getGlyphPage(driver, glyph)) {
            const Vec2<int> size = page->size();
            const auto w = static_cast<float>(size.x);
            const auto h = static_cast<float>(size.y);
            // Only the drawing position is rounded. x itself adds up the unrounded advances, so
            // fractional advances do not gather rounding error across a line.
            const float left = static_cast<float>(static_cast<int>(x + 0.5001f)) + glyph->offsetX;
            const float glyphTop = static_cast<float>(top) + glyph->offsetY;
            // Texture coordinates run from 0 to 1 over the page. On a 512-pixel-wide page, texLeft
            // 0.25 gives sourceX 128.
            const float sourceX = w * glyph->texLeft;
            const float sourceY = h * glyph->texTop;
            const float sourceWidth = (glyph->texRight - glyph->texLeft) * w;
            const float sourceHeight = (glyph->texBottom - glyph->texTop) * h;
            if (glyph->scale == 1.0f) {
                driver->drawImage(page, left, glyphTop, sourceX, sourceY, sourceWidth,
                                  sourceHeight);
            } else {
                // Rasterised smaller than its size: drawn scaled up about its top-left corner.
                Transform2d scaled = transform_;
                // Translating before scaling makes the glyph grow from its top-left corner. With
                // scale 2, a 16-pixel source region covers 32 pixels.
                scaled.translate(left, glyphTop);
                scaled.scale(glyph->scale, glyph->scale);
                driver->setMatrix(scaled);
                driver->drawImage(page, 0.0f, 0.0f, sourceX, sourceY, sourceWidth, sourceHeight);
                // Puts the plain transform back so that the next glyph is not scaled.
                driver->setMatrix(transform_);
            }
        }
        // A glyph without a page image still moves the pen by its advance. A character with no
        // glyph at all does not move it.
        x += glyph->advance;
    }
}

void Graphics::drawString(const std::wstring& text, int x, int y) {
    drawString(text, static_cast<float>(x), static_cast<float>(y));
}

void Graphics::drawString(const std::wstring& text, Vec2<float> position) {
    drawString(text, position.x, position.y);
}

// The cache holds ownership under key and replaces any earlier entry. If the loader throws,
// nothing is cached.
ImageFont* Graphics::loadFont(const std::string& key, const std::string& fileName, unsigned size) {
    std::shared_ptr<ImageFont> font = fontloader().LoadFont(font_path(fileName).string(), size, 0);
    ImageFont* result = font.get();
    fonts_[key] = std::move(font);
    return result;
}

ImageFont* Graphics::createFont(const std::string& fileName, unsigned size) {
    const std::string key = font_key(fileName, size);
    // Lookup order: the permanent cache, then the transient list, then the file.
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        return it->second.get();
    }
    // A caller keeps what createFont hands out: a transient font asked for now stays for good.
    if (std::shared_ptr<ImageFont> font = usedTransientFont(key)) {
        // usedTransientFont has just moved the entry to the front, so pop_front removes exactly
        // that entry before it joins fonts_.
        transientFonts_.pop_front();
        fonts_[key] = font;
        return font.get();
    }
    try {
        return loadFont(key, fileName, size);
    } catch (const std::exception& e) {
        // When the default font itself fails, the error is rethrown rather than falling back to
        // the same file again.
        if (fileName == default_font_file) {
            throw;
        }
        // An unusable font (missing file, a size the face refuses) must not leave a label or
        // script without text: fall back to the default font at the same size.
        spdlog::error("Graphics::createFont: {}; using {}", e.what(), default_font_file);
        try {
            // This call caches the default font under its own key. The next line stores the same
            // shared_ptr under the requested key: "bad.ttf_24" and "arial.ttf_24" then share one
            // font. A later request for that name hits the cache without another load or log line.
            ImageFont* fallback = createFont(default_font_file, size);
            fonts_[key] = fonts_[font_key(default_font_file, size)];
            return fallback;
        } catch (const std::exception&) {
            // When the fallback fails too, the message passed on is the first failure's, not the
            // fallback's.
            throw std::runtime_error(e.what());
        }
    }
}

ImageFont* Graphics::createTransientFont(const std::string& fileName, unsigned size,
                                         std::string& failure) {
    failure.clear();
    // Pages drawn since the last call count now.
    trimTransientFonts();
    // The key uses the clamped size, so every request above the maximum shares one entry.
    size = std::min(size, ImageFont::max_pixel_size);
    const std::string key = font_key(fileName, size);
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        return it->second.get();
    }
    if (std::shared_ptr<ImageFont> font = usedTransientFont(key)) {
        return font.get();
    }
    std::shared_ptr<ImageFont> font;
    // No file has a longer name; nor is such a name kept in the cache.
    const bool nameFits = fileName.size() <= max_font_name_bytes;
    if (nameFits) {
        try {
            font = fontloader().LoadFont(font_path(fileName).string(), size, 0);
        } catch (const std::exception& e) {
            // As in createFont, the default font's own failure is rethrown instead of recursing.
            if (fileName == default_font_file) {
                throw;
            }
            failure =
                fmt::format("Graphics::createFont: {}; using {}", e.what(), default_font_file);
        }
    } else {
        failure = fmt::format("Graphics::createFont: the font file name of {} bytes is too long; "
                              "using {}",
                              fileName.size(), default_font_file);
    }
    if (!font) {
        // The default font at that size, itself transient unless createFont made it before.
        std::string defaultFailure;
        // Whatever the default font's own load reports is dropped. Only the requested file's
        // reason goes back to the caller.
        ImageFont* fallback = createTransientFont(default_font_file, size, defaultFailure);
        // A name that is too long gets the fallback, but its key is never stored.
        if (!nameFits) {
            return fallback;
        }
        const std::string fallbackKey = font_key(default_font_file, size);
        // The failing key is cached with the fallback's font. A later request with the same name
        // finds it at once and returns an empty failure, so the reason is reported only the first
        // time.
        if (auto it = fonts_.find(fallbackKey); it != fonts_.end()) {
            font = it->second;
        } else {
            font = usedTransientFont(fallbackKey);
        }
    }
    // The pointer is taken before the move. The trim inside keepTransientFont never erases the
    // front entry, because its loop stops before it.
    ImageFont* result = font.get();
    keepTransientFont(key, std::move(font));
    return result;
}

std::shared_ptr<ImageFont> Graphics::usedTransientFont(const std::string& key) {
    const auto it = std::find_if(transientFonts_.begin(), transientFonts_.end(),
                                 [&key](const auto& entry) { return entry.first == key; });
    if (it == transientFonts_.end()) {
        return nullptr;
    }
    // splice relinks the node instead of copying it, so the shared_ptr and any other iterators
    // stay as they are.
    transientFonts_.splice(transientFonts_.begin(), transientFonts_, it);
    return transientFonts_.front().second;
}

void Graphics::keepTransientFont(const std::string& key, std::shared_ptr<ImageFont> font) {
    transientFonts_.emplace_front(key, std::move(font));
    trimTransientFonts();
}

void Graphics::trimTransientFonts() {
    if (transientFonts_.empty()) {
        return;
    }
    // A font shared by two entries (a missing file's fallback) is counted twice: it only goes
    // the sooner.
    std::size_t bytes = 0;
    // The current font's bytes are left out, so skipping it below does not change the total.
    for (const auto& [key, font] : transientFonts_) {
        if (font.get() != font_) {
            bytes += font->pageBytes();
        }
    }
    bool flushed = false;
    // The current font stays: nothing else holds it. So does the one used last.
    for (auto it = transientFonts_.end();
         (transientFonts_.size() > max_transient_fonts || bytes > max_transient_font_bytes) &&
         it != std::next(transientFonts_.begin());) {
        --it;
        if (it->second.get() == font_) {
            continue;
        }
        // Its pages may still be waiting in the driver's batch: it is drawn before they go.
        if (!flushed && driver_) {
            // A single flush before the first erase is enough for every font dropped in this pass.
            driver_->flush();
            flushed = true;
        }
        bytes -= it->second->pageBytes();
        // erase returns the element after the one erased, so the next --it reaches the entry
        // before it.
        it = transientFonts_.erase(it);
    }
}

std::size_t Graphics::fontPageBytes() const {
    // The set counts a font that sits under two keys (a fallback) only once, unlike the trim's
    // total.
    std::set<const ImageFont*> counted;
    std::size_t bytes = 0;
    const auto count = [&](const std::shared_ptr<ImageFont>& font) {
        if (font && counted.insert(font.get()).second) {
            bytes += font->pageBytes();
        }
    };
    for (const auto& [key, font] : fonts_) {
        count(font);
    }
    for (const auto& [key, font] : transientFonts_) {
        count(font);
    }
    return bytes;
}

ImageFont* Graphics::defaultFont() {
    try {
        // The default font goes through createFont, so it is cached for good at size 18. A failure
        // leaves nothing cached, so each later call tries again, logs again and returns null.
        return createFont(default_font_file, default_font_size);
    } catch (const std::exception& e) {
        spdlog::error("Graphics::drawString: no font: {}", e.what());
        return nullptr;
    }
}

void Graphics::pushTransform() {
    stack_.push_back(transform_);
}

void Graphics::popTransform() {
    // Popping with nothing saved resets to the identity instead of failing.
    if (stack_.empty()) {
        transform_ = Transform2d{};
        return;
    }
    transform_ = stack_.back();
    stack_.pop_back();
}

} // namespace zorgx
