#pragma once

// The format decoders behind decode_memory. Each takes the whole file in memory and either fills
// the result's picture or sets its failure; none reads outside the bytes it is given.

#include "imagedecode/image_decode.h"

namespace imagedecode::detail {

decode_result decode_png(std::span<const std::uint8_t> bytes, const decode_limits& limits);
decode_result decode_jpeg(std::span<const std::uint8_t> bytes, const decode_limits& limits);
decode_result decode_pnm(std::span<const std::uint8_t> bytes, const decode_limits& limits);
// BMP, TGA, GIF, PSD, HDR and PIC.
decode_result decode_stb(std::span<const std::uint8_t> bytes, const decode_limits& limits);

// A failure result.
decode_result fail(failure error, std::string reason = {});

// True (and the result set to too_large) when width x height is beyond the limit; width and
// height as the header gives them.
bool refuse_size(std::uint64_t width, std::uint64_t height, const decode_limits& limits,
                 decode_result& result);

// A picture of width x height with every byte zero, ready to be filled.
rgba_image make_image(std::uint32_t width, std::uint32_t height);

} // namespace imagedecode::detail
