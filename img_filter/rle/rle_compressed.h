#pragma once

// Run-length compressed 8-bit Bayer frames: a stream of 4-bit units (nibble n is the low half of
// byte n / 2 when n is even, the high half when n is odd) with runs of small differences.
//
// Token at nibble n: V = the 8-bit value at n (nibble n low, n + 1 high), K = nibble n + 2.
//   K = 0          one pixel V; next token at n + 3
//   K = 1..14      K + 1 pixels V + d (modulo 256), d the nibbles from n + 3; next at n + 4 + K
//   K = 15         N = the 8-bit value at n + 3; N + 1 pixels V + d, d from n + 5; next at n + 6 +
//   N V = 254, K = 14  sequential arrangement: every remaining pixel follows as an 8-bit value;
//                    per-line arrangement: malformed
//   V = 254, K = 15  malformed
//   V = 254, K = 1..13  sequential: malformed; per-line: an ordinary run
// Every token, its deltas and its raw values must lie inside the stream, or the frame is
// malformed; decoding never reads past the stream's end.

#include "img/img_type.h"

#include <cstddef>
#include <cstdint>

namespace img_filter::rle_compressed {

// Expands the frame in `src` (its fourcc, buffer_length and plane 0) into the 8-bit image `dst`.
// Source "CY60": the sequential arrangement, filling height x pitch bytes of the destination in
// memory order. Any other source code: the per-line arrangement, each line sent as its even
// columns followed by its odd columns. True when every pixel was written; false on malformed or
// short input (the destination then holds what was decoded up to the error).
bool unpack(img::img_descriptor dst, img::img_descriptor src);

namespace detail {

// Decodes one parity of one line (first column 0 or 1, every second column after it) starting
// at nibble `pos`; returns the nibble position after it, or 0 when the line is malformed.
int64_t decompress_by8_iine_v2(int first_column, uint8_t* line, int width, const uint8_t* stream,
                               int64_t pos, int64_t total_nibbles) noexcept;

// The per-line arrangement, exactly as unpack decodes it.
bool decompress_by8_v1(const img::img_descriptor& dst, const uint8_t* stream,
                       size_t length) noexcept;

// An older per-line arrangement: width / 2 pixels for the even columns, then the rest for the
// odd columns; V = 254 with K = 14 switches to raw values for the rest of the image, any other
// K with V = 254 is malformed. With an odd width the odd half holds one pixel more than there
// are odd columns; that pixel is decoded but not written.
bool decompress_by8_v0(const img::img_descriptor& dst, const uint8_t* stream,
                       size_t length) noexcept;

} // namespace detail

} // namespace img_filter::rle_compressed
