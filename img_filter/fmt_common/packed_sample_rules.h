// Bit rules of the packed 10- and 12-bit layouts, shared by the portable and the vector code.
//
// No include guard on purpose: this file is included inside a namespace block, once by the
// portable code (namespace img_filter::packed_samples, through packed_samples.h) and once by every
// instruction-set file (inside its own namespace), so that each gets its own copy compiled with its
// own flags. It relies on <cstdint>, <cstring> and the name `packed_layout` being visible.

// Reads a little-endian 16-bit word at byte offset `off`.
inline uint16_t load_le16(const uint8_t* p, int off) noexcept {
    return static_cast<uint16_t>(p[off] | (p[off + 1] << 8));
}

// --- single samples, top-aligned to 16 bits ------------------------------------------------

inline uint16_t calc_fcc10_to_fcc16(const uint8_t* line, int x) noexcept {
    return static_cast<uint16_t>((load_le16(line, 2 * x) & 0x3FF) << 6);
}

inline uint16_t calc_fcc12_to_fcc16(const uint8_t* line, int x) noexcept {
    return static_cast<uint16_t>((load_le16(line, 2 * x) & 0xFFF) << 4);
}

// 4 samples in 5 bytes: bytes 0..3 bits 9..2, byte 4 bits 1..0 of sample k at bits 2k+1..2k.
inline uint16_t calc_fcc10_packed_mipi_to_fcc16(const uint8_t* line, int x) noexcept {
    const uint8_t* g = line + (x / 4) * 5;
    const int k = x % 4;
    const unsigned v = (unsigned(g[k]) << 2) | ((unsigned(g[4]) >> (2 * k)) & 3u);
    return static_cast<uint16_t>(v << 6);
}

// pairs in 3 bytes: byte 0 bits 11..4 of the first, byte 1 low nibbles (first low, second high),
// byte 2 bits 11..4 of the second.
inline uint16_t calc_fcc12_packed_to_fcc16(const uint8_t* line, int x) noexcept {
    const uint8_t* p = line + (x / 2) * 3;
    const unsigned v = (x & 1) ? ((unsigned(p[2]) << 4) | (unsigned(p[1]) >> 4))
                               : ((unsigned(p[0]) << 4) | (unsigned(p[1]) & 0xFu));
    return static_cast<uint16_t>(v << 4);
}

// pairs in 3 bytes: bytes 0 and 1 bits 11..4 of first and second, byte 2 the low nibbles.
inline uint16_t calc_fcc12_mipi_to_fcc16(const uint8_t* line, int x) noexcept {
    const uint8_t* p = line + (x / 2) * 3;
    const unsigned v = (x & 1) ? ((unsigned(p[1]) << 4) | (unsigned(p[2]) >> 4))
                               : ((unsigned(p[0]) << 4) | (unsigned(p[2]) & 0xFu));
    return static_cast<uint16_t>(v << 4);
}

// 4 samples in 5 bytes as a 40-bit little-endian number; sample k is bits 10k..10k+9.
inline uint16_t calc_fcc10_spacked_sample(const uint8_t* line, int x) noexcept {
    const uint8_t* g = line + (x / 4) * 5;
    const int bit = (x % 4) * 10;
    return static_cast<uint16_t>((load_le16(g, bit / 8) >> (bit % 8)) & 0x3FF);
}

// pairs in 3 bytes as a 24-bit little-endian number; first bits 0..11, second bits 12..23.
inline uint16_t calc_fcc12_spacked_sample(const uint8_t* line, int x) noexcept {
    const uint8_t* p = line + (x / 2) * 3;
    const unsigned v = (x & 1) ? ((unsigned(p[1]) >> 4) | (unsigned(p[2]) << 4))
                               : (unsigned(p[0]) | ((unsigned(p[1]) & 0xFu) << 8));
    return static_cast<uint16_t>(v);
}

inline uint16_t calc_fcc10_spacked_to_fcc16(const uint8_t* line, int x) noexcept {
    return static_cast<uint16_t>(calc_fcc10_spacked_sample(line, x) << 6);
}

inline uint16_t calc_fcc12_spacked_to_fcc16(const uint8_t* line, int x) noexcept {
    return static_cast<uint16_t>(calc_fcc12_spacked_sample(line, x) << 4);
}

inline uint8_t calc_fcc10_spacked_to_fcc8(const uint8_t* line, int x) noexcept {
    return static_cast<uint8_t>(calc_fcc10_spacked_sample(line, x) >> 2);
}

