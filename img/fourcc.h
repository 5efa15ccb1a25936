#pragma once

// Pixel-format codes of the plug-in and of the kernel libraries: the code itself, its bits per
// pixel, its plane count and the layout of its planes.

#include <array>
#include <cstdint>
#include <string_view>

namespace img {

// Four ASCII characters in memory order: the first character is the lowest byte.
constexpr std::uint32_t make_fourcc_value(char a, char b, char c, char d) noexcept {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

// Every code of the system. Codes that end in a space drop it in the enumerator name
// ("Y16 " is fourcc::Y16). Any other 32-bit value is a valid, unknown code.
enum class fourcc : std::uint32_t {
    none = 0,

    Y800 = make_fourcc_value('Y', '8', '0', '0'),
    Y10 = make_fourcc_value('Y', '1', '0', ' '),
    Y12 = make_fourcc_value('Y', '1', '2', ' '),
    Y16 = make_fourcc_value('Y', '1', '6', ' '),
    MONf = make_fourcc_value('M', 'O', 'N', 'f'),
    Y10P = make_fourcc_value('Y', '1', '0', 'P'),
    Y12P = make_fourcc_value('Y', '1', '2', 'P'),
    Y1DP = make_fourcc_value('Y', '1', 'D', 'P'),
    Y10p = make_fourcc_value('Y', '1', '0', 'p'),
    Y12p = make_fourcc_value('Y', '1', '2', 'p'),

    PWL1 = make_fourcc_value('P', 'W', 'L', '1'),
    PWL2 = make_fourcc_value('P', 'W', 'L', '2'),
    PWL3 = make_fourcc_value('P', 'W', 'L', '3'),
    MJPG = make_fourcc_value('M', 'J', 'P', 'G'),

    YUY2 = make_fourcc_value('Y', 'U', 'Y', '2'),
    UYVY = make_fourcc_value('U', 'Y', 'V', 'Y'),
    Y411 = make_fourcc_value('Y', '4', '1', '1'),
    IYU1 = make_fourcc_value('I', 'Y', 'U', '1'),
    IYU2 = make_fourcc_value('I', 'Y', 'U', '2'),
    I420 = make_fourcc_value('I', '4', '2', '0'),
    YV12 = make_fourcc_value('Y', 'V', '1', '2'),
    NV12 = make_fourcc_value('N', 'V', '1', '2'),
    YU8p = make_fourcc_value('Y', 'U', '8', 'p'),
    YUGp = make_fourcc_value('Y', 'U', 'G', 'p'),
    YUfp = make_fourcc_value('Y', 'U', 'f', 'p'),

    BGR3 = make_fourcc_value('B', 'G', 'R', '3'),
    BGR4 = make_fourcc_value('B', 'G', 'R', '4'),
    RGB6 = make_fourcc_value('R', 'G', 'B', '6'),
    BGrf = make_fourcc_value('B', 'G', 'r', 'f'),
    HSV3 = make_fourcc_value('H', 'S', 'V', '3'),
    HSV4 = make_fourcc_value('H', 'S', 'V', '4'),

    RAW1 = make_fourcc_value('R', 'A', 'W', '1'),
    RAW2 = make_fourcc_value('R', 'A', 'W', '2'),
    RAW3 = make_fourcc_value('R', 'A', 'W', '3'),
    RAW4 = make_fourcc_value('R', 'A', 'W', '4'),
    RAWf = make_fourcc_value('R', 'A', 'W', 'f'),

    P180 = make_fourcc_value('P', '1', '8', '0'),
    P280 = make_fourcc_value('P', '2', '8', '0'),
    P116 = make_fourcc_value('P', '1', '1', '6'),
    P216 = make_fourcc_value('P', '2', '1', '6'),
    P1CP = make_fourcc_value('P', '1', 'C', 'P'),
    P2CP = make_fourcc_value('P', '2', 'C', 'P'),
    P1Cp = make_fourcc_value('P', '1', 'C', 'p'),
    P2Cp = make_fourcc_value('P', '2', 'C', 'p'),
    PPM1 = make_fourcc_value('P', 'P', 'M', '1'),
    PPM2 = make_fourcc_value('P', 'P', 'M', '2'),
    PPB1 = make_fourcc_value('P', 'P', 'B', '1'),
    PPB2 = make_fourcc_value('P', 'P', 'B', '2'),
    ADI1 = make_fourcc_value('A', 'D', 'I', '1'),
    ADI2 = make_fourcc_value('A', 'D', 'I', '2'),
    ADC1 = make_fourcc_value('A', 'D', 'C', '1'),
    ADC2 = make_fourcc_value('A', 'D', 'C', '2'),
    ADp1 = make_fourcc_value('A', 'D', 'p', '1'),
    ADp2 = make_fourcc_value('A', 'D', 'p', '2'),

    // Bayer, colour order of the first two lines: RGGB, GRBG, GBRG, BGGR.
    RGGB = make_fourcc_value('R', 'G', 'G', 'B'),
    GRBG = make_fourcc_value('G', 'R', 'B', 'G'),
    GBRG = make_fourcc_value('G', 'B', 'R', 'G'),
    BA81 = make_fourcc_value('B', 'A', '8', '1'),
    RG10 = make_fourcc_value('R', 'G', '1', '0'),
    BA10 = make_fourcc_value('B', 'A', '1', '0'),
    GB10 = make_fourcc_value('G', 'B', '1', '0'),
    BG10 = make_fourcc_value('B', 'G', '1', '0'),
    RG12 = make_fourcc_value('R', 'G', '1', '2'),
    BA12 = make_fourcc_value('B', 'A', '1', '2'),
    GB12 = make_fourcc_value('G', 'B', '1', '2'),
    BG12 = make_fourcc_value('B', 'G', '1', '2'),
    RG16 = make_fourcc_value('R', 'G', '1', '6'),
    BA16 = make_fourcc_value('B', 'A', '1', '6'),
    GB16 = make_fourcc_value('G', 'B', '1', '6'),
    BG16 = make_fourcc_value('B', 'G', '1', '6'),
    RGAP = make_fourcc_value('R', 'G', 'A', 'P'),
    GRAP = make_fourcc_value('G', 'R', 'A', 'P'),
    GBAP = make_fourcc_value('G', 'B', 'A', 'P'),
    BGAP = make_fourcc_value('B', 'G', 'A', 'P'),
    RGAp = make_fourcc_value('R', 'G', 'A', 'p'),
    GRAp = make_fourcc_value('G', 'R', 'A', 'p'),
    GBAp = make_fourcc_value('G', 'B', 'A', 'p'),
    BGAp = make_fourcc_value('B', 'G', 'A', 'p'),
    RGCP = make_fourcc_value('R', 'G', 'C', 'P'),
    GRCP = make_fourcc_value('G', 'R', 'C', 'P'),
    GBCP = make_fourcc_value('G', 'B', 'C', 'P'),
    BGCP = make_fourcc_value('B', 'G', 'C', 'P'),
    RGCp = make_fourcc_value('R', 'G', 'C', 'p'),
    GRCp = make_fourcc_value('G', 'R', 'C', 'p'),
    GBCp = make_fourcc_value('G', 'B', 'C', 'p'),
    BGCp = make_fourcc_value('B', 'G', 'C', 'p'),
    RGDP = make_fourcc_value('R', 'G', 'D', 'P'),
    GRDP = make_fourcc_value('G', 'R', 'D', 'P'),
    GBDP = make_fourcc_value('G', 'B', 'D', 'P'),
    BGDP = make_fourcc_value('B', 'G', 'D', 'P'),
    RGf0 = make_fourcc_value('R', 'G', 'f', '0'),
    BAf0 = make_fourcc_value('B', 'A', 'f', '0'),
    GBf0 = make_fourcc_value('G', 'B', 'f', '0'),
    BGf0 = make_fourcc_value('B', 'G', 'f', '0'),

    // Run-length compressed Bayer source; no fixed bits per pixel.
    CY60 = make_fourcc_value('C', 'Y', '6', '0'),
};

constexpr fourcc make_fourcc(char a, char b, char c, char d) noexcept {
    return static_cast<fourcc>(make_fourcc_value(a, b, c, d));
}

// make_fourcc("Y16 ") == fourcc::Y16
constexpr fourcc make_fourcc(const char (&s)[5]) noexcept {
    return make_fourcc(s[0], s[1], s[2], s[3]);
}

constexpr std::uint32_t to_uint(fourcc fcc) noexcept {
    return static_cast<std::uint32_t>(fcc);
}

namespace detail {

struct fourcc_info {
    fourcc fcc;
    int bits_per_pixel;
    std::string_view name;
};

// The table behind get_bits_per_pixel and fcc_to_string.
inline constexpr fourcc_info fourcc_table[] = {
    {fourcc::Y800, 8, "Mono8"},
    {fourcc::Y10, 16, "Mono10"},
    {fourcc::Y12, 16, "Mono12"},
    {fourcc::Y16, 16, "Mono16"},
    {fourcc::MONf, 32, "Mono float"},
    {fourcc::Y10P, 10, "MONO10_MIPI_PACKED"},
    {fourcc::Y12P, 12, "MONO12_PACKED"},
    {fourcc::Y1DP, 12, "MONO12_MIPI_PACKED"},
    {fourcc::Y10p, 10, "MONO10_PACKED"},
    {fourcc::Y12p, 12, "MONO12_SPACKED"},
    {fourcc::PWL1, 12, "PWL RGGB 12-bit mipi-packed"},
    {fourcc::PWL2, 16, "PWL RGGB 16-bit, lowest 12-bit data"},
    {fourcc::PWL3, 16, "PWL RGGB 16-bit, highest 12-bit data"},
    {fourcc::MJPG, 24, "MJPG"},
    {fourcc::YUY2, 16, "YUY2"},
    {fourcc::UYVY, 16, "UYVY"},
    {fourcc::Y411, 12, "Y411"},
    {fourcc::IYU1, 12, "IYU1"},
    {fourcc::IYU2, 24, "IYU2"},
    {fourcc::I420, 12, "I420"},
    {fourcc::YV12, 12, "YV12"},
    {fourcc::NV12, 12, "NV12"},
    {fourcc::YU8p, 24, "YUV8 planar"},
    {fourcc::YUGp, 48, "YUV16 planar"},
    {fourcc::YUfp, 96, "YUV32 planar"},
    {fourcc::BGR3, 24, "BGR24"},
    {fourcc::BGR4, 32, "BGRA32"},
    {fourcc::RGB6, 64, "BGRA64"},
    {fourcc::BGrf, 96, "BGRFloat"},
    {fourcc::HSV3, 24, "HSV24"},
    {fourcc::HSV4, 32, "HSVx32"},
    {fourcc::RAW1, 8, "Raw8"},
    {fourcc::RAW2, 16, "Raw16"},
    {fourcc::RAW3, 24, "Raw24"},
    {fourcc::RAW4, 32, "Raw32"},
    {fourcc::RAWf, 32, "RawFloat"},
    {fourcc::P180, 8, "Polarization Mono8 90 45 135 0"},
    {fourcc::P280, 8, "Polarization Bayer8 90 45 135 0"},
    {fourcc::P116, 16, "Polarization Mono16 90 45 135 0"},
    {fourcc::P216, 16, "Polarization Bayer16 90 45 135 0"},
    {fourcc::P1CP, 12, "Polarization Mono12 packed 90 45 135 0"},
    {fourcc::P2CP, 12, "Polarization Bayer12 packed 90 45 135 0"},
    {fourcc::P1Cp, 12, "Polarization Mono12 spacked 90 45 135 0"},
    {fourcc::P2Cp, 12, "Polarization Bayer12 spacked 90 45 135 0"},
    {fourcc::PPM1, 32, "Polarization Packed8"},
    {fourcc::PPM2, 64, "Polarization Packed16"},
    {fourcc::PPB1, 32, "Polarization Packed8 Bayer BG"},
    {fourcc::PPB2, 64, "Polarization Packed16 Bayer BG"},
    {fourcc::ADI1, 32, "Polarization ADI Mono8"},
    {fourcc::ADI2, 64, "Polarization ADI Mono16"},
    {fourcc::ADC1, 64, "Polarization ADI RGB8"},
    {fourcc::ADC2, 128, "Polarization ADI RGB16"},
    {fourcc::ADp1, 32, "Polarization ADI Mono8 planar"},
    {fourcc::ADp2, 64, "Polarization ADI Mono16 planar"},

    {fourcc::RGGB, 8, "RGGB8"},
    {fourcc::GRBG, 8, "GRBG8"},
    {fourcc::GBRG, 8, "GBRG8"},
    {fourcc::BA81, 8, "BGGR8"},
    {fourcc::RG10, 16, "RGGB10"},
    {fourcc::BA10, 16, "GRBG10"},
    {fourcc::GB10, 16, "GBRG10"},
    {fourcc::BG10, 16, "BGGR10"},
    {fourcc::RG12, 16, "RGGB12"},
    {fourcc::BA12, 16, "GRBG12"},
    {fourcc::GB12, 16, "GBRG12"},
    {fourcc::BG12, 16, "BGGR12"},
    {fourcc::RG16, 16, "RGGB16"},
    {fourcc::BA16, 16, "GRBG16"},
    {fourcc::GB16, 16, "GBRG16"},
    {fourcc::BG16, 16, "BGGR16"},
    {fourcc::RGAP, 10, "RGGB10_MIPI_PACKED"},
    {fourcc::GRAP, 10, "GRBG10_MIPI_PACKED"},
    {fourcc::GBAP, 10, "GBRG10_MIPI_PACKED"},
    {fourcc::BGAP, 10, "BGGR10_MIPI_PACKED"},
    {fourcc::RGAp, 10, "RGGB10_SPACKED"},
    {fourcc::GRAp, 10, "GRBG10_SPACKED"},
    {fourcc::GBAp, 10, "GBRG10_SPACKED"},
    {fourcc::BGAp, 10, "BGGR10_SPACKED"},
    {fourcc::RGCP, 12, "RGGB12_PACKED"},
    {fourcc::GRCP, 12, "GRBG12_PACKED"},
    {fourcc::GBCP, 12, "GBRG12_PACKED"},
    {fourcc::BGCP, 12, "BGGR12_PACKED"},
    {fourcc::RGCp, 12, "RGGB12_SPACKED"},
    {fourcc::GRCp, 12, "GRBG12_SPACKED"},
    {fourcc::GBCp, 12, "GBRG12_SPACKED"},
    {fourcc::BGCp, 12, "BGGR12_SPACKED"},
    {fourcc::RGDP, 12, "RGGB12_MIPI_PACKED"},
    {fourcc::GRDP, 12, "GRBG12_MIPI_PACKED"},
    {fourcc::GBDP, 12, "GBRG12_MIPI_PACKED"},
    {fourcc::BGDP, 12, "BGGR12_MIPI_PACKED"},
    {fourcc::RGf0, 32, "RGGBFloat"},
    {fourcc::BAf0, 32, "GRBGFloat"},
    {fourcc::GBf0, 32, "GBRGFloat"},
    {fourcc::BGf0, 32, "BGGRFloat"},
};

constexpr const fourcc_info* find_fourcc_info(fourcc fcc) noexcept {
    for (const auto& info : fourcc_table) {
        if (info.fcc == fcc) {
            return &info;
        }
    }
    return nullptr;
}

} // namespace detail

// Bits per pixel, summed over all planes of a planar code; 0 for a code the table does not list.
constexpr int get_bits_per_pixel(fourcc fcc) noexcept {
    const auto* info = detail::find_fourcc_info(fcc);
    return info ? info->bits_per_pixel : 0;
}

// 3 for I420, YV12, YU8p, YUGp, YUfp; 4 for ADp1, ADp2; 2 for NV12; else 1.
constexpr int get_plane_count(fourcc fcc) noexcept {
    switch (fcc) {
    case fourcc::I420:
    case fourcc::YV12:
    case fourcc::YU8p:
    case fourcc::YUGp:
    case fourcc::YUfp:
        return 3;
    case fourcc::ADp1:
    case fourcc::ADp2:
        return 4;
    case fourcc::NV12:
        return 2;
    default:
        return 1;
    }
}

constexpr bool is_planar(fourcc fcc) noexcept {
    return get_plane_count(fcc) > 1;
}

// One plane of a format: its own plane format and bits per pixel, and its size relative to the
// image as divisors (1 = full size, 2 = half size) of the width and the height.
struct plane_info {
    fourcc plane_fcc = fourcc::none;
    int bits_per_pixel = 0;
    int hdiv = 0;
    int vdiv = 0;

    constexpr bool used() const noexcept { return hdiv != 0; }
};

using plane_layout = std::array<plane_info, 4>;

// Plane layout of a code; a single-plane code has its own bits and full size in plane 0.
constexpr plane_layout get_plane_layout(fourcc fcc) noexcept {
    switch (fcc) {
    case fourcc::I420:
    case fourcc::YV12:
        return {{{fourcc::Y800, 8, 1, 1}, {fourcc::RAW1, 8, 2, 2}, {fourcc::RAW1, 8, 2, 2}, {}}};
    case fourcc::NV12:
        return {{{fourcc::Y800, 8, 1, 1}, {fourcc::RAW2, 16, 2, 2}, {}, {}}};
    case fourcc::YU8p:
        return {{{fourcc::Y800, 8, 1, 1}, {fourcc::RAW1, 8, 1, 1}, {fourcc::RAW1, 8, 1, 1}, {}}};
    case fourcc::YUGp:
        return {{{fourcc::Y16, 16, 1, 1}, {fourcc::RAW2, 16, 1, 1}, {fourcc::RAW2, 16, 1, 1}, {}}};
    case fourcc::YUfp:
        return {{{fourcc::MONf, 32, 1, 1}, {fourcc::RAW4, 32, 1, 1}, {fourcc::RAW4, 32, 1, 1}, {}}};
    case fourcc::ADp1:
        return {{{fourcc::RAW1, 8, 1, 1},
                 {fourcc::RAW1, 8, 1, 1},
                 {fourcc::RAW1, 8, 1, 1},
                 {fourcc::RAW1, 8, 1, 1}}};
    case fourcc::ADp2:
        return {{{fourcc::RAW2, 16, 1, 1},
                 {fourcc::RAW2, 16, 1, 1},
                 {fourcc::RAW2, 16, 1, 1},
                 {fourcc::RAW2, 16, 1, 1}}};
    default:
        return {{{fcc, get_bits_per_pixel(fcc), 1, 1}, {}, {}, {}}};
    }
}

// Bytes of one line of a plane for an image width: the plane's share of the width times its
// bytes per pixel, rounded half up.
constexpr std::int64_t calc_plane_line_bytes(const plane_info& plane,
                                             std::int64_t image_width) noexcept {
    if (!plane.used()) {
        return 0;
    }
    const std::int64_t bits = image_width * plane.bits_per_pixel;
    return (bits + 4 * plane.hdiv) / (8 * plane.hdiv);
}

// Lines of a plane for an image height (rounded down).
constexpr std::int64_t calc_plane_lines(const plane_info& plane,
                                        std::int64_t image_height) noexcept {
    return plane.used() ? image_height / plane.vdiv : 0;
}

// Bayer codes by sample layout; each group holds the four colour orders.

// One byte per sample.
constexpr bool is_bayer8(fourcc fcc) noexcept {
    return fcc == fourcc::BA81 || fcc == fourcc::RGGB || fcc == fourcc::GRBG || fcc == fourcc::GBRG;
}

// 10 bits in the low bits of a 16-bit word.
constexpr bool is_bayer10(fourcc fcc) noexcept {
    return fcc == fourcc::BA10 || fcc == fourcc::RG10 || fcc == fourcc::GB10 || fcc == fourcc::BG10;
}

// 12 bits in the low bits of a 16-bit word.
constexpr bool is_bayer12(fourcc fcc) noexcept {
    return fcc == fourcc::BA12 || fcc == fourcc::RG12 || fcc == fourcc::GB12 || fcc == fourcc::BG12;
}

// One 16-bit word per sample.
constexpr bool is_bayer16(fourcc fcc) noexcept {
    return fcc == fourcc::BA16 || fcc == fourcc::RG16 || fcc == fourcc::GB16 || fcc == fourcc::BG16;
}

// One float per sample.
constexpr bool is_bayer_float(fourcc fcc) noexcept {
    return fcc == fourcc::BAf0 || fcc == fourcc::RGf0 || fcc == fourcc::GBf0 || fcc == fourcc::BGf0;
}

// 10 bits, MIPI packed: four samples in five bytes.
constexpr bool is_bayer10_mipi_packed(fourcc fcc) noexcept {
    return fcc == fourcc::RGAP || fcc == fourcc::GRAP || fcc == fourcc::GBAP || fcc == fourcc::BGAP;
}

// 10 bits, packed as a bit stream.
constexpr bool is_bayer10_spacked(fourcc fcc) noexcept {
    return fcc == fourcc::RGAp || fcc == fourcc::GRAp || fcc == fourcc::GBAp || fcc == fourcc::BGAp;
}

// 12 bits, two samples in three bytes.
constexpr bool is_bayer12_packed(fourcc fcc) noexcept {
    return fcc == fourcc::RGCP || fcc == fourcc::GRCP || fcc == fourcc::GBCP || fcc == fourcc::BGCP;
}

// 12 bits, MIPI packed.
constexpr bool is_bayer12_mipi_packed(fourcc fcc) noexcept {
    return fcc == fourcc::RGDP || fcc == fourcc::GRDP || fcc == fourcc::GBDP || fcc == fourcc::BGDP;
}

// 12 bits, packed as a bit stream.
constexpr bool is_bayer12_spacked(fourcc fcc) noexcept {
    return fcc == fourcc::RGCp || fcc == fourcc::GRCp || fcc == fourcc::GBCp || fcc == fourcc::BGCp;
}

// The 20 packed Bayer codes (10 and 12 bit, every packing).
constexpr bool is_bayer_packed(fourcc fcc) noexcept {
    return is_bayer10_mipi_packed(fcc) || is_bayer10_spacked(fcc) || is_bayer12_packed(fcc) ||
           is_bayer12_mipi_packed(fcc) || is_bayer12_spacked(fcc);
}

// The three piecewise-linear compressed RGGB codes "PWL1", "PWL2", "PWL3".
constexpr bool is_pwl_bayer(fourcc fcc) noexcept {
    return fcc == fourcc::PWL1 || fcc == fourcc::PWL2 || fcc == fourcc::PWL3;
}

// Codes with one little-endian 16-bit word per sample, mono or Bayer, whatever the number of
// significant bits (10, 12 or 16).
constexpr bool has_16bit_word_samples(fourcc fcc) noexcept {
    return fcc == fourcc::Y10 || fcc == fourcc::Y12 || fcc == fourcc::Y16 || is_bayer10(fcc) ||
           is_bayer12(fcc) || is_bayer16(fcc);
}

// The bottom-up addressed RGB display formats.
constexpr bool is_rgb_format(fourcc fcc) noexcept {
    return fcc == fourcc::BGR3 || fcc == fourcc::BGR4 || fcc == fourcc::RGB6;
}

// "Y800", "Y10 ", "Y12 ", "Y16 ", "Y10P", "Y12P", "Y1DP", "Y10p", "Y12p", "MONf".
constexpr bool is_mono_fcc(fourcc fcc) noexcept {
    switch (fcc) {
    case fourcc::Y800:
    case fourcc::Y10:
    case fourcc::Y12:
    case fourcc::Y16:
    case fourcc::Y10P:
    case fourcc::Y12P:
    case fourcc::Y1DP:
    case fourcc::Y10p:
    case fourcc::Y12p:
    case fourcc::MONf:
        return true;
    default:
        return false;
    }
}

// The YUV codes, packed and planar: their samples are luma and two chroma values (full range,
// 128 the neutral chroma), not red, green and blue.
constexpr bool is_yuv_fcc(fourcc fcc) noexcept {
    switch (fcc) {
    case fourcc::I420:
    case fourcc::Y411:
    case fourcc::IYU1:
    case fourcc::NV12:
    case fourcc::YV12:
    case fourcc::IYU2:
    case fourcc::YUY2:
    case fourcc::UYVY:
    case fourcc::YU8p:
    case fourcc::YUGp:
    case fourcc::YUfp:
        return true;
    default:
        return false;
    }
}

// The eight polarization camera formats.
constexpr bool is_polarization_cam_format(fourcc fcc) noexcept {
    switch (fcc) {
    case fourcc::P180:
    case fourcc::P280:
    case fourcc::P116:
    case fourcc::P216:
    case fourcc::P1CP:
    case fourcc::P2CP:
    case fourcc::P1Cp:
    case fourcc::P2Cp:
        return true;
    default:
        return false;
    }
}

// The 40 Bayer codes (8, 10, 12, 16 bit, float and packed; not the PWL codes).
constexpr bool is_bayer_fcc(fourcc fcc) noexcept {
    return is_bayer8(fcc) || is_bayer10(fcc) || is_bayer12(fcc) || is_bayer16(fcc) ||
           is_bayer_float(fcc) || is_bayer_packed(fcc);
}

} // namespace img
