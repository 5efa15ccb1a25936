// The table of media type and format per fourcc, and the caps helpers built on it.

#include "src/gstovixvarnis/caps_helper.h"

#include "lib/gst-helper/src/gst-helper/gst_helper.h"

#include <algorithm>
#include <array>
#include <map>

namespace img_lib::gst {

namespace {

using img::make_fourcc;

// The media types most rows share; every lookup compares by content, so a caller's own string with
// the same text matches these rows.
constexpr std::string_view raw = "video/x-raw";
constexpr std::string_view bayer = "video/x-bayer";
constexpr std::string_view zor = "video/zor";

// Rows in search order: each lookup walks from the top and stops at its first match, so of two
// rows with the same fourcc, or the same media type and format, only the earlier is ever found.
// The declared size must follow the row count: more rows fail to compile, fewer leave default rows
// with empty views at the end. The "image/jpeg" row is the only one with an empty format.
constexpr std::array<ovix_gst_caps_info, 78> table = {{
    {make_fourcc("BGR4"), raw, "BGRx"},
    {make_fourcc("BGR3"), raw, "BGR"},
    {make_fourcc("RGB6"), raw, "RGBx64"},
    {make_fourcc("Y800"), raw, "GRAY8"},
    {make_fourcc("Y10 "), raw, "GRAY10"},
    {make_fourcc("Y10p"), raw, "GRAY10sp"},
    {make_fourcc("Y10P"), raw, "GRAY10m"},
    {make_fourcc("Y12 "), raw, "GRAY12"},
    {make_fourcc("Y12P"), raw, "GRAY12p"},
    {make_fourcc("Y12p"), raw, "GRAY12sp"},
    {make_fourcc("Y1DP"), raw, "GRAY12m"},
    {make_fourcc("Y16 "), raw, "GRAY16_LE"},
    {make_fourcc("GRBG"), bayer, "grbg"},
    {make_fourcc("RGGB"), bayer, "rggb"},
    {make_fourcc("GBRG"), bayer, "gbrg"},
    {make_fourcc("BA81"), bayer, "bggr"},
    {make_fourcc("GB10"), bayer, "gbrg10"},
    {make_fourcc("BG10"), bayer, "bggr10"},
    {make_fourcc("BA10"), bayer, "grbg10"},
    {make_fourcc("RG10"), bayer, "rggb10"},
    {make_fourcc("GBAp"), bayer, "gbrg10sp"},
    {make_fourcc("BGAp"), bayer, "bggr10sp"},
    {make_fourcc("GRAp"), bayer, "grbg10sp"},
    {make_fourcc("RGAp"), bayer, "rggb10sp"},
    {make_fourcc("GBAP"), bayer, "gbrg10m"},
    {make_fourcc("BGAP"), bayer, "bggr10m"},
    {make_fourcc("GRAP"), bayer, "grbg10m"},
    {make_fourcc("RGAP"), bayer, "rggb10m"},
    {make_fourcc("GB12"), bayer, "gbrg12"},
    {make_fourcc("BG12"), bayer, "bggr12"},
    {make_fourcc("BA12"), bayer, "grbg12"},
    {make_fourcc("RG12"), bayer, "rggb12"},
    {make_fourcc("GBCP"), bayer, "gbrg12p"},
    {make_fourcc("BGCP"), bayer, "bggr12p"},
    {make_fourcc("GRCP"), bayer, "grbg12p"},
    {make_fourcc("RGCP"), bayer, "rggb12p"},
    {make_fourcc("GBCp"), bayer, "gbrg12sp"},
    {make_fourcc("BGCp"), bayer, "bggr12sp"},
    {make_fourcc("GRCp"), bayer, "grbg12sp"},
    {make_fourcc("RGCp"), bayer, "rggb12sp"},
    {make_fourcc("GBDP"), bayer, "gbrg12m"},
    {make_fourcc("BGDP"), bayer, "bggr12m"},
    {make_fourcc("GRDP"), bayer, "grbg12m"},
    {make_fourcc("RGDP"), bayer, "rggb12m"},
    {make_fourcc("GB16"), bayer, "gbrg16"},
    {make_fourcc("BG16"), bayer, "bggr16"},
    {make_fourcc("BA16"), bayer, "grbg16"},
    {make_fourcc("RG16"), bayer, "rggb16"},
    {make_fourcc("GBf0"), bayer, "gbrgf"},
    {make_fourcc("BGf0"), bayer, "bggrf"},
    {make_fourcc("BAf0"), bayer, "grbgf"},
    {make_fourcc("RGf0"), bayer, "rggbf"},
    {make_fourcc("YUY2"), raw, "YUY2"},
    {make_fourcc("UYVY"), raw, "UYVY"},
    {make_fourcc("Y411"), raw, "IYU1"},
    {make_fourcc("MJPG"), "image/jpeg", ""},
    {make_fourcc("NV12"), raw, "NV12"},
    {make_fourcc("YV12"), raw, "YV12"},
    {make_fourcc("P180"), raw, "polarized-GRAY8-v0"},
    {make_fourcc("P1CP"), raw, "polarized-GRAY12p-v0"},
    {make_fourcc("P1Cp"), raw, "polarized-GRAY12sp-v0"},
    {make_fourcc("P116"), raw, "polarized-GRAY16-v0"},
    {make_fourcc("P280"), bayer, "polarized-bggr8-v0"},
    {make_fourcc("P2Cp"), bayer, "polarized-bggr12sp-v0"},
    {make_fourcc("P2CP"), bayer, "polarized-bggr12p-v0"},
    {make_fourcc("P216"), bayer, "polarized-bggr16-v0"},
    {make_fourcc("ADI1"), zor, "polarized-ADI-GRAY8"},
    {make_fourcc("ADI2"), zor, "polarized-ADI-GRAY16"},
    {make_fourcc("ADC1"), zor, "polarized-ADI-RGB8"},
    {make_fourcc("ADC2"), zor, "polarized-ADI-RGB16"},
    {make_fourcc("PPM1"), raw, "polarized-packed-GRAY8"},
    {make_fourcc("PPM2"), raw, "polarized-packed-GRAY16"},
    {make_fourcc("PPB1"), bayer, "polarized-packed-bggr8"},
    {make_fourcc("PPB2"), bayer, "polarized-packed-bggr16"},
    {make_fourcc("PWL1"), bayer, "pwl-rggb12m"},
    {make_fourcc("PWL2"), bayer, "pwl-rggb12"},
    {make_fourcc("PWL3"), bayer, "pwl-rggb16H12"},
    {make_fourcc("MONf"), raw, "GREYf"},
}};

// Compares each row's fourcc in integer form; the first row that matches, or null after all 78.
const ovix_gst_caps_info* find_row(std::uint32_t fcc) noexcept {
    for (const auto& row : table) {
        if (img::to_uint(row.fcc) == fcc) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

// The span views the static table itself, so it stays valid for the whole run.
std::span<const ovix_gst_caps_info> caps_table() noexcept {
    return table;
}

// Rows of other media types are skipped, so a format is only looked up within its own media type.
// Traces: ("video/x-raw", "GRAY8") passes the "BGRx", "BGR" and "RGBx64" rows and returns the
// fourcc of the "GRAY8" row; ("video/x-bayer", "GRAY8") reaches the end and gives 0.
std::uint32_t gst_caps_string_to_fourcc(std::string_view media_type,
                                        std::string_view format) noexcept {
    for (const auto& row : table) {
        if (row.media_type != media_type) {
            continue;
        }
        // ("image/jpeg", "") meets the format-less jpeg row first and gives its fourcc, while
        // ("video/x-raw", "") meets the "BGRx" row first and gives 0 without looking further.
        if (format.empty()) {
            // The first row of the media type decides.
            return row.format.empty() ? img::to_uint(row.fcc) : 0;
        }
        // A row without a format accepts any format: ("image/jpeg", "anything") gives the jpeg
        // row's fourcc.
        if (row.format.empty() || row.format == format) {
            return img::to_uint(row.fcc);
        }
    }
    return 0;
}

// The views point into the static table and outlive the call; a fourcc without a row gives both
// empty, which callers test through media_type.
caps_descr fourcc_to_gst_caps_descr(std::uint32_t fcc) noexcept {
    if (const auto* row = find_row(fcc)) {
        return {row->media_type, row->format};
    }
    return {};
}

// Traces: the "Y16 " fourcc gives "video/x-raw,format=(string)GRAY16_LE", the "MJPG" fourcc just
// "image/jpeg", an unknown fourcc "".
std::string fourcc_to_gst_caps_string(std::uint32_t fcc) {
    const auto* row = find_row(fcc);
    if (row == nullptr) {
        return {};
    }
    std::string text(row->media_type);
    if (!row->format.empty()) {
        text += ",format=(string)";
        text += row->format;
    }
    return text;
}

std::string fourcc_to_gst_caps_string(img::fourcc fcc) {
    return fourcc_to_gst_caps_string(img::to_uint(fcc));
}

} // namespace img_lib::gst

namespace gst_helper {

// gst_structure_get_int fails for a missing field or one of another type, such as the ranges of
// unfixed caps; values that are read pass on unchecked, negative ones included.
std::optional<img::dim> get_gst_struct_image_dim(const GstStructure* structure) {
    gint width = 0;
    gint height = 0;
    if (structure == nullptr || !gst_structure_get_int(structure, "width", &width) ||
        !gst_structure_get_int(structure, "height", &height)) {
        return std::nullopt;
    }
    return img::dim{width, height};
}

// The structure's name is the media type; a "format" that is missing or not a single string, a
// list for instance, gives 0, as does one unknown for that media type.
std::uint32_t get_gst_struct_fcc(const GstStructure* structure) {
    if (structure == nullptr) {
        return 0;
    }
    const char* format = gst_structure_get_string(structure, "format");
    if (format == nullptr) {
        return 0;
    }
    return img_lib::gst::gst_caps_string_to_fourcc(gst_structure_get_name(structure), format);
}

// Size is read before the format and both must be present, else the default type with fourcc 0;
// the buffer length is whatever make_img_type works out.
img::img_type get_gst_struct_image_type(const GstStructure* structure) {
    const auto dim = get_gst_struct_image_dim(structure);
    if (!dim) {
        return {};
    }
    const std::uint32_t fcc = get_gst_struct_fcc(structure);
    if (fcc == 0) {
        return {};
    }
    return img::make_img_type(static_cast<img::fourcc>(fcc), *dim);
}

// Only the first structure counts, so caps still holding alternatives are judged by their first.
img::img_type get_img_type_from_fixated_gstcaps(const GstCaps* caps) {
    if (caps == nullptr || gst_caps_get_size(caps) == 0) {
        return {};
    }
    return get_gst_struct_image_type(gst_caps_get_structure(caps, 0));
}

// A zero denominator gives no rate instead of a division; 30000/1001 gives about 29.97.
std::optional<double> get_gst_struct_framerate(const GstStructure* structure) {
    gint num = 0;
    gint den = 0;
    if (structure == nullptr || !gst_structure_get_fraction(structure, "framerate", &num, &den) ||
        den == 0) {
        return std::nullopt;
    }
    return static_cast<double>(num) / static_cast<double>(den);
}

// gst_util_double_to_fraction picks the fraction, 30.0 giving 30/1; the structure must be writable
// and is not checked for null.
void set_gst_struct_framerate(GstStructure* structure, double rate) {
    gint num = 0;
    gint den = 1;
    gst_util_double_to_fraction(rate, &num, &den);
    gst_structure_set(structure, "framerate", GST_TYPE_FRACTION, num, den, nullptr);
}

// Outcomes: no name is logged and gives nothing, as does no "format"; a single string gives its
// fourcc when known; a list or array gives the fourcc of each known string entry, skipping other
// entries and keeping repeats; any other value type gives nothing.
std::vector<img::fourcc> convert_GstStructure_to_fcc_list(const GstStructure* structure) {
    std::vector<img::fourcc> result;
    if (structure == nullptr) {
        return result;
    }
    const char* name = gst_structure_get_name(structure);
    if (name == nullptr || *name == '\0') {
        GST_ERROR("GstStructure with no name");
        return result;
    }
    const GValue* value = gst_structure_get_value(structure, "format");
    if (value == nullptr) {
        return result;
    }
    if (G_VALUE_HOLDS_STRING(value)) {
        const char* format = g_value_get_string(value);
        if (format != nullptr) {
            if (auto fcc = img_lib::gst::gst_caps_string_to_fourcc(name, format); fcc != 0) {
                result.push_back(static_cast<img::fourcc>(fcc));
            }
        }
        return result;
    }
    if (GST_VALUE_HOLDS_LIST(value) || GST_VALUE_HOLDS_ARRAY(value)) {
        for (const GValue* entry : gst_list_or_array_to_GValue_vector(*value)) {
            if (!G_VALUE_HOLDS_STRING(entry) || g_value_get_string(entry) == nullptr) {
                continue;
            }
            if (auto fcc = img_lib::gst::gst_caps_string_to_fourcc(name, g_value_get_string(entry));
                fcc != 0) {
                result.push_back(static_cast<img::fourcc>(fcc));
            }
        }
    }
    return result;
}

// std::find keeps each fourcc once at its first position; a null structure at any index discards
// what was gathered and gives an empty list.
std::vector<img::fourcc> convert_GstCaps_to_fcc_list(const GstCaps* caps) {
    std::vector<img::fourcc> result;
    if (caps == nullptr) {
        return result;
    }
    const guint count = gst_caps_get_size(caps);
    for (guint i = 0; i < count; ++i) {
        const GstStructure* structure = gst_caps_get_structure(caps, i);
        if (structure == nullptr) {
            return {};
        }
        for (auto fcc : convert_GstStructure_to_fcc_list(structure)) {
            if (std::find(result.begin(), result.end(), fcc) == result.end()) {
                result.push_back(fcc);
            }
        }
    }
    return result;
}

// Traces: both formats YUV returns at once, so the peer's colorimetry stays; a YUV partner on the
// output side gets full range; every other pair loses the field, such as Bayer to BGRx, YUV to
// Bayer, or a YUV partner of a non-YUV format on the input side.
void set_partner_colorimetry(GstStructure* partner, img::fourcc from, img::fourcc to, bool output) {
    if (img::is_yuv_fcc(to) && img::is_yuv_fcc(from)) {
        return; // the same samples on both pads
    }
    if (img::is_yuv_fcc(to) && output) {
        gst_structure_set(partner, "colorimetry", G_TYPE_STRING, full_range_yuv_colorimetry,
                          nullptr);
    } else {
        gst_structure_remove_field(partner, "colorimetry");
    }
}

GstCaps* generate_caps_with_dim(const std::vector<img::fourcc>& fccs) {
    // Keyed by media type, so fourccs of one media type share a structure whatever their input
    // order, and structures come out sorted byte-wise; a fourcc given twice is listed twice.
    std::map<std::string, std::vector<std::string_view>> groups;
    for (auto fcc : fccs) {
        const auto descr = img_lib::gst::fourcc_to_gst_caps_descr(img::to_uint(fcc));
        if (descr.media_type.empty()) {
            continue;
        }
        groups[std::string(descr.media_type)].push_back(descr.format);
    }

    GstCaps* caps = gst_caps_new_empty();
    for (const auto& [media_type, formats] : groups) {
        GValue list = G_VALUE_INIT;
        g_value_init(&list, GST_TYPE_LIST);
        for (auto format : formats) {
            GValue entry = G_VALUE_INIT;
            g_value_init(&entry, G_TYPE_STRING);
            // g_value_set_string copies the text, so the temporary string may end with the
            // statement; the list then takes over the entry, so it is not unset.
            g_value_set_string(&entry, std::string(format).c_str());
            gst_value_list_append_and_take_value(&list, &entry);
        }
        GstStructure* structure = gst_structure_new_empty(media_type.c_str());
        gst_structure_take_value(structure, "format", &list);
        gst_structure_set(structure, "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height",
                          GST_TYPE_INT_RANGE, 1, G_MAXINT, nullptr);
        gst_caps_append_structure(caps, structure);
    }
    return caps;
}

} // namespace gst_helper
