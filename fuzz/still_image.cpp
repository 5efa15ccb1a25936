// Still images: any bytes through the decoders the still-image source and the toolkit use.

#include "fuzz/fuzz_target.h"
#include "imagedecode/image_decode.h"

#include <cstdlib>

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    // A small limit keeps the fuzzer's memory low; the decoders check it the same way at any size.
    const imagedecode::decode_limits limits{.max_pixels = std::uint64_t{1} << 22};
    const auto result = imagedecode::decode_memory({data, size}, limits);
    if (result.ok() &&
        result.image.pixels.size() != std::size_t{result.image.width} * result.image.height * 4) {
        std::abort();
    }
    return 0;
}
