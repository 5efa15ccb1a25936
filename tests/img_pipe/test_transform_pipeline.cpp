// Whole-pipeline properties: the picture comes out upright with the element's bottom-up
// views, slicing does not change it, scratch use stays within the reported size, and the
// stage functions' orientation rule.

#include "transform_test_util.h"

#include "img/scope_profiler.h"
#include "img_pipe/profiler.h"
#include "img_pipe/stage_functions.h"
#include "img_pipe/text_overlay.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>

namespace {

using img::fourcc;
using namespace transform_test;
namespace fn = img_pipe::functions;

// The destination as the element's engine hands it to the pipeline: "BGR3", "BGR4" and
// "RGB6" turned bottom-up without the orientation flag, everything else as it is.
img::img_descriptor engine_view(const test_image& dst) {
    // Only formats for which img::is_rgb_format holds get the bottom-up view, and the pipeline
    // writes through it into dst's own buffer, so the tests that follow can read dst.line(y) and
    // see the memory order the pipeline produced.
    return img::is_rgb_format(dst.desc.type) ? dst.bottom_up() : dst.desc;
}

// A source whose brightness grows from the top line to the bottom line (in 2-line steps so
// that Bayer cells stay uniform).
test_image graded_source(fourcc fcc, int w, int h) {
    test_image src(fcc, w, h);
    const int bytes = img::get_bits_per_pixel(fcc) / 8;
    for (int y = 0; y < h; ++y) {
        const int v = 16 + 200 * (y / 2) / (h / 2);
        if (bytes == 2) {
            // Sixteen-bit samples carry the level in their high byte (214 becomes 54784), so
            // top_byte can compare them with 8-bit ones. Each line is filled with w samples, one
            // per pixel.
            std::fill(src.line16(y), src.line16(y) + w, static_cast<std::uint16_t>(v << 8));
        } else {
            std::fill(src.line(y), src.line(y) + w, static_cast<std::uint8_t>(v));
        }
    }
    return src;
}

// First sample's most significant byte of memory line y of a single-plane image.
int top_byte(const test_image& image, int y) {
    const auto* line = image.line(y);
    // For RGB6 and Y16 the samples are 16-bit and the high byte is read at offset 1, which is the
    // little-endian layout. For every other format the first byte of the line is taken: blue for
    // BGR4, luma for the planar YUV outputs.
    return image.desc.type == fourcc::RGB6 || image.desc.type == fourcc::Y16 ? line[1] : line[0];
}

TEST(TransformPipeline, PictureIsUprightInMemoryForEveryOutputFormat) {
    struct orient_case {
        fourcc dst;
        fourcc src;
        int sharpness;
        bool prefer_matrix;
    };
    const orient_case cases[] = {
        {fourcc::BGR4, fourcc::BA81, 0, false}, {fourcc::BGR3, fourcc::RGGB, 0, false},
        {fourcc::BGR4, fourcc::BA81, 0, true},  {fourcc::BGR4, fourcc::GRBG, 3, false},
        {fourcc::RGB6, fourcc::BG16, 0, false}, {fourcc::RGB6, fourcc::BG16, 2, false},
        {fourcc::BGR4, fourcc::BG16, 0, false}, {fourcc::BGR4, fourcc::Y800, 0, false},
        {fourcc::BGR3, fourcc::Y800, 1, false}, {fourcc::BGR4, fourcc::Y16, 0, false},
        {fourcc::YV12, fourcc::BA81, 0, false}, {fourcc::I420, fourcc::BA81, 2, false},
        {fourcc::Y800, fourcc::Y800, 0, false}, {fourcc::Y16, fourcc::Y16, 1, false},
        {fourcc::RAW1, fourcc::BA81, 0, false},
    };
    for (const auto& c : cases) {
        // Concurrency 4 cuts the frame into slices, so a slice written at the wrong place in
        // memory would break the ordering.
        for (int concurrency : {1, 4}) {
            auto s = make_state();
            const int w = 64;
            const int h = 256;
            auto src = graded_source(c.src, w, h);
            test_image dst(c.dst, w, h);
            auto p = neutral_params(concurrency);
            p.sharpness = c.sharpness;
            p.prefer_matrix_demosaic = c.prefer_matrix;
            img_pipe::transform_pipe(*s, engine_view(dst), src.desc, p);
            // Memory lines run from dark (top) to bright (bottom).
            const int top = top_byte(dst, 4);
            const int bottom = top_byte(dst, h - 5);
            EXPECT_LT(top + 100, bottom)
                << img::fcc_to_string(c.src) << " -> " << img::fcc_to_string(c.dst)
                << " concurrency " << concurrency;
            // A second probe inside the top half checks that the ramp also rises in the middle and
            // not just between the two ends.
            EXPECT_LE(top_byte(dst, 40), top_byte(dst, 120));
        }
    }
}

TEST(TransformPipeline, StatisticsTextReadsUprightOnTheEngineView) {
    auto s = make_state();
    auto src = graded_source(fourcc::BA81, 64, 32);
    test_image dst(fourcc::BGR4, 64, 32);
    auto p = neutral_params();
    // The same view is given to both the pipeline and the overlay, so the text is drawn in the
    // orientation the pipeline wrote.
    const auto view = engine_view(dst);
    img_pipe::transform_pipe(*s, view, src.desc, p);
    const char text[] = "T";
    img_lib::overlay::render_text(view, img::point{0, 0}, 1, text, 1,
                                  img::pixel_type::R8G8B8A8{255, 0, 0, 255},
                                  img::pixel_type::R8G8B8A8{0, 0, 255, 255});
    // The glyph's rows, top row first, at memory lines 1 to 8 (inside the one-pixel frame).
    for (int r = 0; r < 8; ++r) {
        // The font holds 8 bytes per character, one per glyph row, indexed by character code * 8 +
        // row.
        const std::uint8_t bits = img_lib::overlay::g_font_data['T' * 8 + r];
        int red = 0;
        for (int x = 1; x < 9; ++x) {
            // Only pixels 1 to 8 are inspected. A pixel counts as red when BGR4 byte 2 (red) is
            // 255 and byte 0 (blue) is 0, which tells the foreground apart from the blue
            // background.
            const auto* px = dst.line(1 + r) + 4 * x;
            red += px[2] == 255 && px[0] == 0;
        }
        // Only the number of red pixels per row is compared with the row's set bits. Row order is
        // therefore checked, but the column order within a row is not.
        EXPECT_EQ(red, static_cast<int>(std::bitset<8>(bits).count())) << "glyph row " << r;
    }
}

struct pair_case {
    fourcc dst;
    fourcc src;
    int w;
    int h;
    // Applies one settings bundle on top of the neutral parameters. all_pairs pairs every format
    // pair with each of the five bundles.
    void (*set)(img::img_transform_params&);
};

void no_change(img::img_transform_params&) {}
void everything(img::img_transform_params& p) {
    p.saturation = 0.9f;
    p.hue = 0.1f;
    p.brightness = 10;
    p.contrast = 20;
    p.sharpness = 3;
    p.denoise = 2;
    p.gamma = 0.8f;
    p.tonemapping_enable = true;
    p.tonemapping_intensity = 1.f;
    // White balance is enabled with unequal channel gains, so the balancing stage actually changes
    // sample values.
    p.whitebalance = {true, 1.5f, 1.f, 1.2f, 1.f};
}
void mono_fixes(img::img_transform_params& p) {
    everything(p);
    p.pixel_fix = true;
}
void sensor_fix(img::img_transform_params& p) {
    p.sensor_fix = true;
    p.tonemapping_enable = true;
    p.brightness = 3;
}
// The only bundle that gets a read-only source (see the scratch test). It enables white balance,
// so the path that must balance a copy rather than the source itself is covered.
void read_only_wb(img::img_transform_params& p) {
    p.whitebalance = {true, 2.f, 1.f, 2.f, 1.f};
    p.tonemapping_enable = true;
}

// Each add call contributes five cases. The 59 calls below give 295 cases, shared by the scratch
// test and the concurrency test.
std::vector<pair_case> all_pairs() {
    std::vector<pair_case> cases;
    auto add = [&](fourcc d, fourcc s, int w, int h) {
        for (auto set : {&no_change, &everything, &mono_fixes, &sensor_fix, &read_only_wb}) {
            cases.push_back({d, s, w, h, set});
        }
    };
    for (auto s : {fourcc::BA81, fourcc::RGGB}) {
        for (auto d : {fourcc::BGR4, fourcc::BGR3, fourcc::YV12, fourcc::I420, fourcc::RAW1}) {
            add(d, s, 64, 160);
        }
    }
    for (auto s : {fourcc::BG10, fourcc::GRCP, fourcc::RGDP, fourcc::GBAp, fourcc::BA16}) {
        for (auto d : {fourcc::RGB6, fourcc::BGR4, fourcc::I420}) {
            add(d, s, 64, 160);
        }
    }
    add(fourcc::RAW2, fourcc::BGCp, 64, 160);
    add(fourcc::GRBG, fourcc::BA12, 64, 160);
    add(fourcc::RAW2, fourcc::RG16, 64, 160);
    for (auto s : {fourcc::Y800, fourcc::Y16}) {
        add(s, s, 64, 160);
        add(fourcc::BGR4, s, 64, 160);
    }
    add(fourcc::BGR3, fourcc::Y800, 64, 160);
    for (auto s : {fourcc::Y10, fourcc::Y12p, fourcc::Y10P, fourcc::Y1DP}) {
        add(fourcc::Y16, s, 64, 160);
        add(fourcc::Y800, s, 64, 160);
        add(fourcc::BGR4, s, 64, 160);
    }
    add(fourcc::YUY2, fourcc::YUY2, 64, 160);
    add(fourcc::Y411, fourcc::Y411, 64, 160);
    add(fourcc::BGR4, fourcc::BGR4, 64, 160);
    add(fourcc::RGf0, fourcc::PWL1, 64, 160);
    add(fourcc::BGR4, fourcc::PWL2, 64, 160);
    add(fourcc::BGR4, fourcc::PWL3, 64, 160);
    // Polarization pairs use half the size because make_source doubles the source dimensions,
    // giving 64x160 sources here as well.
    add(fourcc::RAW1, fourcc::P180, 32, 80);
    add(fourcc::ADI1, fourcc::P180, 32, 80);
    add(fourcc::PPM2, fourcc::P1CP, 32, 80);
    add(fourcc::ADI2, fourcc::P1Cp, 32, 80);
    add(fourcc::ADC1, fourcc::P280, 32, 80);
    add(fourcc::ADC2, fourcc::P216, 32, 80);
    add(fourcc::ADC2, fourcc::P2Cp, 32, 80);
    add(fourcc::PPB2, fourcc::P2CP, 32, 80);
    return cases;
}

test_image make_source(fourcc fcc, int w, int h, std::uint32_t seed) {
    // Polarization sources are twice the destination size.
    const int f = img::is_polarization_cam_format(fcc) ? 2 : 1;
    test_image src(fcc, w * f, h * f);
    // Any 16-bit format gets fill_random16, with a bit-depth argument of 16 for Y16, BA16 and RG16
    // and 12 for the others.
    const bool sixteen = img::get_bits_per_pixel(fcc) == 16;
    if (sixteen) {
        fill_random16(src, seed,
                      fcc == fourcc::Y16 || fcc == fourcc::BA16 || fcc == fourcc::RG16 ? 16 : 12);
    } else {
        fill_random(src, seed);
    }
    return src;
}

// Scratch pieces of every frame stay within the size the path's info function reported (an
// AddressSanitizer build also checks every access against the exact-size buffer).
TEST(TransformPipeline, ScratchUseStaysWithinTheReportedSize) {
    for (const auto& c : all_pairs()) {
        auto s = make_state();
        auto src = make_source(c.src, c.w, c.h, 71);
        test_image dst(c.dst, c.w, c.h);
        auto p = neutral_params(2);
        c.set(p);
        // Compares function pointers to find the read_only_wb bundle; that is the only case in
        // which the source's read-only flag is set.
        if (c.set == &read_only_wb) {
            src.desc.flags |= img::desc_flags::read_only;
        }
        // Only BGR4 outputs from polarization sources run six visualisation modes (0 to 5), all on
        // the same state. Every other pair runs once with mode 0.
        for (int mode = 0;
             mode < (c.dst == fourcc::BGR4 && img::is_polarization_cam_format(c.src) ? 6 : 1);
             ++mode) {
            p.polarization_mode = mode;
            // run_frame reports how much scratch the frame used. That figure must not exceed what
            // the state set aside, which s->scratch.size() reports after the frame.
            const auto used = run_frame(*s, engine_view(dst), src.desc, p);
            ASSERT_NE(s->transform_func, nullptr)
                << img::fcc_to_string(c.src) << " -> " << img::fcc_to_string(c.dst);
            EXPECT_LE(used, s->scratch.size())
                << img::fcc_to_string(c.src) << " -> " << img::fcc_to_string(c.dst);
        }
    }
    // The polarization visualisations.
    for (auto sfcc : {fourcc::P180, fourcc::P280}) {
        // Mode -1 and modes 6 and 7 lie outside the range used above, so out-of-range modes must
        // also stay within the reported scratch.
        for (int mode = -1; mode < 8; ++mode) {
            auto s = make_state();
            auto src = make_source(sfcc, 64, 32, 72);
            test_image dst(fourcc::BGR4, 64, 32);
            auto p = neutral_params(2);
            p.polarization_mode = mode;
            const auto used = run_frame(*s, engine_view(dst), src.desc, p);
            EXPECT_LE(used, s->scratch.size()) << img::fcc_to_string(sfcc) << " mode " << mode;
        }
    }
}

TEST(TransformPipeline, SameResultAtConcurrencyOneAndEight) {
    // One state per concurrency for all pairs: both see the same sequence of frames.
    state_ptr states[2] = {make_state(), make_state()};
    for (const auto& c : all_pairs()) {
        if (img::is_polarization_cam_format(c.src)) {
            continue;
        }
        // Twice the height gives eight slices more lines each. The source is const and copied into
        // work for each run, because a path may balance its source in place.
        const auto src = make_source(c.src, c.w, c.h * 2, 73);
        std::vector<std::uint8_t> results[2];
        int i = 0;
        for (int concurrency : {1, 8}) {
            auto& s = states[i];
            auto work = src;
            test_image dst(c.dst, c.w, c.h * 2);
            auto p = neutral_params(concurrency);
            c.set(p);
            img_pipe::transform_pipe(*s, engine_view(dst), work.desc, p);
            // The whole buffer is compared, padding included, so any byte one concurrency writes
            // and the other does not also shows up.
            results[i++] = dst.buffer;
        }
        EXPECT_EQ(results[0], results[1])
            << img::fcc_to_string(c.src) << " -> " << img::fcc_to_string(c.dst);
    }
}

// White balance runs in slices: on the image in place, and fused with the copy of a read-only
// source; both give what one whole-image pass gives.
TEST(StageFunctions, SlicedWhiteBalanceEqualsOneWholePass) {
    for (auto fcc : {fourcc::GRBG, fourcc::BG16}) {
        // At 302 lines, three slices do not divide the height evenly.
        test_image src(fcc, 66, 302);
        fill_random(src, 5);
        const img::whitebalance_params wb{true, 1.7f, 0.9f, 2.3f, 1.1f};

        auto whole_state = make_manual_state();
        test_image whole(fcc, 66, 302);
        img::memcpy_image(whole.desc, src.desc);
        fn::apply_whitebalance(*whole_state, whole.desc, wb);
        // The balanced image must differ from the source, otherwise the equality checks below
        // could pass without any balancing being done.
        ASSERT_NE(whole.buffer, src.buffer);

        auto sliced_state = make_state();
        img::img_transform_params p;
        p.concurrency = 3;
        img::img_descriptor none;
        (void)sliced_state->transform_enter(none, none, p);
        test_image in_place(fcc, 66, 302);
        img::memcpy_image(in_place.desc, src.desc);
        fn::apply_whitebalance(*sliced_state, in_place.desc, wb);
        EXPECT_EQ(in_place.buffer, whole.buffer) << img::fcc_to_string(fcc);

        test_image copy(fcc, 66, 302);
        const auto before = src.buffer;
        fn::copy_and_apply_whitebalance(*sliced_state, copy.desc, src.desc, wb);
        EXPECT_EQ(copy.buffer, whole.buffer) << img::fcc_to_string(fcc);
        // The fused copy must leave the read-only source as it was.
        EXPECT_EQ(src.buffer, before);
    }
}

TEST(StageFunctions, OrientationRule) {
    test_image bgr(fourcc::BGR4, 4, 3);
    test_image bayer(fourcc::BA81, 4, 3);
    const auto turned = fn::flip_img_in_dst_if_needed(bgr.desc, bayer.desc);
    // A 4x3 BGR4 image has 16-byte lines. The turned view starts at the last line, 2 * 16 bytes
    // in, and steps back 16 bytes per line.
    EXPECT_EQ(turned.planes[0].data, bgr.buffer.data() + 2 * 16);
    EXPECT_EQ(turned.planes[0].pitch, -16);
    EXPECT_TRUE(turned.flags & img::desc_flags::orientation_handled);

    // Both or neither bottom-up: unchanged, flag included.
    test_image rgb6(fourcc::RGB6, 4, 3);
    test_image bgr3(fourcc::BGR3, 4, 3);
    // RGB6 and BGR3 are both bottom-up formats, and YV12 and a Bayer source are both top-down, so
    // neither pair is turned.
    EXPECT_EQ(fn::flip_img_in_dst_if_needed(rgb6.desc, bgr3.desc), rgb6.desc);
    test_image yv12(fourcc::YV12, 4, 4);
    EXPECT_EQ(fn::flip_img_in_dst_if_needed(yv12.desc, bayer.desc), yv12.desc);

    // A planar destination from a bottom-up source turns each plane.
    test_image yu8p(fourcc::YU8p, 4, 4);
    const auto planar = fn::flip_img_in_dst_if_needed(yu8p.desc, bgr.desc);
    for (int i = 0; i < 3; ++i) {
        // YU8p at 4x4 has three full-size planes with a pitch of 4, so each turned plane starts 3
        // * 4 bytes in. The unused fourth plane stays empty.
        EXPECT_EQ(planar.planes[i].data, yu8p.desc.planes[i].data + 3 * 4);
        EXPECT_EQ(planar.planes[i].pitch, -4);
    }
    EXPECT_EQ(planar.planes[3], img::img_plane{});

    // Height 0 keeps pointers and pitches.
    test_image empty(fourcc::BGR4, 4, 0);
    empty.desc.planes[0] = {bgr.buffer.data(), 16};
    const auto flat = fn::flip_img_in_dst_if_needed(empty.desc, bayer.desc);
    EXPECT_EQ(flat.planes[0].data, bgr.buffer.data());
    EXPECT_EQ(flat.planes[0].pitch, 16);
}

TEST(StageFunctions, OrientedStagesKeepAHandledDestination) {
    auto m = make_manual_state();
    test_image src(fourcc::BA81, 16, 8);
    for (int y = 0; y < 8; ++y) {
        // The top four lines are dark (10) and the bottom four bright (200), so the row order of
        // the output shows which way the stage wrote.
        std::fill(src.line(y), src.line(y) + 16, static_cast<std::uint8_t>(y < 4 ? 10 : 200));
    }
    test_image dst(fourcc::BGR4, 16, 8);
    auto handled = dst.desc;
    handled.flags |= img::desc_flags::orientation_handled;
    fn::transform_by_matrix_to_dst(*m, handled, src.desc);
    EXPECT_LT(dst.line(0)[1], dst.line(7)[1]);

    test_image flipped(fourcc::BGR4, 16, 8);
    fn::transform_by_matrix_to_dst(*m, flipped.desc, src.desc);
    // Without the handled flag the stage turns the BGR4 destination itself, so the bright source
    // lines land at the top of the buffer.
    EXPECT_GT(flipped.line(0)[1], flipped.line(7)[1])
        << "first source line ends up in the last buffer line";
}

TEST(StageFunctions, MissingKernelWritesNothing) {
    auto m = make_manual_state();
    test_image src(fourcc::Y800, 16, 8, 7);
    // Every byte is preset to 0x42, so any byte a failed conversion touched would show.
    test_image dst(fourcc::YUY2, 16, 8, 0x42);
    // transform_image reports false for Y800 to YUY2, and the destination must stay untouched.
    EXPECT_FALSE(fn::transform_image(*m, dst.desc, src.desc));
    EXPECT_EQ(dst.buffer, std::vector<std::uint8_t>(dst.buffer.size(), 0x42));
}

TEST(StageFunctions, ConversionScopeNamedAfterTheFormats) {
    auto* profiler = img_pipe::allocate_profiler();
    // The profiler is made current before the conversion so its scope is recorded, and cleared
    // before the dump and the deallocation.
    img_pipe::profiler_set_current(profiler);
    auto m = make_manual_state();
    test_image src(fourcc::YU8p, 16, 8, 128);
    test_image dst(fourcc::BGR4, 16, 8);
    EXPECT_TRUE(fn::transform_image(*m, dst.desc, src.desc));
    img_pipe::profiler_set_current(nullptr);
    bool found = false;
    for (const auto& group : img_pipe::profiler_dump(*profiler)) {
        for (const auto& e : group) {
            // The scope's name joins both format strings as "transform_image <src> -> <dst>"; any
            // group of the dump may hold it.
            found |= e.name == "transform_image " + img::fcc_to_string(fourcc::YU8p) + " -> " +
                                   img::fcc_to_string(fourcc::BGR4);
        }
    }
    EXPECT_TRUE(found);
    img_pipe::deallocate_profiler(profiler);
}

TEST(StageFunctions, KernelsAreLookedUpOncePerSetup) {
    auto s = make_state();
    test_image src(fourcc::BA81, 64, 32);
    fill_random(src, 81);
    test_image dst(fourcc::BGR4, 64, 32);
    auto p = neutral_params();
    p.sharpness = 2;
    p.gamma = 0.7f;
    img_pipe::transform_pipe(*s, engine_view(dst), src.desc, p);
    // One frame with sharpness and gamma set caches three kernels.
    const int after_first = s->cached_kernel_count();
    EXPECT_EQ(after_first, 3); // matrix demosaic, sharpness, conversion
    for (int i = 0; i < 3; ++i) {
        img_pipe::transform_pipe(*s, engine_view(dst), src.desc, p);
    }
    // Three more frames with the same formats and parameters must reuse the cached kernels rather
    // than look them up again.
    EXPECT_EQ(s->cached_kernel_count(), after_first);
}

} // namespace

