#pragma once

// Tone mapping: the per-frame factors smoothed across frames, the power tables built from them
// and the kernels that apply them in place to mono and Bayer images.

#include "img/img_type.h"

#include <cstdint>

// Tone mapping with the photoreceptor model: a sample of normalised value L becomes
// V = L / (L + sigma(La)), sigma taken from a power table over the local luminance La, and V
// is then stretched so that the smoothed minimum and maximum of the frame map to 0 and 1.
//
// The factors are computed once per frame from the whole image (calc_tonemapping_factors),
// smoothed across frames in the stream's context; the kernels apply them in place.

namespace img_filter::tonemapping {

struct tonemapping_factors {
    float intensity;         // clamped to [-8, 8]; the table's scale is exp(-intensity)
    float global_brightness; // clamped to [0, 1]: weight of the frame mean against La
    float adaptation_level;  // normalised mean of the frame
    float contrast_power;    // exponent of the table
    float scale;             // 1 / (max - min) of the smoothed range of V
    float offset;            // -min / (max - min)
};

namespace detail {

// One row of the 8-bit Bayer table: output byte for each luminance column.
struct pow_table_color8_lum_lut {
    uint8_t lum[256];
};

enum precalc_kind : int {
    precalc_mono8 = 0,
    precalc_mono16 = 1,
    precalc_color8 = 2,
    precalc_color16 = 3
};

struct pow_lookup_table {
    // The four inputs `table` was built for.
    float intensity;
    float global_brightness;
    float adaptation_level;
    float contrast_power;
    // Entry k (1..65536): sigma at La = k / 65535; entry 0 repeats entry 1.
    float table[65537];
    // One area shared by the derived tables (65536 floats, 256 x 256 bytes, 256 bytes or
    // 65536 words); precalc_valid says which one it holds.
    alignas(16) unsigned char precalc[65536 * sizeof(float)];
    bool precalc_valid[4] = {};
    // The derived tables (but color16) also fold in scale and offset: they are only reused
    // for the scale and offset they were built with.
    float precalc_scale;
    float precalc_offset;
    // False until `table` was first built (a zeroed record holds no table).
    bool table_built = false;
};

struct alg_context {
    float power_avg;
    float power_list[21];
    int32_t power_count;
    float min_avg;
    float min_list[21];
    int32_t min_count;
    float max_avg;
    float max_list[21];
    int32_t max_count;
    bool initialised = false;
    pow_lookup_table pow_table;
};

struct img_factors {
    float contrast_power;
    float mean;
};
struct min_max {
    float min;
    float max;
};

// Contrast power (0.3) and the normalised mean of a sparse grid; both 0 for formats without
// statistics or a negative mean.
img_factors calc_img_factors_for_tonemapping(const img::img_descriptor& img);
// Smallest and largest V on a sparse grid with `table`.
min_max calc_min_and_max_for_formula(const img::img_descriptor& img, const pow_lookup_table& table);

// Drops the oldest of the N entries, appends `value` and returns the median of the list.
template <int N>
float add_to_list_and_get_median(float value, float (&list)[N], int count);

tonemapping_factors calc_tonemapping_apply_factors(alg_context& ctx, const img::img_descriptor& img,
                                                   float intensity, float global_brightness);

// Fills `table` with the polynomial power approximation, four entries a step.
void generate_pow_table_sse41(pow_lookup_table& table, float intensity, float contrast_power,
                              float global_brightness, float adaptation_level);
// The same entries with exact exp and pow.
void generate_pow_table_c(pow_lookup_table& table, float intensity, float contrast_power,
                          float global_brightness, float adaptation_level);
// Rebuilds `table` when any of its four inputs differs from the factors' (NaN compares equal).
void update_pow_table(pow_lookup_table& table, const tonemapping_factors& factors);

// Derived tables, computed on demand into the precalc area (rebuilding the power table first
// when the factors changed it).
const float* get_pow_precalc_color16(pow_lookup_table& table, const tonemapping_factors& factors);
const pow_table_color8_lum_lut* get_pow_precalc_color8(pow_lookup_table& table,
                                                       const tonemapping_factors& factors);
const uint8_t* get_pow_precalc_mono8(pow_lookup_table& table, const tonemapping_factors& factors);
const uint16_t* get_pow_precalc_mono16(pow_lookup_table& table, const tonemapping_factors& factors);

using kernel_func = void (*)(const img::img_descriptor& img, const tonemapping_factors& factors,
                             pow_lookup_table& table, void* scratch, uint64_t scratch_size);

void apply_pix_mono8_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                          pow_lookup_table& table, void* scratch, uint64_t scratch_size);
void apply_pix_mono16_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                           pow_lookup_table& table, void* scratch, uint64_t scratch_size);
void apply_pix8_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                     pow_lookup_table& table, void* scratch, uint64_t scratch_size);
void apply_pix16_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                      pow_lookup_table& table, void* scratch, uint64_t scratch_size);
void apply_byfloat_c_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                        pow_lookup_table& table, void* scratch, uint64_t scratch_size);
void apply_pix16_sse4_1_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                           pow_lookup_table& table, void* scratch, uint64_t scratch_size);
void apply_byfloat_sse41_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                            pow_lookup_table& table, void* scratch, uint64_t scratch_size);
// AVX2 kernel library only: 16-bit Bayer, at least 16 x 2.
void apply_by16_avx2_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                        pow_lookup_table& table, void* scratch, uint64_t scratch_size);

// True when the lines of this Bayer format start with a green sample on even lines.
bool green_first_on_even_lines(img::fourcc type);
// The 16-bit and the float Bayer formats.
bool is_bayer16_format(img::fourcc type);
bool is_bayer_float_format(img::fourcc type);

} // namespace detail

// Clamps intensity to [-8, 8] and global brightness to [0, 1], updates the context's series
// and rebuilds its power table; all six factors 0 when the frame yields nothing usable.
tonemapping_factors calc_tonemapping_factors(const img::img_descriptor& img,
                                             detail::alg_context& ctx, float intensity,
                                             float global_brightness);
// The next factor calculation starts the series afresh.
void mark_reset_context(detail::alg_context& ctx);

// Scratch bytes of the kernels: two lines, 2 * floor(width * bits / 8) (0 for mono formats).
uint64_t get_scratch_space_size(const img::img_type& type);
uint64_t get_scratch_space_size(const img::img_descriptor& img);

bool can_calc_tonemapping_factors(const img::img_type& type);
bool can_apply_tonemapping(const img::img_type& type);

// Slot 4 getters.
detail::kernel_func get_transform_function_c(img::img_type type);
detail::kernel_func get_transform_function_sse41_v0(img::img_type type);
detail::kernel_func get_transform_function_avx2(img::img_type type); // AVX2 kernel library only

} // namespace img_filter::tonemapping
