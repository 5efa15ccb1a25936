// Decoder of run-length compressed 8-bit Bayer frames, sequential and per-line arrangements, that
// never reads past the stream.

#include "img_filter/rle/rle_compressed.h"

#include "img_filter/fmt_common/fcc_code.h"

namespace img_filter::rle_compressed {

namespace {

// Chooses how decode_token reads V = 254: sequential and per_line_v0 take K = 14 as the raw escape
// and reject K = 1..13 and 15, while per_line rejects 14 and 15 and decodes 1..13 as ordinary
// runs; with K = 0 every arrangement gives the single pixel 254.
enum class arrangement { sequential, per_line, per_line_v0 };

// Nibbles of a stream; callers check positions against `total` before reading.
struct nibble_stream {
    const uint8_t* data;
    int64_t total;

    // An even n takes the low half of byte n / 2 and an odd n the high half: for the byte 0xA3,
    // nib(0) is 3 and nib(1) is 10.
    unsigned nib(int64_t n) const noexcept {
        const uint8_t b = data[n >> 1];
        return (n & 1) ? (b >> 4) : (b & 15u);
    }
    // Reads nibbles n and n + 1, so n + 2 must not exceed total; at an odd n the value straddles
    // two bytes.
    unsigned val8(int64_t n) const noexcept { return nib(n) | (nib(n + 1) << 4); }
};

enum class token_kind { run, raw_escape, malformed };

struct token {
    // The default kind is malformed, so every early return in decode_token reports a malformed
    // token.
    token_kind kind = token_kind::malformed;
    unsigned value = 0;
    int64_t count = 0;   // pixels of the run
    int64_t deltas = -1; // nibble of the first delta; -1 for a single pixel
    int64_t next = 0;    // nibble after the token (for an escape: the first raw value)
};

// Bounds are tested before each read: n + 3 for V and K, n + 5 for the count of K = 15, and next
// for the last delta. Example: K = 3 at n = 10 gives four pixels with deltas at nibbles 13..16 and
// next = 17.
token decode_token(const nibble_stream& s, int64_t n, arrangement mode) noexcept {
    token t;
    if (n < 0 || n + 3 > s.total) {
        return t;
    }
    t.value = s.val8(n);
    const unsigned k = s.nib(n + 2);
    if (k == 0) {
        t.kind = token_kind::run;
        t.count = 1;
        t.next = n + 3;
        return t;
    }
    if (t.value == 254) {
        if (k == 14) {
            if (mode == arrangement::per_line) {
                return t;
            }
            t.kind = token_kind::raw_escape;
            t.next = n + 3;
            return t;
        }
        if (k == 15 || mode != arrangement::per_line) {
            return t;
        }
    }
    if (k == 15) {
        if (n + 5 > s.total) {
            return t;
        }
        // Example: N = 20 gives 21 pixels with deltas at n + 5 .. n + 25 and the next token at n +
        // 26.
        t.count = int64_t(s.val8(n + 3)) + 1;
        t.deltas = n + 5;
    } else {
        t.count = int64_t(k) + 1;
        t.deltas = n + 3;
    }
    t.next = t.deltas + t.count;
    if (t.next > s.total) {
        return t;
    }
    t.kind = token_kind::run;
    return t;
}

// The cast wraps the sum modulo 256, so V = 250 with delta 9 gives 3; a single pixel (deltas -1)
// is V itself.
inline uint8_t pixel(const nibble_stream& s, const token& t, int64_t i) noexcept {
    return static_cast<uint8_t>(t.deltas < 0 ? t.value : t.value + s.nib(t.deltas + i));
}

bool decode_sequential(const img::img_descriptor& dst, const nibble_stream& s) noexcept {
    const int64_t pitch = dst.planes[0].pitch;
    if (dst.dim.cy <= 0 || dst.dim.cx <= 0) {
        return true;
    }
    if (pitch < dst.dim.cx) {
        return false; // the lines must follow each other in memory
    }
    // Padding bytes between cx and pitch are decoded too; example: pitch 64 and cy 10 give 640
    // bytes, cut to 600 when buffer_length is 600.
    int64_t size = pitch * dst.dim.cy;
    if (dst.buffer_length != 0 && dst.buffer_length < size) {
        size = dst.buffer_length;
    }
    uint8_t* out = dst.planes[0].data;
    int64_t o = 0;
    int64_t n = 0;
    while (o < size) {
        const token t = decode_token(s, n, arrangement::sequential);
        if (t.kind == token_kind::malformed) {
            return false;
        }
        if (t.kind == token_kind::raw_escape) {
            // Each remaining byte is an 8-bit value of two nibbles from t.next, which may be odd,
            // so the raw values need not be byte-aligned in the stream.
            const int64_t remaining = size - o;
            if (t.next + 2 * remaining > s.total) {
                return false;
            }
            for (int64_t i = 0; i < remaining; ++i) {
                out[o + i] = static_cast<uint8_t>(s.val8(t.next + 2 * i));
            }
            return true;
        }
        // A run that crosses the end of the buffer fails the frame instead of being cut short.
        if (o + t.count > size) {
            return false;
        }
        for (int64_t i = 0; i < t.count; ++i) {
            out[o + i] = pixel(s, t, i);
        }
        o += t.count;
        n = t.next;
    }
    return true;
}

// Returns 0 for failure; a parity that decoded at least one token returns a position of at least
// 3.
int64_t decode_parity(int first_column, uint8_t* line, int width, const nibble_stream& s,
                      int64_t pos) noexcept {
    int64_t col = first_column;
    while (col < width) {
        const token t = decode_token(s, pos, arrangement::per_line);
        if (t.kind != token_kind::run) {
            return 0;
        }
        // Example: col 0 with count 4 writes columns 0, 2, 4 and 6, and the next run starts at
        // column 8; a run past the last column of this parity fails the line.
        const int64_t last = col + 2 * (t.count - 1);
        if (last > width - 1) {
            return 0;
        }
        for (int64_t i = 0; i < t.count; ++i) {
            line[col + 2 * i] = pixel(s, t, i);
        }
        col = last + 2;
        pos = t.next;
    }
    return pos;
}

bool decode_per_line(const img::img_descriptor& dst, const nibble_stream& s) noexcept {
    if (dst.dim.cy <= 0 || dst.dim.cx <= 0) {
        return true;
    }
    // pos runs on from line to line and from the even to the odd half, so the whole frame is one
    // token sequence.
    int64_t pos = 0;
    for (int y = 0; y < dst.dim.cy; ++y) {
        uint8_t* line = fmt::line_ptr(dst, y);
        pos = decode_parity(0, line, dst.dim.cx, s, pos);
        if (pos == 0) {
            return false;
        }
        pos = decode_parity(1, line, dst.dim.cx, s, pos);
        if (pos == 0) {
            return false;
        }
    }
    return true;
}

// Raw values for the rest of the image in the older arrangement, from half `parity` of line `y`
// at pixel `k` on; each line is tested to fit in the stream before it is written.
bool uncompressed_by8_nibble_to_image(const img::img_descriptor& dst, int y, int parity, int64_t k,
                                      const nibble_stream& s, int64_t pos) noexcept {
    const int width = dst.dim.cx;
    // Example: width 5 gives halves of 2 and 3 values; the odd half addresses columns 1, 3 and 5,
    // and column 5 is skipped by the test below.
    const int64_t half[2] = {width / 2, width - width / 2};
    for (; y < dst.dim.cy; ++y) {
        uint8_t* line = fmt::line_ptr(dst, y);
        // Values still owed for this line: the rest of the current half plus, when starting in the
        // even half, the whole odd half. Example: width 6, parity 0, k 1 needs 2 + 3 = 5 values,
        // 10 nibbles.
        int64_t needed = half[parity] - k + (parity == 0 ? half[1] : 0);
        // The test is made line by line, so lines before a short one are already written when
        // false is returned.
        if (pos + 2 * needed > s.total) {
            return false;
        }
        for (; parity < 2; ++parity) {
            for (; k < half[parity]; ++k) {
                const int64_t col = 2 * k + parity;
                const auto v = static_cast<uint8_t>(s.val8(pos));
                pos += 2;
                if (col < width) {
                    line[col] = v;
                }
            }
            k = 0;
        }
        parity = 0;
    }
    return true;
}

bool decode_per_line_v0(const img::img_descriptor& dst, const nibble_stream& s) noexcept {
    const int width = dst.dim.cx;
    if (dst.dim.cy <= 0 || width <= 0) {
        return true;
    }
    const int64_t half[2] = {width / 2, width - width / 2};
    int64_t pos = 0;
    for (int y = 0; y < dst.dim.cy; ++y) {
        uint8_t* line = fmt::line_ptr(dst, y);
        for (int parity = 0; parity < 2; ++parity) {
            int64_t k = 0;
            while (k < half[parity]) {
                const token t = decode_token(s, pos, arrangement::per_line_v0);
                if (t.kind == token_kind::malformed) {
                    return false;
                }
                if (t.kind == token_kind::raw_escape) {
                    // The escape hands the rest of the image, from the current pixel of this half
                    // on, to the raw reader, whose result ends the decode.
                    return uncompressed_by8_nibble_to_image(dst, y, parity, k, s, t.next);
                }
                // A run must end inside its half; it never spills into the other half or the next
                // line.
                if (k + t.count > half[parity]) {
                    return false;
                }
                for (int64_t i = 0; i < t.count; ++i) {
                    const int64_t col = 2 * (k + i) + parity;
                    if (col < width) {
                        line[col] = pixel(s, t, i);
                    }
                }
                k += t.count;
                pos = t.next;
            }
        }
    }
    return true;
}

nibble_stream make_stream(const uint8_t* stream, size_t length) noexcept {
    // A null stream gives zero nibbles, so any non-empty destination fails at its first token.
    return {stream, stream == nullptr ? 0 : static_cast<int64_t>(length) * 2};
}

} // namespace

bool unpack(img::img_descriptor dst, img::img_descriptor src) {
    if (dst.dim.cy <= 0) {
        return true; // nothing to decode, the stream is not read
    }
    const nibble_stream s = make_stream(src.planes[0].data, src.buffer_length);
    if (fmt::code(src) == fmt::fcc("CY60")) {
        return decode_sequential(dst, s);
    }
    return decode_per_line(dst, s);
}

namespace detail {

int64_t decompress_by8_iine_v2(int first_column, uint8_t* line, int width, const uint8_t* stream,
                               int64_t pos, int64_t total_nibbles) noexcept {
    if (stream == nullptr) {
        // A null stream counts as empty, so any token read from it is malformed.
        total_nibbles = 0;
    }
    return decode_parity(first_column, line, width, nibble_stream{stream, total_nibbles}, pos);
}

bool decompress_by8_v1(const img::img_descriptor& dst, const uint8_t* stream,
                       size_t length) noexcept {
    return decode_per_line(dst, make_stream(stream, length));
}

bool decompress_by8_v0(const img::img_descriptor& dst, const uint8_t* stream,
                       size_t length) noexcept {
    return decode_per_line_v0(dst, make_stream(stream, length));
}

} // namespace detail

} // namespace img_filter::rle_compressed
