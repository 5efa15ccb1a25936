// Bayer frames of every size the caps accept are demosaiced: odd widths and heights, and frames
// too small for any demosaic kernel, through every colour path and the settings that change the
// route (matrix instead of edge demosaic, planar YUV for gamma, sharpness and denoise).
// Polarization frames of odd sizes give the cells they hold.

#include "transform_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using img::fourcc;
using namespace transform_test;

// Sample value of a flat colour field in a Bayer mosaic of the given colour order.
int flat_sample(fourcc order, int x, int y, int r, int g, int b) {
    const bool odd_x = x & 1;
    const bool odd_y = y & 1;
    bool red = false;
    bool blue = false;
    switch (order) {
    case fourcc::RGGB:
    case fourcc::RG16:
        red = !odd_x && !odd_y;
        blue = odd_x && odd_y;
        break;
    case fourcc::GRBG:
    case fourcc::BA16:
    case fourcc::BA12:
        red = odd_x && !odd_y;
        blue = !odd_x && odd_y;
        break;
    case fourcc::GBRG:
    case fourcc::GB16:
        red = !odd_x && odd_y;
        blue = odd_x && !odd_y;
        break;
    default: // BGGR
        red = odd_x && odd_y;
        blue = !odd_x && !odd_y;
        break;
    }
    return red ? r : blue ? b : g;
}

// A flat colour field; 16-bit mosaics get the values scaled to their sample range.
test_image flat_bayer(fourcc order, int w, int h, int r, int g, int b) {
    test_image image(order, w, h);
    const int bits = img::get_bits_per_pixel(order);
    const int shift = order == fourcc::BA12 ? 4 : 8;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = flat_sample(order, x, y, r, g, b);
            if (bits == 16) {
                image.line16(y)[x] = static_cast<std::uint16_t>(v << shift);
            } else {
                image.line(y)[x] = static_cast<std::uint8_t>(v);
            }
        }
    }
    return image;
}

enum class route { edge, matrix, gamma, sharpness, whitebalance };

const char* name_of(route r) {
    switch (r) {
    case route::edge:
        return "edge";
    case route::matrix:
        return "matrix";
    case route::gamma:
        return "gamma";
    case route::sharpness:
        return "sharpness";
    default:
        return "whitebalance";
    }
}

img::img_transform_params params_for(route r) {
    auto p = neutral_params(3); // slices wherever the image is high enough
    switch (r) {
    case route::edge:
        break;
    case route::matrix:
        p.prefer_matrix_demosaic = true;
        break;
    case route::gamma:
        p.gamma = 0.5f;
        break;
    case route::sharpness:
        p.sharpness = 4;
        p.denoise = 3;
        break;
    case route::whitebalance:
        p.whitebalance = {true, 1.f, 1.f, 1.f, 1.f};
        break;
    }
    return p;
}

// The destination after one frame, every byte of it set to `fill` before.
test_image run_into(img_pipe::transform_state& state, fourcc dst_type, const test_image& src,
                    route r, std::uint8_t fill) {
    test_image dst(dst_type, src.desc.dim.cx, src.desc.dim.cy, fill);
    test_image source = src; // paths may balance the source in place
    auto p = params_for(r);
    run_frame(state, dst.desc, source.desc, p);
    return dst;
}

// The region of each plane that GStreamer reads for the image: every pixel of the image, and for
// subsampled chroma planes half the width and half the height rounded up.
struct plane_region {
    int line_bytes;
    int lines;
    int sample_bytes;
};

plane_region region_of(const img::img_descriptor& d, int plane) {
    const auto info = img::get_plane_layout(d.type)[plane];
    const int bytes = info.bits_per_pixel / 8;
    const int cols = (d.dim.cx + info.hdiv - 1) / info.hdiv;
    return {cols * bytes, (d.dim.cy + info.vdiv - 1) / info.vdiv, bytes};
}

std::vector<std::uint8_t> image_bytes(const test_image& image) {
    std::vector<std::uint8_t> bytes;
    const auto& d = image.desc;
    for (int i = 0; i < img::get_plane_count(d.type); ++i) {
        const auto r = region_of(d, i);
        for (int y = 0; y < r.lines; ++y) {
            const auto* line = img::line_ptr(d.planes[i], y);
            bytes.insert(bytes.end(), line, line + r.line_bytes);
        }
    }
    return bytes;
}