inline uint8_t calc_fcc12_spacked_to_fcc8(const uint8_t* line, int x) noexcept {
    return static_cast<uint8_t>(calc_fcc12_spacked_sample(line, x) >> 4);
}

// --- whole lines ---------------------------------------------------------------------------
//
// A line of `width` samples of a packed layout occupies floor(width * bits / 8) bytes. A last
// partial group is decoded as if it were whole, with the bytes beyond the line taken as zero;
// only the line's own samples are written.

inline constexpr int layout_bits(packed_layout l) noexcept {
    switch (l) {
    case packed_layout::p10_in16:
    case packed_layout::p12_in16:
        return 16;
    case packed_layout::p10_mipi:
    case packed_layout::p10_stream:
        return 10;
    default:
        return 12;
    }
}

inline constexpr int layout_group_samples(packed_layout l) noexcept {
    switch (l) {
    case packed_layout::p10_in16:
    case packed_layout::p12_in16:
        return 1;
    case packed_layout::p10_mipi:
    case packed_layout::p10_stream:
        return 4;
    default:
        return 2;
    }
}

inline constexpr int layout_group_bytes(packed_layout l) noexcept {
    return layout_group_samples(l) * layout_bits(l) / 8;
}

inline constexpr int64_t layout_line_bytes(packed_layout l, int width) noexcept {
    return int64_t(width) * layout_bits(l) / 8;
}

template <packed_layout L>
inline uint16_t read_sample16(const uint8_t* line, int x) noexcept {
    if constexpr (L == packed_layout::p10_in16) {
        return calc_fcc10_to_fcc16(line, x);
    } else if constexpr (L == packed_layout::p12_in16) {
        return calc_fcc12_to_fcc16(line, x);
    } else if constexpr (L == packed_layout::p10_mipi) {
        return calc_fcc10_packed_mipi_to_fcc16(line, x);
    } else if constexpr (L == packed_layout::p12_packed) {
        return calc_fcc12_packed_to_fcc16(line, x);
    } else if constexpr (L == packed_layout::p12_mipi) {
        return calc_fcc12_mipi_to_fcc16(line, x);
    } else if constexpr (L == packed_layout::p10_stream) {
        return calc_fcc10_spacked_to_fcc16(line, x);
    } else {
        return calc_fcc12_spacked_to_fcc16(line, x);
    }
}

// The 8-bit result: the upper 8 bits of the sample.
template <packed_layout L>
inline uint8_t read_sample8(const uint8_t* line, int x) noexcept {
    if constexpr (L == packed_layout::p10_in16) {
        return static_cast<uint8_t>((load_le16(line, 2 * x) & 0x3FF) >> 2);
    } else if constexpr (L == packed_layout::p12_in16) {
        return static_cast<uint8_t>((load_le16(line, 2 * x) & 0xFFF) >> 4);
    } else if constexpr (L == packed_layout::p10_mipi) {
        return line[(x / 4) * 5 + x % 4];
    } else if constexpr (L == packed_layout::p12_packed) {
        return line[(x / 2) * 3 + ((x & 1) ? 2 : 0)];
    } else if constexpr (L == packed_layout::p12_mipi) {
        return line[(x / 2) * 3 + (x & 1)];
    } else if constexpr (L == packed_layout::p10_stream) {
        return calc_fcc10_spacked_to_fcc8(line, x);
    } else {
        return calc_fcc12_spacked_to_fcc8(line, x);
    }
}

// Converts samples [x_begin, width) of one line; x_begin must start a group. Whole groups are
// read in place, a partial last group through a zero-padded copy.
template <packed_layout L, typename TDst>
inline void convert_line_tail(TDst* dst, const uint8_t* src, int x_begin, int width) noexcept {
    constexpr int gs = layout_group_samples(L);
    constexpr int gb = layout_group_bytes(L);
    const int full_end = (width / gs) * gs;
    for (int x = x_begin; x < full_end; ++x) {
        if constexpr (sizeof(TDst) == 2) {
            dst[x] = read_sample16<L>(src, x);
        } else {
            dst[x] = read_sample8<L>(src, x);
        }
    }
    if (full_end < width && full_end >= x_begin) {
        uint8_t group[gb] = {};
        const int64_t first = int64_t(full_end / gs) * gb;
        const int64_t avail = layout_line_bytes(L, width) - first;
        std::memcpy(group, src + first, size_t(avail < gb ? avail : gb));
        for (int x = full_end; x < width; ++x) {
            if constexpr (sizeof(TDst) == 2) {
                dst[x] = read_sample16<L>(group, x - full_end);
            } else {
                dst[x] = read_sample8<L>(group, x - full_end);
            }
        }
    }
}