// Every source with a path to planar YUV, at odd and small sizes, into a buffer of exactly the
// negotiated length followed by a guard: nothing is written past the image (the sanitizer
// build also sees writes past the vector), and each plane lies where GStreamer expects it.
TEST(TransformPipeline, PlanarYuvOutputStaysInsideItsBuffer) {
    constexpr std::size_t guard = 64;
    struct setting {
        const char* name;
        void (*set)(img::img_transform_params&);
    };
    const setting settings[] = {
        {"plain", [](img::img_transform_params&) {}},
        {"sharpness", [](img::img_transform_params& p) { p.sharpness = 5; }},
        {"denoise", [](img::img_transform_params& p) { p.denoise = 3; }},
        {"gamma", [](img::img_transform_params& p) { p.gamma = 2.f; }},
    };
    // 3x3 and 7x5 have odd dimensions, where the chroma planes round half the size up; 641x3 is
    // wide but only three lines high.
    const img::dim sizes[] = {{3, 3}, {7, 5}, {641, 3}};
    for (const fourcc dst_fcc : {fourcc::YV12, fourcc::I420}) {
        for (const fourcc src_fcc : img_pipe::get_transform_pipe_src_fccs(dst_fcc)) {
            for (const auto d : sizes) {
                for (const auto& set : settings) {
                    SCOPED_TRACE(img::fcc_to_string(src_fcc) + " -> " +
                                 img::fcc_to_string(dst_fcc) + " " + std::to_string(d.cx) + "x" +
                                 std::to_string(d.cy) + " " + set.name);
                    test_image src(src_fcc, d.cx, d.cy);
                    fill_random(src, 91);
                    const auto type = img::make_img_type(dst_fcc, d);
                    ASSERT_NE(type.buffer_length, 0u);
                    // The buffer is exactly buffer_length bytes followed by 64 guard bytes, all
                    // set to 0xA5. Any byte past the image that no longer holds 0xA5 was written
                    // by the frame.
                    std::vector<std::uint8_t> memory(type.buffer_length + guard, 0xA5);
                    // The planes are laid out in this linear memory by
                    // make_img_desc_from_linear_memory, so their offsets follow the negotiated
                    // layout.
                    const auto dst = img::make_img_desc_from_linear_memory(type, memory.data());
                    auto s = make_state();
                    auto p = neutral_params(2);
                    set.set(p);
                    // The returned scratch size is not used; this test only checks for writes past
                    // the image.
                    run_frame(*s, dst, src.desc, p);
                    for (std::size_t i = type.buffer_length; i < memory.size(); ++i) {
                        ASSERT_EQ(memory[i], 0xA5)
                            << "byte " << i - type.buffer_length << " past the image";
                    }
                }
            }
        }
    }
}