// Every sample of every plane within `tol` of the same plane's first sample in `reference`
// (16-bit samples compared on their high byte).
::testing::AssertionResult flat_like(const test_image& image, const test_image& reference,
                                     int tol) {
    const auto& d = image.desc;
    const bool wide = d.type == fourcc::RGB6;
    for (int i = 0; i < img::get_plane_count(d.type); ++i) {
        const auto r = region_of(d, i);
        const auto* first = img::line_ptr(reference.desc.planes[i], 0);
        for (int y = 0; y < r.lines; ++y) {
            const auto* line = img::line_ptr(d.planes[i], y);
            for (int x = 0; x < r.line_bytes; ++x) {
                if (wide && (x % 2) == 0) {
                    continue; // low byte of a 16-bit sample
                }
                const int expected = first[x % r.sample_bytes];
                if (std::abs(line[x] - expected) > tol) {
                    return ::testing::AssertionFailure()
                           << "plane " << i << " line " << y << " byte " << x << " is "
                           << int(line[x]) << " where an even-sized frame has " << expected;
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct size_case {
    int w, h;
};

// From one pixel up: sizes below every kernel's minimum, odd widths and heights on both sides of
// the SIMD kernels' minimum widths (18 edge, 20 and 12 matrix), and frames high enough to be cut
// into slices on the work pool (odd in width, in height and in both).
const size_case sizes[] = {{1, 1},  {2, 1},  {1, 2},  {2, 2},     {3, 3},     {4, 2},
                           {4, 4},  {6, 4},  {7, 5},  {8, 4},     {9, 3},     {17, 9},
                           {19, 6}, {21, 7}, {35, 5}, {161, 131}, {160, 131}, {161, 130}};

struct path_case {
    fourcc src;
    fourcc dst;
};

const path_case paths[] = {
    {fourcc::BA81, fourcc::BGR4}, {fourcc::RGGB, fourcc::BGR3}, {fourcc::GRBG, fourcc::YV12},
    {fourcc::GBRG, fourcc::I420}, {fourcc::BG16, fourcc::RGB6}, {fourcc::BA16, fourcc::BGR4},
    {fourcc::BA12, fourcc::YV12},
};

// A flat colour field stays flat, and no byte of the destination keeps what it held before: the
// same frame into a destination of zeros and one of 0xFF gives the same bytes. The cases that
// fail are listed together.
TEST(TransformSizes, EverySizeIsDemosaicedIntoEveryByte) {
    auto state = make_state();
    std::string unwritten;
    std::string not_flat;
    for (const auto& pc : paths) {
        for (const route r :
             {route::edge, route::matrix, route::gamma, route::sharpness, route::whitebalance}) {
            const auto reference =
                run_into(*state, pc.dst, flat_bayer(pc.src, 32, 16, 200, 120, 60), r, 0);
            for (const auto& sc : sizes) {
                const std::string name = img::fcc_to_string(pc.src) + " -> " +
                                         img::fcc_to_string(pc.dst) + " " + name_of(r) + " " +
                                         std::to_string(sc.w) + "x" + std::to_string(sc.h);
                const auto src = flat_bayer(pc.src, sc.w, sc.h, 200, 120, 60);
                const auto zeros = run_into(*state, pc.dst, src, r, 0x00);
                const auto ones = run_into(*state, pc.dst, src, r, 0xFF);
                if (image_bytes(zeros) != image_bytes(ones)) {
                    unwritten += "\n  " + name;
                    continue;
                }
                // A mosaic one pixel wide or high holds only two of the three colours.
                const auto flat = flat_like(zeros, reference, 3);
                if (sc.w >= 2 && sc.h >= 2 && !flat) {
                    not_flat += "\n  " + name + ": " + flat.message();
                }
            }
        }
    }
    EXPECT_TRUE(unwritten.empty()) << "bytes left unwritten:" << unwritten;
    EXPECT_TRUE(not_flat.empty()) << "a flat field not flat:" << not_flat;
}

// A polarization frame of odd width or height holds as many whole 2x2 cells as its even core,
// and the output has one pixel per cell: every conversion of it equals that of the core (the
// same samples without the last column or line), in every visualisation mode.
TEST(TransformSizes, OddPolarizationFramesGiveTheCellsOfTheirEvenCore) {
    struct conversion {
        fourcc src;
        fourcc dst;
        int mode;
    };
    std::vector<conversion> conversions;
    for (const auto src : {fourcc::P180, fourcc::P280}) {
        for (int mode = 0; mode <= 4; ++mode) {
            conversions.push_back({src, fourcc::BGR4, mode});
        }
    }
    for (const auto dst : {fourcc::ADI1, fourcc::PPM1}) {
        conversions.push_back({fourcc::P180, dst, 0});
    }
    for (const auto dst : {fourcc::ADC1, fourcc::PPB1}) {
        conversions.push_back({fourcc::P280, dst, 0});
    }
    for (const auto src : {fourcc::P116, fourcc::P1CP, fourcc::P1Cp}) {
        for (const auto dst : {fourcc::ADI2, fourcc::PPM2}) {
            conversions.push_back({src, dst, 0});
        }
    }
    for (const auto src : {fourcc::P216, fourcc::P2CP, fourcc::P2Cp}) {
        for (const auto dst : {fourcc::ADC2, fourcc::PPB2}) {
            conversions.push_back({src, dst, 0});
        }
    }
    const size_case odd_sizes[] = {{3, 3}, {41, 33}, {40, 33}, {41, 32}};

    auto state = make_state();
    std::string wrong;
    for (const auto& c : conversions) {
        for (const auto& sc : odd_sizes) {
            test_image odd(c.src, sc.w, sc.h);
            fill_random(odd, static_cast<std::uint32_t>(sc.w * 7 + sc.h));
            test_image core(c.src, sc.w & ~1, sc.h & ~1);
            const auto core_line = img::calc_line_bytes(c.src, core.desc.dim.cx);
            for (int y = 0; y < core.desc.dim.cy; ++y) {
                std::memcpy(core.line(y), odd.line(y), static_cast<std::size_t>(core_line));
            }
            auto run = [&](const test_image& src) {
                test_image dst(c.dst, sc.w / 2, sc.h / 2, 0xA5);
                test_image source = src;
                auto p = neutral_params(3);
                p.polarization_mode = c.mode;
                run_frame(*state, dst.desc, source.desc, p);
                return dst.buffer;
            };
            if (run(odd) != run(core)) {
                wrong += "\n  " + img::fcc_to_string(c.src) + " -> " + img::fcc_to_string(c.dst) +
                         " mode " + std::to_string(c.mode) + " " + std::to_string(sc.w) + "x" +
                         std::to_string(sc.h);
            }
        }
    }
    EXPECT_TRUE(wrong.empty()) << "not the even core's cells:" << wrong;
}

} // namespace
