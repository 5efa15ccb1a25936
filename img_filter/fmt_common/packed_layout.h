#pragma once

// The seven layouts of packed 10- and 12-bit sources (see img_filter/unpack/fcc1x_packed.h for
// the fourccs of each and img_filter/fmt_common/packed_samples.h for the per-sample readers).

namespace img_filter::packed_samples {

enum class packed_layout {
    p10_in16,
    p12_in16,
    p10_mipi,
    p12_packed,
    p12_mipi,
    p10_stream,
    p12_stream
};

} // namespace img_filter::packed_samples
