#pragma once

// Per-sample readers of the packed 10- and 12-bit layouts, shared by the unpack kernels, the
// tone-mapping statistics and the auto algorithms' sampling. Each takes a line pointer and a
// sample index:
//   calc_fcc10_to_fcc16, calc_fcc12_to_fcc16, calc_fcc10_packed_mipi_to_fcc16,
//   calc_fcc12_packed_to_fcc16, calc_fcc12_mipi_to_fcc16, calc_fcc10_spacked_to_fcc16,
//   calc_fcc12_spacked_to_fcc16 return the 16-bit top-aligned sample;
//   calc_fcc10_spacked_to_fcc8, calc_fcc12_spacked_to_fcc8 return its upper 8 bits;
//   read_sample16<L>, read_sample8<L> read a sample of layout L, and layout_group_samples,
//   layout_group_bytes, layout_line_bytes give the sizes of a layout.
// A reader touches the bytes of its sample's group only; for a partial group at the end of a
// line that may lie past the line, so callers reading the last samples of odd-sized lines
// should use the line converters (convert_line_tail) instead.
//
// Include this only in portable code: the instruction-set files include the rules
// (packed_sample_rules.h) in their own namespace.

#include "img_filter/fmt_common/packed_layout.h"

#include <cstdint>
#include <cstring>

namespace img_filter::packed_samples {
#include "img_filter/fmt_common/packed_sample_rules.h"
} // namespace img_filter::packed_samples
