// JPEG through libjpeg-turbo's TurboJPEG interface. The header is read (and the size checked)
// before the pixels are allocated; progressive files are limited in their number of scans.

#include "imagedecode/decoders.h"

#include <turbojpeg.h>

#include <memory>

namespace imagedecode::detail {

namespace {

struct handle_releaser {
    void operator()(void* handle) const { tjDestroy(handle); }
};

std::string last_error(tjhandle handle) {
    return tjGetErrorStr2(handle);
}

// A complete file holds the end-of-image marker; a failure of one without it is a cut file.
bool has_end_marker(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = bytes.size(); i >= 2; --i) {
        if (bytes[i - 2] == 0xff && bytes[i - 1] == 0xd9) {
            return true;
        }
    }
    return false;
}

failure failure_of(std::span<const std::uint8_t> bytes) {
    return has_end_marker(bytes) ? failure::undecodable : failure::truncated;
}

} // namespace

decode_result decode_jpeg(std::span<const std::uint8_t> bytes, const decode_limits& limits) {
    std::unique_ptr<void, handle_releaser> handle(tjInitDecompress());
    if (!handle) {
        return fail(failure::undecodable, tjGetErrorStr2(nullptr));
    }
    tjhandle tj = handle.get();

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    const auto size = static_cast<unsigned long>(bytes.size());
    if (tjDecompressHeader3(tj, bytes.data(), size, &width, &height, &subsampling, &colorspace) !=
        0) {
        return fail(failure_of(bytes), last_error(tj));
    }
    decode_result result;
    if (width <= 0 || height <= 0) {
        return fail(failure_of(bytes), "no frame header");
    }
    if (refuse_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), limits,
                    result)) {
        return result;
    }

    result.image =
        make_image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    // Unlimited scans of a progressive file can keep the decoder busy for minutes.
    const int flags = TJFLAG_LIMITSCANS;
    if (tjDecompress2(tj, bytes.data(), size, result.image.pixels.data(), width, width * 4, height,
                      TJPF_RGBA, flags) != 0) {
        const std::string reason = last_error(tj);
        if (tjGetErrorCode(tj) != TJERR_WARNING) {
            return fail(failure_of(bytes), reason);
        }
        // The decoder fills what the file does not hold; a cut file is still refused.
        if (reason.find("Premature end") != std::string::npos) {
            return fail(failure::truncated, reason);
        }
        // Other warnings (a corrupt marker it could skip, say) leave a usable picture.
    }
    return result;
}

} // namespace imagedecode::detail
