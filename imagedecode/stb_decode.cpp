// The formats left to stb_image (BMP, TGA, GIF, PSD, HDR, PIC). stb reads through callbacks
// over the bytes in memory, which stop at their end and note when the decoder wanted more (a
// cut file, whose missing part stb would otherwise fill with zeros). Header fields that stb
// would take into signed arithmetic unchecked are checked first.

#include "imagedecode/decoders.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

// The decoder is private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_PNG
#define STBI_NO_JPEG
#define STBI_NO_PNM
#define STBI_NO_LINEAR
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace imagedecode::detail {

namespace {

// The decoder's view of the bytes: reads stop at the end, skips past it are clamped.
struct memory_reader {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    bool wanted_past_end = false;

    static int read(void* user, char* data, int size) {
        auto* self = static_cast<memory_reader*>(user);
        if (size <= 0) {
            return 0;
        }
        const std::size_t left = self->bytes.size() - self->pos;
        // stb asks for whole blocks; only a read with nothing left means it wanted more.
        if (left == 0) {
            self->wanted_past_end = true;
        }
        const std::size_t n = std::min(left, static_cast<std::size_t>(size));
        std::memcpy(data, self->bytes.data() + self->pos, n);
        self->pos += n;
        return static_cast<int>(n);
    }

    static void skip(void* user, int n) {
        auto* self = static_cast<memory_reader*>(user);
        const std::size_t left = self->bytes.size() - self->pos;
        // stb never skips backwards through the callback; a negative count ends the data.
        if (n < 0 || static_cast<std::size_t>(n) > left) {
            self->pos = self->bytes.size();
            self->wanted_past_end = true;
            return;
        }
        self->pos += static_cast<std::size_t>(n);
    }

    static int eof(void* user) {
        auto* self = static_cast<memory_reader*>(user);
        return self->pos >= self->bytes.size();
    }
};

constexpr stbi_io_callbacks callbacks{&memory_reader::read, &memory_reader::skip,
                                      &memory_reader::eof};

std::uint32_t le16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}

std::uint32_t le32(const std::uint8_t* p) {
    return le16(p) | (le16(p + 2) << 16);
}

// The fields of a BMP header that stb uses before it checks them. Sets result on failure.
bool check_bmp_header(std::span<const std::uint8_t> bytes, decode_result& result) {
    constexpr std::size_t file_header = 14;
    if (bytes.size() < file_header + 4) {
        result = fail(failure::truncated, "bad BMP header");
        return false;
    }
    const std::uint32_t info_size = le32(bytes.data() + file_header);
    if (info_size != 12 && info_size != 40 && info_size != 56 && info_size != 108 &&
        info_size != 124) {
        result = fail(failure::undecodable, "unknown BMP header");
        return false;
    }
    if (bytes.size() < file_header + info_size) {
        result = fail(failure::truncated, "bad BMP header");
        return false;
    }
    const std::uint8_t* info = bytes.data() + file_header;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (info_size == 12) {
        width = le16(info + 4);
        height = le16(info + 6);
    } else {
        width = static_cast<std::int32_t>(le32(info + 4));
        height = static_cast<std::int32_t>(le32(info + 8));
    }
    // A negative height means top-down lines; its magnitude must fit an int.
    if (width <= 0 || height == 0 || height == INT_MIN) {
        result = fail(failure::undecodable, "bad BMP size");
        return false;
    }
    return true;
}

struct stbi_releaser {
    void operator()(stbi_uc* data) const { stbi_image_free(data); }
};

std::string stb_reason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "";
}

} // namespace

decode_result decode_stb(std::span<const std::uint8_t> bytes, const decode_limits& limits) {
    decode_result result;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M' &&
        !check_bmp_header(bytes, result)) {
        return result;
    }

    int w = 0;
    int h = 0;
    int channels = 0;
    memory_reader probe{bytes};
    if (!stbi_info_from_callbacks(&callbacks, &probe, &w, &h, &channels)) {
        return fail(probe.wanted_past_end ? failure::truncated : failure::undecodable,
                    stb_reason());
    }
    if (w <= 0 || h <= 0) {
        return fail(failure::undecodable, "no pixels");
    }
    if (refuse_size(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), limits, result)) {
        return result;
    }

    memory_reader reader{bytes};
    w = h = channels = 0;
    // Four channels whatever the file holds.
    std::unique_ptr<stbi_uc, stbi_releaser> decoded(
        stbi_load_from_callbacks(&callbacks, &reader, &w, &h, &channels, 4));
    if (!decoded) {
        return fail(reader.wanted_past_end ? failure::truncated : failure::undecodable,
                    stb_reason());
    }
    if (reader.wanted_past_end) {
        return fail(failure::truncated);
    }
    if (w <= 0 || h <= 0) {
        return fail(failure::undecodable, "no pixels");
    }
    if (refuse_size(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), limits, result)) {
        return result;
    }

    result.image = make_image(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    std::memcpy(result.image.pixels.data(), decoded.get(), result.image.pixels.size());
    return result;
}

} // namespace imagedecode::detail
