// The simulated camera's picture: a fixed test scene with a moving disc, rendered in one of the
// stream formats with the camera's exposure, gain, colour and lens settings applied.
#pragma once

#include "camera_stack/sim/camera_device.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ovix_sim {

struct row_factors {
    float k[3];      // per-channel scale from 16-bit reflectance to output samples
    float offset;    // black level in output samples
    float max_value; // largest output sample
    int pattern;     // Bayer pattern (0 bggr, 1 gbrg, 2 grbg, 3 rggb)
};

// Converts one line of 16-bit RGB reflectance into one line of the output format.
using row_fn = void (*)(const std::uint16_t* rgb, std::uint8_t* dst, int width, int y,
                        const row_factors& f);

class scene_renderer {
public:
    // Chooses the line converter and draws the static scene for this size. `color_sensor` false
    // renders a monochrome sensor (no colour cast). Returns false for an unknown format.
    bool configure(std::string_view format, int width, int height, bool color_sensor);

    std::size_t frame_size() const { return frame_size_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Renders frame number `index` (the disc moves with time = index / fps) into `dst`, which
    // holds frame_size() bytes, lines packed without gaps. Returns the mean level of the frame
    // (0 black .. 1 full scale), estimated from a sparse sample. Not thread-safe.
    double render(std::uint64_t index, double fps, const imaging_params& params, std::uint8_t* dst);

    // Mean level of a rendered frame (sparse sample).
    double mean_level(const std::uint8_t* frame) const;

private:
    void paint_disc_row(std::uint16_t* row, int y, double cx, double cy, double r) const;
    // The static scene seen through a lens defocused by `radius` pixels (0: sharp).
    const std::vector<std::uint16_t>& scene_for(int radius);

    int width_ = 0;
    int height_ = 0;
    bool color_ = true;
    format_info info_;
    std::size_t frame_size_ = 0;
    std::size_t line_size_ = 0;
    row_fn row_ = nullptr;
    std::vector<std::uint16_t> background_; // 3 samples per pixel, linear reflectance 0..65535
    std::vector<std::uint16_t> scratch_;    // one line with the disc drawn in
    std::vector<std::uint16_t> blurred_;    // background_ box-blurred by blur_radius_
    int blur_radius_ = 0;
};

} // namespace ovix_sim
