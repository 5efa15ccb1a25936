#pragma once

// Per-sample readers of the packed 10- and 12-bit layouts (see fcc1x_packed.h), each taking
// a line pointer and a sample index:
//   calc_fcc10_to_fcc16, calc_fcc12_to_fcc16, calc_fcc10_packed_mipi_to_fcc16,
//   calc_fcc12_packed_to_fcc16, calc_fcc12_mipi_to_fcc16, calc_fcc10_spacked_to_fcc16,
//   calc_fcc12_spacked_to_fcc16 return the 16-bit top-aligned sample;
//   calc_fcc10_spacked_to_fcc8, calc_fcc12_spacked_to_fcc8 return its upper 8 bits.
// A reader touches the bytes of its sample's group only; for a partial group at the end of a
// line that may lie past the line, so callers reading the last samples of odd-sized lines
// should use the line converters (convert_line_tail) instead.
//
// Include this only in portable code: the instruction-set files include the rules in their
// own namespace.

#include "img_filter/unpack/fcc1x_packed.h"

#include <cstdint>
#include <cstring>

namespace fcc1x_packed_internal {
using img_filter::transform::fcc1x_packed::packed_layout;
#include "img_filter/unpack/fcc1x_packed_rules-inl.h"
} // namespace fcc1x_packed_internal
